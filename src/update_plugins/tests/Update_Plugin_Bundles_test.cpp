// The update plug-in bundles on the loader's road: taken only when the program lacks the built-in
// class, from the user's plug-in folder (when newer than the application's copy) or from the
// application's; refused for versions that do not fit, for folders that are not bundles, for code
// that cannot be opened and for folders or files that others could have written.
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "update_client/Update_Manager_Bundle_Loader.h"
#include "update_client/tests/support/Update_Client_Test_Support.h"
#include "update_content/libraries/Built_In_Update_Libraries.h"
#include "update_content/libraries/Download_Url_List.h"
#include "update_content/libraries/Technology_Update_Library.h"

namespace fs = std::filesystem;
using update_client::Update_Library;
using update_client::Update_Manager;
using update_content::Built_In_Update_Libraries;

namespace {

// Read during static initialisation, so AIRDECK_BUNDLE_DIR must be set before the test program
// starts: a std::string cannot be built from the null pointer getenv returns for an unset
// variable.
const std::string kBuilt_Plugins = std::string(std::getenv("AIRDECK_BUNDLE_DIR")) + "/Contents/PlugIns";

fnd::Value::Dictionary Application_Info() {
  fnd::Value::Dictionary info = content_test::Test_Bundle::Default_Info();
  info["Bundle_Internal_Version"] = fnd::Value("1.3.16.0");
  return info;
}

// Wires a manager whose built-in factory leaves out the classes named in left_Out, so that asking
// for one of them sends the loader to the bundles on disk. A test first places or spoils bundles
// with Copy_Bundle, then calls Load and judges the outcome by the returned library and by the
// lines the controller collected.
class Plugin_Bundles : public ::testing::Test {
 protected:
  // The controller gets its manager before initialisation, and the loader is fetched from the
  // manager only afterwards.
  Plugin_Bundles() : bundle(Application_Info()) {
    controller.manager = &manager;
    manager.Initialize_Update_Manager_If_Needed();
    loader = manager.Get_Update_Manager_Bundle_Loader();
  }
  Update_Manager::Worker_Factories Factories() {
    Update_Manager::Worker_Factories factories;
    // The lambda captures the fixture and reads left_Out when it is called, not when it is made,
    // so a test can still change the set before its first Load.
    factories.built_In_Libraries = [this](update_client::Update_Technology_Type technology) {
      return Built_In_Update_Libraries::Make_Except(technology, left_Out);
    };
    return factories;
  }
  // The storage directory must exist, because its optional is dereferenced directly; a missing
  // subdirectory merely leaves the path ending in a slash.
  std::string User_Plugins() {
    return *manager.Get_Update_Manager_Registry()->Get_Best_External_User_Storage_Directory(19, false) + "/" +
           manager.Get_Update_Manager_Registry()->Get_Best_External_User_Storage_Subdirectory(19).value_or("");
  }
  std::string Application_Plugins() { return bundle.path + "/Contents/PlugIns"; }
  // A copy of the built bundle `name` in `folder`, with its Info.plist values changed as given (an
  // empty text removes the key).
  std::string Copy_Bundle(const std::string& folder, const std::string& name,
                          const std::map<std::string, std::string>& changes = {}) {
    const std::string path = folder + "/" + name + ".bundle";
    fs::create_directories(folder);
    // An earlier copy has to go first: fs::copy without an overwrite option fails on files that
    // are already there, and changes made by a previous call would otherwise survive.
    fs::remove_all(path);
    fs::copy(kBuilt_Plugins + "/" + name + ".bundle", path, fs::copy_options::recursive);
    // Without changes the Info.plist is not rewritten, so the copy keeps the exact file that was
    // built.
    if (!changes.empty()) {
      fnd::Value info;
      EXPECT_TRUE(fnd::plist::readFile(path + "/Contents/Info.plist", info).ok);
      for (const auto& [key, value] : changes) {
        if (value.empty()) info.erase(key);
        else info.set(key, fnd::Value(value));
      }
      EXPECT_TRUE(fnd::plist::writeFile(path + "/Contents/Info.plist", info).ok);
    }
    return path;
  }
  // Technology 7 is the one the tests see answered by Common_Items_Library, which is why most of
  // them copy just that bundle.
  std::shared_ptr<Update_Library> Load(update_client::Update_Technology_Type technology = 7) {
    return loader->Load_A_Core_Technology_Library("GeneralUpdates", technology);
  }
  // A prefix test: rfind with position 0 can match only at the start of the line. The expected
  // texts stop before the path, which differs from run to run.
  bool Logged_Start(const std::string& start) const {
    for (const std::string& line : controller.lines)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

  content_test::Private_System system;
  content_test::Test_Bundle bundle;
  update_test::CCS_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  // Must stay above manager: the factories handed to the manager read this set through the
  // fixture, and members are destroyed in reverse order, so the set outlives the manager. The same
  // holds for loop, whose address the manager receives.
  std::set<std::string> left_Out = {"Common_Items_Library", "Modem_Image_Library", "Application_Packages_Library"};
  Update_Manager manager{&loop, Factories()};
  update_client::Update_Manager_Bundle_Loader* loader = nullptr;
};

// Two entries that differ on purpose: the first has a space in its address and a size of 12, the
// second has neither. The space should come back as %20, and the second entry should be found at
// index 1.
const std::string kReply =
    "<updategroup id=\"GeneralUpdates\"><files lastupdate=\"D\"><file><remote>http://h/a b</remote><size>12</size></file>"
    "<file><remote>http://h/c</remote></file></files></updategroup>";

TEST_F(Plugin_Bundles, WithTheBuiltInClassesPresentNoBundleIsOpened) {
  left_Out.clear();
  // A loadable bundle is put in place so that the absence of "Load Library" lines means something:
  // the loader had one to open and left it alone.
  Copy_Bundle(Application_Plugins(), "Common_Items_Library");
  for (update_client::Update_Technology_Type technology : {2u, 7u, 13u}) {
    const auto library = Load(technology);
    ASSERT_TRUE(library) << technology;
    EXPECT_EQ(library->Get_Next_URL_Item_From_Internal_Array(nullptr, "", technology, {}, nullptr, 0, nullptr, nullptr),
              std::nullopt);
  }
  // This slot stays empty for a built-in class, while the next test finds the library loaded from
  // a bundle in it.
  EXPECT_FALSE(manager.Get_Common_Items_Library());
  for (const std::string& line : controller.lines) EXPECT_EQ(line.find("Load Library"), std::string::npos) << line;
}

TEST_F(Plugin_Bundles, TheApplicationsBundleParsesRepliesAndLogsThroughTheProgram) {
  for (const char* name : {"Common_Items_Library", "Modem_Image_Library", "Application_Packages_Library"})
    Copy_Bundle(Application_Plugins(), name);
  const auto library = Load(7);
  ASSERT_TRUE(library) << ::testing::PrintToString(controller.lines);
  EXPECT_EQ(manager.Get_Common_Items_Library(), library);
  EXPECT_TRUE(controller.Logged("Load Library info : NSPrincipalClass = Common_Items_Library"));

  // Drops the lines written while loading, so that the check for the queued address can be met
  // only by the parsing.
  controller.lines.clear();
  bool success = false;
  const auto list = library->Preflight_Download_Request_For_GUI_Validity(app::XML_Scan::tree_With_Data(kReply),
                                                                         "GeneralUpdates", 7, fnd::bytesOf(kReply), &success);
  ASSERT_TRUE(list);
  EXPECT_TRUE(success);
  // The bundle's log lines reach the program's controller.
  EXPECT_TRUE(controller.Logged("CCS XML : General Update queued --> : http://h/a%20b"));
  // Its list is the program's own list.
  std::uint32_t count = 0;
  update_content::Standard_Item_Contents contents;
  // Indexes count from zero: 1 selects the second file of the reply, and its package offset is 1
  // as well.
  ASSERT_TRUE(list->Get_Item_From_Mini_List(1, &count, &contents));
  EXPECT_EQ(contents.source_Url, "http://h/c");
  EXPECT_EQ(contents.package_ID_Number.offset, 1u);
  // Status 1 is set on entry 0 through the copy and then read from the original list, which shows
  // that the two share their items instead of holding separate ones.
  auto copy = list->mutableCopyWithZone();
  ASSERT_TRUE(library->Item_Paths());
  ASSERT_TRUE(library->Item_Paths()->Set_Installation_Status(1, 0, copy, &count));
  EXPECT_EQ(list->Get_List_Of_Urls()[0]->Get_Installation_Status(), 1u);

  // The other two bundles answer for their technologies; the software library has no item paths.
  const auto firmware = Load(13);
  ASSERT_TRUE(firmware);
  EXPECT_TRUE(firmware->Item_Paths());
  const auto software = Load(2);
  ASSERT_TRUE(software);
  EXPECT_FALSE(software->Item_Paths());
  EXPECT_EQ(manager.Get_Application_Packages_Library(), software);
}

TEST_F(Plugin_Bundles, AUserBundleIsTakenOnlyWhenNewerThanTheApplicationsCopy) {
  Copy_Bundle(User_Plugins(), "Common_Items_Library", {{"Bundle_Internal_Version", "1.3.9.0"}});
  // The application's copy names the same versions, but its code cannot be opened: loading it
  // would fail, so a library shows that the user's copy was taken.
  const std::string application_Copy = Copy_Bundle(Application_Plugins(), "Common_Items_Library");
  // Mode 0755 gives write access to the owner alone, so the file's content, not its permissions,
  // is what makes this copy unusable.
  fnd::files::writeAtomically(application_Copy + "/Contents/MacOS/Common_Items_Library.so", fnd::bytesOf("not code"), 0755);
  const auto library = Load();
  ASSERT_TRUE(library) << ::testing::PrintToString(controller.lines);
  EXPECT_TRUE(controller.Logged("NOTE  Faroline App Library dotted version = 1030900"));
}

TEST_F(Plugin_Bundles, AUserBundleNoNewerThanTheApplicationsCopyGivesWayToIt) {
  // The same library version as the application's copy: the user's copy is not opened (its code
  // would fail), the application's is.
  const std::string user_Copy = Copy_Bundle(User_Plugins(), "Common_Items_Library");
  fnd::files::writeAtomically(user_Copy + "/Contents/MacOS/Common_Items_Library.so", fnd::bytesOf("not code"), 0755);
  Copy_Bundle(Application_Plugins(), "Common_Items_Library");
  EXPECT_TRUE(Load()) << ::testing::PrintToString(controller.lines);
  // A returned library alone would not tell whether the user's copy had been tried first and
  // failed; the absence of a "FAILED" line does.
  for (const std::string& line : controller.lines) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
}

TEST_F(Plugin_Bundles, BundlesWhoseVersionsDoNotFitAreRefusedOneAfterTheOther) {
  // The user's window ends below the application's version: refused, the application's is tried.
  Copy_Bundle(User_Plugins(), "Common_Items_Library",
              {{"Bundle_Internal_Version", "1.3.9.0"}, {"Faroline_App_Compatible_Maximum", "1.3.15.255"}});
  Copy_Bundle(Application_Plugins(), "Common_Items_Library");
  EXPECT_TRUE(Load());
  // Both refused: the technology has no library.
  manager.Set_Common_Items_Library(nullptr);
  Copy_Bundle(Application_Plugins(), "Common_Items_Library", {{"Faroline_App_Compatible_Minimum", "1.3.17.0"}});
  EXPECT_FALSE(Load());
}

TEST_F(Plugin_Bundles, FoldersThatAreNotUsableBundlesAreRefusedWithALine) {
  // Each case damages a fresh, working copy in one way through spoil; line is the beginning of the
  // log line that damage must produce.
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> spoil;
    std::string line;
  };
  const std::string failed =
      "ERROR! **** Load Library FAILED! (Library failed to open using its preferred Class). Serious Programming Defect ! "
      "******** Path = ";
  const Case cases[] = {
      {"no Info.plist", [](const std::string& path) { fs::remove(path + "/Contents/Info.plist"); },
       "WARNING ! : Not our type of compatible bundle plugin : plist extras MISSING = Faroline App Compatible Minimum !"},
      {"a damaged Info.plist", [](const std::string& path) { content_test::Write(path + "/Contents/Info.plist", "<plist><dict>"); },
       "Load Library info : Determine_Unopenned_Bundle_Path_Compatible : missing item path = "},
      {"no code", [](const std::string& path) { fs::remove_all(path + "/Contents/MacOS"); }, failed},
      {"code of another architecture",
       [](const std::string& path) {
         const std::string so = path + "/Contents/MacOS/Common_Items_Library.so";
         fnd::Bytes code;
         // An ASSERT that fails in here leaves only this lambda, not the test: the loop goes on to
         // Load with an unspoiled bundle.
         ASSERT_TRUE(fnd::files::readFile(so, code).ok);
         // Guards the accesses to bytes 18 and 19 below.
         ASSERT_GT(code.size(), 20u);
         // e_machine of the ELF header: another processor than this one.
         const std::uint16_t other = (code[18] == 62) ? 183 : 62;
         // The field is two bytes wide, stored low byte first: on an x86-64 build 62 is replaced
         // by 183, written as 183 and 0. The rest of the file stays intact, so only the processor
         // is wrong.
         code[18] = static_cast<std::uint8_t>(other & 0xFF);
         code[19] = static_cast<std::uint8_t>(other >> 8);
         ASSERT_TRUE(fnd::files::writeAtomically(so, code, 0755).ok);
       },
       failed},
      {"a file that is no code at all",
       [](const std::string& path) {
         fnd::files::writeAtomically(path + "/Contents/MacOS/Common_Items_Library.so", fnd::bytesOf("#!/bin/sh\n"), 0755);
       },
       failed},
      // Last: the code opens (the process keeps it open, so later cases at the same path would see it).
      {"no factory for its principal class",
       [](const std::string& path) {
         fnd::Value info;
         fnd::plist::readFile(path + "/Contents/Info.plist", info);
         // Only the Info.plist changes; the code still holds the factory for Common_Items_Library,
         // but none under the name asked for here.
         info.set("NSPrincipalClass", fnd::Value("Voip_Update_Library"));
         fnd::plist::writeFile(path + "/Contents/Info.plist", info);
       },
       failed},
  };
  for (const Case& c : cases) {
    fs::remove_all(Application_Plugins());
    c.spoil(Copy_Bundle(Application_Plugins(), "Common_Items_Library"));
    // Several cases expect the same text, so lines left from the previous case could satisfy this
    // one by mistake.
    controller.lines.clear();
    EXPECT_FALSE(Load()) << c.what;
    EXPECT_TRUE(Logged_Start(c.line)) << c.what << "\n" << ::testing::PrintToString(controller.lines);
  }
}

// Loosens one place at a time, from the plug-in folder down to the code file, because write access
// at any of these levels would let someone else swap or alter what gets loaded.
TEST_F(Plugin_Bundles, CodeThatOthersCouldHaveWrittenIsNotOpened) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing; each
    // picks the path to loosen from the plug-in folder and the bundle's path.
    std::string (*place)(const std::string& folder, const std::string& path);
    mode_t mode;
  };
  // The modes 0777 and 0666 open a place to group and others, while 0757 opens it to others alone,
  // so the write bit for others must be enough for a refusal.
  const Case cases[] = {
      {"the plug-in folder", [](const std::string& folder, const std::string&) { return folder; }, 0777},
      {"the bundle folder", [](const std::string&, const std::string& path) { return path; }, 0757},
      {"Contents", [](const std::string&, const std::string& path) { return path + "/Contents"; }, 0777},
      {"the Info.plist", [](const std::string&, const std::string& path) { return path + "/Contents/Info.plist"; }, 0666},
      {"the code's folder", [](const std::string&, const std::string& path) { return path + "/Contents/MacOS"; }, 0777},
      {"the code", [](const std::string&, const std::string& path) { return path + "/Contents/MacOS/Common_Items_Library.so"; },
       0757},
  };
  for (const Case& c : cases) {
    fs::remove_all(Application_Plugins());
    const std::string path = Copy_Bundle(Application_Plugins(), "Common_Items_Library");
    const std::string place = c.place(Application_Plugins(), path);
    // The mode is set with chmod because, unlike a mode given at creation, it is not reduced by
    // the process's umask.
    ASSERT_EQ(::chmod(place.c_str(), c.mode), 0) << place;
    controller.lines.clear();
    EXPECT_FALSE(Load()) << c.what;
    bool refused = false;
    // A failed load could have many causes; this line ties it to the permissions.
    for (const std::string& line : controller.lines)
      refused = refused || line.find("is writable by anyone") != std::string::npos;
    EXPECT_TRUE(refused) << c.what << "\n" << ::testing::PrintToString(controller.lines);
    ::chmod(place.c_str(), 0755);
  }
  // The same bundle with sound permissions loads.
  fs::remove_all(Application_Plugins());
  // The counter-check: an untouched copy in the same place loads, so the refusals above came from
  // the modes and not from the bundle or its location.
  Copy_Bundle(Application_Plugins(), "Common_Items_Library");
  EXPECT_TRUE(Load());
}

}  // namespace

