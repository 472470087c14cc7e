/*
 * Checks bundle lookup on small application trees written to scratch folders, and plug-in loading
 * on a library built with the tests. A helper writes the tree and returns its path; a test opens
 * it as a bundle and compares the paths, strings and info values it gets back. The preferred
 * languages and the main bundle path are static settings shared by all tests in the process, so
 * tests that set them clear them again at the end.
 */
#include "foundation/Bundle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "PlistOracle.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "plugin/TestGreeter.h"

using fnd::Bundle;
using fnd::Value;
namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders first. ASSERT_TRUE leaves only this function on failure; the
// caller goes on.
void writeText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  ASSERT_TRUE(fnd::files::writeAtomically(p.string(), fnd::bytesOf(text)));
}

// A small application bundle:
//   Test.app/Contents/Info.plist, MacOS/{Test, helper}, Resources/{skin.xml, Images/a.png,
//   English.lproj/{Localizable.strings, only-english.txt, InfoPlist.strings},
//   fr.lproj/Localizable.strings, Base.lproj/}
std::string makeApp(const std::string& name) {
  fs::path app = fs::path(oracle::scratch(name)) / "Test.app";
  fs::path c = app / "Contents";
  fs::create_directories(c / "MacOS");
  // EXPECT rather than ASSERT, since gtest's ASSERT macros only compile in functions that return
  // void.
  EXPECT_TRUE(fnd::plist::writeFile((c / "Info.plist").string(),
                                    Value::dictionaryOf({{"CFBundleIdentifier", "com.airdeck.test"},
                                                         {"CFBundleExecutable", "Test"},
                                                         {"CFBundleName", "Test"},
                                                         {"CFBundleDevelopmentRegion", "English"}})));
  // Left without execute permission on purpose: executablePath() still names this file, while
  // pathForAuxiliaryExecutable() gives an empty string for it. The helper below gets the
  // permission and is found.
  writeText(c / "MacOS/Test", "#!/bin/false\n");
  writeText(c / "MacOS/helper", "#!/bin/false\n");
  fs::permissions(c / "MacOS/helper", fs::perms::owner_exec, fs::perm_options::add);
  writeText(c / "Resources/skin.xml", "<skin/>");
  writeText(c / "Resources/Images/a.png", "png");
  writeText(c / "Resources/English.lproj/Localizable.strings",
            "/* texts */\n\"Connect\" = \"Connect\";\n\"Only English\" = \"Only in English\";\n");
  writeText(c / "Resources/English.lproj/only-english.txt", "en");
  writeText(c / "Resources/English.lproj/InfoPlist.strings", "CFBundleName = \"Test (English)\";");
  writeText(c / "Resources/English.lproj/Errors.strings", "\"E1\" = \"First error\";");
  writeText(c / "Resources/fr.lproj/Localizable.strings", "\"Connect\" = \"Se connecter\";");
  // A second skin.xml beside the unlocalised one, so a lookup has to choose between the two.
  writeText(c / "Resources/fr.lproj/skin.xml", "<peau/>");
  return app.string();
}

