// Skin archives: which archives need unpacking, unpacking into the override area with a receipt,
// and hostile or damaged archives (absolute names, "..", links, oversize, truncation) that are
// refused without changing the skin cache. The archives are made with Python's zipfile, which is
// also the oracle of what unpacking must give.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings_and_logs/File_Kind_Locations.h"
#include "skin/Custom_Skin_Unzipper.h"
#include "support/Skin_Test_Support.h"
#include "support/Subprocess.h"

namespace fs = std::filesystem;

namespace {

// Installs generated skin archives into a temporary override tree and compares what lands there
// with what a Python script says the archive holds. The fixture runs the script to make the
// archives, a fresh unzipper does the work, and both sides are reduced to lines of file name and
// SHA-256 so that they compare as plain text. Refusals are judged by the logged reason and by an
// unchanged listing. The run needs python3 and the AIRDECK_TEST_AREA_DIR variable, from which the
// script is found.
std::string Script() { return std::string(std::getenv("AIRDECK_TEST_AREA_DIR")) + "/tests/fixtures/skin_archives.py"; }

// Reads the whole file into memory and returns its digest as lower-case hex. A file that cannot be
// opened hashes like an empty one.
std::string Sha256_Of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), {});
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  // High half first: the byte 0xAF gives 10 and 15, so "af".
  for (unsigned char c : digest) out += hex[c >> 4], out += hex[c & 15];
  return out;
}

// "name sha256" lines of every regular file below `root`, sorted.
std::string Listing_Of(const fs::path& root) {
  std::vector<std::string> lines;
  // The receipt is written by the installer and is not in the archive, so it is left out; with it,
  // an installed skin could never match the script's list.
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().filename() != "skin_Installed.plist")
      lines.push_back(fs::relative(e.path(), root).string() + " " + Sha256_Of(e.path()));
  // Directory order is not fixed, so the lines are sorted before they are compared as one text.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

class SkinArchives : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test's body, so no test runs without its
  // archives. Both folder names end in a slash because file names are appended directly.
  void SetUp() override {
    archives = place.root + "/CrossPlatform_APPLICATION/";
    overrideRoot = place.root + "/override/";
    fs::create_directories(archives);
    auto made = testsupport::runProcess({"python3", Script(), "make", archives});
    ASSERT_TRUE(made.ok()) << made.err;
  }
  // Each call returns a new object, so what a later call knows of an earlier install must come
  // from the disk.
  skin::Custom_Skin_Unzipper Unzipper() const { return skin::Custom_Skin_Unzipper(archives, overrideRoot); }
  // Takes the name of the cache folder, which can differ from the archive's: tarvelVL.skx lives in
  // "Velm1".
  std::string Cache(const std::string& name) const { return overrideRoot + "Defaults_Encrypted/Skins/" + name + "/"; }

  skintest::Fake_Controller controller;
  skintest::Temp_Bundle place;
  std::string archives, overrideRoot;
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(SkinArchives, OnlyArchivesWithTheirTextFileAndExactExtensionAreListed) {
  auto listed = Unzipper().Get_List_Of_Unzippable_Skins();
  ASSERT_TRUE(listed);
  // The damaged archives are listed too, even the truncated one: listing does not judge the
  // contents, unpacking does.
  EXPECT_EQ(Sorted(*listed), (std::vector<std::string>{"Second.skx", "evilAbsolute.skx", "evilBackslash.skx", "evilCipher.skx",
                                                       "evilDotdot.skx", "evilOversize.skx", "evilSymlink.skx",
                                                       "evilTruncated.skx", "tarvelVL.skx"}));
  // Two archive names have cache folders of their own, found whatever the case; others use their
  // name without the extension. Other.skx is not among the listed archives, so the path comes from
  // the name alone.
  EXPECT_EQ(Unzipper().Get_Skin_Cache_Path("tarvel.skx"), Cache("Default"));
  EXPECT_EQ(Unzipper().Get_Skin_Cache_Path("TarvelVL.SKX"), Cache("Velm1"));
  EXPECT_EQ(Unzipper().Get_Skin_Cache_Path("Other.skx"), Cache("Other"));
  EXPECT_EQ(Unzipper().Get_Skin_Cache_Path("Other.zip"), std::nullopt);
}