// The application as built: its internal version is one the loader can compare, and it lies in the
// version window of the plug-in bundles built with it (no "Bad Build" fall-back).
TEST(Built_Application, ItsInternalVersionFitsItsOwnPlugins) {
  fnd::Value info;
  ASSERT_TRUE(fnd::plist::readFile(std::string(std::getenv("AIRDECK_BUNDLE_DIR")) + "/Contents/Info.plist", info).ok);
  content_test::Private_System system;
  // The test bundle takes over the built application's own Info.plist, so the loader reads the
  // real version. A file whose root is not a dictionary yields an empty one instead of a
  // dereference of dictionary().
  content_test::Test_Bundle bundle(info.isDictionary() ? *info.dictionary() : fnd::Value::Dictionary{});
  update_test::CCS_Controller controller;
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  // No factories are supplied, since this test only compares versions and loads no library.
  Update_Manager manager{&loop, {}};
  controller.manager = &manager;
  manager.Initialize_Update_Manager_If_Needed();
  update_client::Update_Manager_Bundle_Loader* loader = manager.Get_Update_Manager_Bundle_Loader();
  std::uint32_t application_Version = 0;
  // An ASSERT, because the loop below compares against this version; the loop itself uses EXPECT,
  // so one bundle that does not fit does not hide the others.
  ASSERT_TRUE(loader->Get_This_Bundle_External_Dotted_Version(&application_Version))
      << info["Bundle_Internal_Version"].toString();
  for (const char* name : {"Common_Items_Library", "Modem_Image_Library", "Application_Packages_Library"}) {
    std::uint32_t library_Version = 0;
    // The bundles are checked where they were built, without a copy, because nothing here changes
    // them.
    EXPECT_TRUE(loader->Determine_Unopenned_Bundle_Path_Compatible(kBuilt_Plugins + "/" + name + ".bundle", 7,
                                                                   application_Version, &library_Version))
        << name;
  }
}