TEST(Bundle, ResourcesAndLocalisedStrings) {
  const std::string app = makeApp("bundle-app");
  // The trailing slash must not survive in bundlePath(), or the paths compared below would hold a
  // double slash.
  auto b = Bundle::bundleWithPath(app + "/");
  ASSERT_TRUE(b);
  const std::string r = app + "/Contents/Resources";
  EXPECT_EQ(b->bundlePath(), app);
  EXPECT_EQ(b->bundleIdentifier(), "com.airdeck.test");
  EXPECT_EQ(b->executablePath(), app + "/Contents/MacOS/Test");
  EXPECT_EQ(b->pathForAuxiliaryExecutable("helper"), app + "/Contents/MacOS/helper");
  EXPECT_EQ(b->pathForAuxiliaryExecutable("Test"), "") << "not executable";
  EXPECT_EQ(b->pathForAuxiliaryExecutable("../Info.plist"), "");
  EXPECT_EQ(b->localizations(), (std::vector<std::string>{"English", "fr"}));
  // Listed once for the life of the bundle object; a bundle opened afterwards sees a new folder.
  std::filesystem::create_directories(r + "/de.lproj");
  EXPECT_EQ(b->localizations(), (std::vector<std::string>{"English", "fr"}));
  // The names come in byte order, capitals before small letters, hence English before de.
  EXPECT_EQ(Bundle::bundleWithPath(app)->localizations(), (std::vector<std::string>{"English", "de", "fr"}));
  // Removed again so that the "de" case below runs against a tree without German texts.
  std::filesystem::remove(r + "/de.lproj");

  // With fr_CA and fr there is no fr_CA folder, so "Connect" comes from fr; the InfoPlist name
  // still comes from English, since fr has no such table. With de nothing matches and English is
  // used, which Info.plist names as the development region.
  struct Case {
    std::vector<std::string> languages;
    std::string connect, skin, onlyEnglish, infoName;
  } cases[] = {
      {{"fr_CA", "fr"}, "Se connecter", r + "/skin.xml", r + "/English.lproj/only-english.txt", "Test (English)"},
      {{"de"}, "Connect", r + "/skin.xml", r + "/English.lproj/only-english.txt", "Test (English)"},
      {{"en_US"}, "Connect", r + "/skin.xml", r + "/English.lproj/only-english.txt", "Test (English)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.languages.front());
    Bundle::setPreferredLanguages(c.languages);
    EXPECT_EQ(b->localizedStringForKey("Connect", "", ""), c.connect);
    EXPECT_EQ(b->pathForResource("skin", "xml"), c.skin);  // the unlocalised file comes first
    // The extension may be given with or without its dot; the line above passes it without.
    EXPECT_EQ(b->pathForResource("only-english", ".txt"), c.onlyEnglish);
    // Info.plist itself says "Test"; the localised InfoPlist.strings overrides it.
    EXPECT_EQ(b->objectForInfoDictionaryKey("CFBundleName"), Value(c.infoName));
  }
  Bundle::setPreferredLanguages({"fr"});
  // French lacks the key: the value given, else the key itself. Tables are not mixed.
  EXPECT_EQ(b->localizedStringForKey("Only English", "fallback", ""), "fallback");
  EXPECT_EQ(b->localizedStringForKey("Only English"), "Only English");
  // The language is chosen per table, not per key. French has a Localizable table, so a key
  // missing there is not looked up in English; it has no Errors table, so the whole English one is
  // used.
  EXPECT_EQ(b->localizedStringForKey("E1", "", "Errors"), "First error");  // only English has the table
  EXPECT_EQ(b->localizedStringForKey("E1", "", "../Errors"), "E1");
  // Naming the language reaches the French file, which the plain lookup passes over in favour of
  // the unlocalised one.
  EXPECT_EQ(b->pathForResource("skin", "xml", "", "fr"), r + "/fr.lproj/skin.xml");
  EXPECT_EQ(b->pathForResource("a", "png", "Images"), r + "/Images/a.png");
  // The file exists at the place this path leads to, so the empty result comes from the ".." and
  // not from a missing file.
  EXPECT_EQ(b->pathForResource("a", "png", "../Resources/Images"), "");
  EXPECT_EQ(b->pathForResource("missing", "png"), "");
  EXPECT_EQ(b->pathsForResourcesOfType("png", "Images"), (std::vector<std::string>{r + "/Images/a.png"}));
  Bundle::setPreferredLanguages({});
}

TEST(Bundle, PreferredLanguagesComeFromTheEnvironment) {
  // Clears languages set by hand, so that the environment is consulted.
  Bundle::setPreferredLanguages({});
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANGUAGE", "pt_BR:de", 1);
  ::setenv("LANG", "fr_FR.UTF-8", 1);
  // LANGUAGE is split at the colon and comes first, then LANG without its encoding. A name with a
  // region is followed by the bare language: pt_BR gives pt_BR and pt, fr_FR.UTF-8 gives fr_FR and
  // fr.
  auto langs = Bundle::preferredLanguages();
  ::setenv("LANGUAGE", "", 1);
  ::setenv("LANG", "C", 1);
  // The environment is read anew on this call. An empty LANGUAGE and the "C" locale contribute no
  // language.
  auto none = Bundle::preferredLanguages();
  ::unsetenv("LANGUAGE");
  ::unsetenv("LANG");
  EXPECT_EQ(langs, (std::vector<std::string>{"pt_BR", "pt", "de", "fr_FR", "fr"}));
  EXPECT_TRUE(none.empty());
}

TEST(Bundle, InfoDictionaryWithoutLoadingAndErrors) {
  const std::string app = makeApp("bundle-info");
  Value info;
  ASSERT_TRUE(Bundle::infoDictionaryAtPath(app, info));
  EXPECT_EQ(info["CFBundleExecutable"], Value("Test"));
  fnd::Status st;
  EXPECT_FALSE(Bundle::bundleWithPath(app + "/nowhere", &st));
  EXPECT_FALSE(st);
  // Cut off inside the array. A damaged Info.plist stops the bundle from opening, unlike an absent
  // one, and the message has to name the file.
  writeText(fs::path(app) / "Contents/Info.plist", "<plist><array>");
  EXPECT_FALSE(Bundle::bundleWithPath(app, &st));
  EXPECT_NE(st.message.find("Info.plist"), std::string::npos) << st.message;
  // A folder without Info.plist is a bundle with an empty info dictionary.
  fs::remove(fs::path(app) / "Contents/Info.plist");
  auto bare = Bundle::bundleWithPath(app, &st);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->infoDictionary().size(), 0u);
  EXPECT_EQ(bare->executablePath(), "");
  // Without an info dictionary there is no executable to load.
  EXPECT_FALSE(bare->load());
}