TEST_F(SkinArchives, GoodArchiveUnpacksIntoTheCacheWithAReceipt) {
  // The list goes both ways: names that get installed are taken out and failed ones stay.
  std::vector<std::string> names{"tarvelVL.skx"};
  EXPECT_TRUE(Unzipper().Unzip_And_Cache_All_Remaining_Skins(&names));
  EXPECT_TRUE(names.empty());
  auto oracle = testsupport::runProcess({"python3", Script(), "list", archives + "tarvelVL.skx"});
  ASSERT_TRUE(oracle.ok()) << oracle.err;
  // Comparing the complete listings catches missing, extra and altered files alike.
  EXPECT_EQ(Listing_Of(Cache("Velm1")), oracle.out);
  const std::string receipt = Cache("Velm1") + "skin_Installed.plist";
  EXPECT_TRUE(fs::is_regular_file(receipt));
  EXPECT_EQ(Unzipper().Get_Receipt_For_Skin_For_Skin_Recache("tarvelVL.skx"), receipt);
  auto listed = Unzipper().Get_List_Of_Unzippable_Skins();
  ASSERT_TRUE(listed);
  EXPECT_EQ(std::count(listed->begin(), listed->end(), "tarvelVL.skx"), 0);
  // The update installer deletes the receipt when a newer archive arrives: listed again.
  fs::remove(receipt);
  EXPECT_EQ(Unzipper().Get_Receipt_For_Skin_For_Skin_Recache("tarvelVL.skx"), std::nullopt);
  // Just the receipt was removed and the unpacked files are still there, so it is the receipt that
  // decides whether an archive is listed.
  listed = Unzipper().Get_List_Of_Unzippable_Skins();
  EXPECT_EQ(std::count(listed->begin(), listed->end(), "tarvelVL.skx"), 1);
}

TEST_F(SkinArchives, HostileArchivesAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {{"evilAbsolute", "unsafe entry name"},   {"evilDotdot", "unsafe entry name"},
               {"evilBackslash", "unsafe entry name"},  {"evilSymlink", "link or special entry"},
               {"evilOversize", "entry too large"},     {"evilTruncated", "not a readable zip archive"},
               {"evilCipher", "unsupported encryption"}};
  for (const auto& [name, reason] : cases) {
    // Several rows expect the same reason, so an older message must not satisfy a later row.
    controller.debug.clear();
    const std::string cache = Cache(name);
    fs::create_directories(cache);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // listing is taken.
    std::ofstream(cache + "keep.txt") << "old skin";
    const std::string before = Listing_Of(overrideRoot);
    std::vector<std::string> names{std::string(name) + ".skx"};
    EXPECT_FALSE(Unzipper().Unzip_And_Cache_All_Remaining_Skins(&names)) << name;
    EXPECT_EQ(names.size(), 1u) << name;
    EXPECT_EQ(Listing_Of(overrideRoot), before) << name;
    // Needs its own check, because Listing_Of leaves receipts out.
    EXPECT_FALSE(fs::exists(cache + "skin_Installed.plist")) << name;
    EXPECT_TRUE(controller.Logged_Containing(reason)) << name << ::testing::PrintToString(controller.debug);
    // The cache path ends in a slash, so the first parent_path only drops that and the second
    // reaches the Skins folder. The rfind from position 0 tests for a prefix.
    for (const auto& e : fs::directory_iterator(fs::path(cache).parent_path().parent_path()))
      EXPECT_EQ(e.path().filename().string().rfind(".skin-unpack", 0), std::string::npos) << "staging left behind";
  }
  // This target lies outside the override tree, where the listing comparison cannot see it.
  EXPECT_FALSE(fs::exists("/tmp/skin-absolute-escape.txt"));
  EXPECT_FALSE(fs::exists(overrideRoot + "skin-dotdot-escape.txt"));
  EXPECT_FALSE(fs::exists(overrideRoot + "Defaults_Encrypted/skin-dotdot-escape.txt"));
}

// With a password set, an entry enciphered with a method the zip library cannot read is refused
// while the entries are checked: opening it would fail (and leak the library's reader).
TEST_F(SkinArchives, EncipheredEntryOfAnUnreadableMethodIsRefusedBeforeUnpacking) {
  const std::string destination = place.root + "/unpacked";
  fs::create_directories(destination);
  std::ofstream(destination + "/keep.txt") << "old skin";
  std::string error;
  EXPECT_FALSE(skin::Skin_Archive_Extractor("skin").Unpack(archives + "evilCipher.skx", destination, &error));
  EXPECT_EQ(error, "unsupported encryption: MultiMode/config.xml");
  // Exactly the old file is left, so no entry was written before the refusal.
  EXPECT_EQ(Listing_Of(destination), "keep.txt " + Sha256_Of(destination + "/keep.txt") + "\n");
}

TEST_F(SkinArchives, AFailedArchiveStaysListedWhileTheNextIsInstalled) {
  // The refused archive comes first, so installing Second.skx proves that the loop goes on; the
  // result is still false because one failed.
  std::vector<std::string> names{"evilSymlink.skx", "Second.skx"};
  EXPECT_FALSE(Unzipper().Unzip_And_Cache_All_Remaining_Skins(&names));
  EXPECT_EQ(names, (std::vector<std::string>{"evilSymlink.skx"}));
  EXPECT_TRUE(fs::exists(Cache("Second") + "MultiMode/config.xml"));
  EXPECT_TRUE(fs::exists(Cache("Second") + "skin_Installed.plist"));
}

TEST_F(SkinArchives, ReinstallReplacesTheWholeCache) {
  fs::create_directories(Cache("Second"));
  // Nothing in the new archive overwrites this file, so it goes only if the cache is replaced as a
  // whole and not merged.
  std::ofstream(Cache("Second") + "stale.txt") << "from an older archive";
  std::vector<std::string> names{"Second.skx"};
  EXPECT_TRUE(Unzipper().Unzip_And_Cache_All_Remaining_Skins(&names));
  EXPECT_FALSE(fs::exists(Cache("Second") + "stale.txt"));
}

TEST_F(SkinArchives, WithoutAnOverrideRootNothingIsInstalled) {
  skin::Custom_Skin_Unzipper unzipper(archives, "");
  std::vector<std::string> names{"tarvelVL.skx"};
  EXPECT_FALSE(unzipper.Unzip_And_Cache_All_Remaining_Skins(&names));
  // No value at all, which a caller can tell apart from an empty list.
  EXPECT_EQ(unzipper.Get_List_Of_Unzippable_Skins(), std::nullopt);
}

TEST_F(SkinArchives, MissingArchiveIsLogged) {
  std::vector<skin::Skin_Install_Item> list;
  EXPECT_FALSE(Unzipper().Add_Files_To_Install_List(archives + "gone.skx", Cache("gone"), &list));
  EXPECT_TRUE(controller.Logged("Add_Files_To_Install_List : ERROR : cannot install missing item ! path = '" + archives +
                                "gone.skx'"));
  EXPECT_TRUE(list.empty());
}

// Names are judged part by part. Any ".." part is refused, even in "a/.." which would not leave
// the root, while "..." is an ordinary name. A slash at the end marks a folder and is accepted,
// but the empty part in "a//b" is not. Backslashes and drive letters are refused on every
// platform.
TEST(SkinArchiveEntryNames, SafeNames) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"a/b.png", true},   {"folder/", true},   {"./a", true},        {"/abs", false},     {"../x", false},
               {"a/../../x", false}, {"a\\b", false},    {"C:x", false},       {"a//b", false},     {"", false},
               {"..", false},        {"a/..", false},    {"...", true}};
  for (const auto& c : cases) EXPECT_EQ(skin::Skin_Archive_Extractor::Is_Safe_Entry_Name(c.name), c.safe) << c.name;
}

}  // namespace