TEST(Bundle, MainBundleFromTheExecutableOrTheOverride) {
  Bundle::setMainBundlePath({});
  auto main = Bundle::mainBundle();
  ASSERT_TRUE(main);
  // The test program is not inside an .app: its folder stands for the bundle.
  char buf[4096];
  // readlink doesn't add a terminating zero, so the string below is built from the returned
  // length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(main->bundlePath(), fs::path(std::string(buf, static_cast<size_t>(n))).parent_path().string());

  const std::string app = makeApp("bundle-main");
  Bundle::setMainBundlePath(app);
  // The main bundle was already asked for above, so the override has to win over an earlier
  // answer.
  EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), "com.airdeck.test");
  Bundle::setMainBundlePath({});
}

// The build folder comes from the environment of the test run; without the variable the path is
// relative to the current folder.
std::string builtPlugin() {
  const char* bin = std::getenv("AIRDECK_TEST_BINARY_DIR");
  return std::string(bin ? bin : ".") + "/src/foundation/tests/plugin/TestPlugin.bundle";
}

// Opening the bundle and reading its class name leave the library unloaded; asking for the
// principal object loads it. The object comes from a factory function whose symbol is a fixed
// prefix followed by the class name.
TEST(Bundle, PlugInPrincipalClassThroughItsFactory) {
  auto b = Bundle::bundleWithPath(builtPlugin());
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->isLoaded());
  EXPECT_EQ(b->principalClassName(), "Test_Plugin_Greeter");
  EXPECT_EQ(Bundle::factorySymbolFor("Test_Plugin_Greeter"), "airdeck_principal_Test_Plugin_Greeter");
  fnd::Status st;
  // Declared after the bundle and so destroyed before it, while the bundle object still exists.
  auto greeter = b->newPrincipalObject<TestGreeter>(&st);
  ASSERT_TRUE(greeter) << st.message;
  EXPECT_TRUE(b->isLoaded());
  EXPECT_EQ(greeter->greet("modem"), "hello, modem");
}

TEST(Bundle, PlugInsThatCannotBeUsedAreRefused) {
  const fs::path dir = oracle::scratch("bundle-plugins");
  auto copyPlugin = [&](const std::string& name, const Value& info) {
    fs::path p = dir / (name + ".bundle");
    fs::create_directories(p / "Contents/MacOS");
    fs::copy_file(builtPlugin() + "/Contents/MacOS/TestPlugin.so", p / "Contents/MacOS/TestPlugin.so");
    EXPECT_TRUE(fnd::plist::writeFile((p / "Contents/Info.plist").string(), info));
    return p;
  };
  auto info = [](const char* cls) {
    Value v = Value::dictionaryOf({{"CFBundleExecutable", "TestPlugin"}});
    // Without a class the key is left out altogether, which is the "NoClass" case.
    if (cls) v.set("NSPrincipalClass", cls);
    return v;
  };
  // Names a class the library does export, so the file's permission is the only reason left to
  // refuse it.
  fs::path writable = copyPlugin("Writable", info("Test_Plugin_Greeter"));
  fs::permissions(writable / "Contents/MacOS/TestPlugin.so", fs::perms::others_write, fs::perm_options::add);

  struct Case {
    fs::path bundle;
    const char* message;
  } cases[] = {
      {copyPlugin("NoClass", info(nullptr)), "names no NSPrincipalClass"},
      {copyPlugin("BadClass", info("Not-An-Identifier")), "not a C identifier"},
      {copyPlugin("Missing", info("Nobody")), "does not export airdeck_principal_Nobody"},
      {writable, "writable by anyone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bundle.string());
    auto b = Bundle::bundleWithPath(c.bundle.string());
    ASSERT_TRUE(b);
    fnd::Status st;
    // The four bundles open without trouble; the refusal comes when the object is asked for, as a
    // null pointer and a message that names the cause.
    EXPECT_EQ(b->newPrincipalObjectRaw(&st), nullptr);
    EXPECT_NE(st.message.find(c.message), std::string::npos) << st.message;
  }
}

}  // namespace
