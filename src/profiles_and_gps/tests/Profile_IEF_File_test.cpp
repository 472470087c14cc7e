// The profile export and import file: an RC4-enciphered keyed archive of the whole store; an
// import adds the file's profiles that the store does not hold yet.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "foundation/Files.h"
#include "foundation/KeyedArchive.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/Profile_Edition_Settings.h"
#include "settings_and_logs/Encryption_Services.h"
#include "support/Profiles_Test_Support.h"
#include "support/Subprocess.h"

namespace {

using pgs::NQLProfileManager;
using pgs_test::Profile;
using pgs_test::Stored_Names;

// Python's own reading of an export file: MD5 of the password as the RC4 key, restarted every
// 4096 bytes; the plaintext a binary property list in NSKeyedArchiver form whose root is an
// array of dictionaries. Prints the profile names, one a line, and the plaintext length.
const char* const kOracle = R"PY(
import hashlib, plistlib, sys
data = open(sys.argv[1], 'rb').read()
key = hashlib.md5(sys.argv[2].encode()).digest()
def rc4(k, chunk):
    s = list(range(256)); j = 0
    for i in range(256):
        j = (j + s[i] + k[i % len(k)]) % 256; s[i], s[j] = s[j], s[i]
    i = j = 0; out = bytearray()
    for b in chunk:
        i = (i + 1) % 256; j = (j + s[i]) % 256; s[i], s[j] = s[j], s[i]
        out.append(b ^ s[(s[i] + s[j]) % 256])
    return bytes(out)
plain = b''.join(rc4(key, data[o:o + 4096]) for o in range(0, len(data), 4096))
archive = plistlib.loads(plain)
assert archive['$archiver'] == 'NSKeyedArchiver'
objects = archive['$objects']
def resolve(ref):
    o = objects[ref.data if isinstance(ref, plistlib.UID) else ref]
    if isinstance(o, dict) and 'NS.objects' in o:
        if 'NS.keys' in o:
            return {resolve(k): resolve(v) for k, v in zip(o['NS.keys'], o['NS.objects'])}
        return [resolve(v) for v in o['NS.objects']]
    return o
root = resolve(archive['$top']['root'])
for p in root:
    print(p['Veldra Profile Name'])
print(len(plain))
)PY";

class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ui = std::make_shared<pgs_test::Fake_UI>();
    pgs::Profiles_And_Gps_UI::Install(ui);
    path = root.Path() + "/profiles.IEF";
  }
  void Store(const std::vector<fnd::Value>& profiles) { NQLProfileManager::Write_Profiles(profiles); }
  void Export(const std::vector<fnd::Value>& profiles) {
    auto saved = NQLProfileManager::Read_Profiles();
    Store(profiles);
    ui->save_Path = path;
    manager.exportAllProfilesToIEFfile();
    Store(saved);
  }
  void Import() {
    ui->open_Paths = std::vector<std::string>{path};
    manager.importAllProfilesFromIEFfile();
  }
  void Write_Enciphered(const fnd::Value& root, const std::string& password) {
    fnd::Bytes archive;
    ASSERT_TRUE(fnd::KeyedArchive::archivedDataWithRootObject(root, archive));
    auto data = sal::Encrypt_ARC4_With_Password(archive, password, true);
    ASSERT_TRUE(data);
    ASSERT_TRUE(fnd::files::writeAtomically(path, *data));
  }

  pgs_test::Private_Root root;
  pgs_test::Test_Controller controller;
  std::shared_ptr<pgs_test::Fake_UI> ui;
  NQLProfileManager manager;
  std::string path;
};

TEST_F(ProfileFile, ExportedFileReadsBackWithAnIndependentDecoder) {
  // Enough profiles for a file of several 4096-byte blocks.
  std::vector<fnd::Value> profiles;
  for (int i = 0; i < 60; ++i) profiles.push_back(manager.createProfileForTechnology("WiMAX"));
  for (int i = 0; i < 60; ++i) profiles[i].set("Veldra Profile Name", "profile " + std::to_string(i));
  Store(profiles);
  ui->save_Path = path;
  manager.exportAllProfilesToIEFfile();
  EXPECT_TRUE(controller.Logged("exportAllProfilesToIEFfile::File saved at : " + path));
  EXPECT_TRUE(controller.Logged("exportAllProfilesToIEFfile::file chosen url, file://" + path));

  fnd::Bytes file;
  ASSERT_TRUE(fnd::files::readFile(path, file));
  ASSERT_GT(file.size(), 8192u);
  auto r = testsupport::runProcess({"python3", "-c", kOracle, path, pgs::Profile_File_Password()});
  ASSERT_TRUE(r.ok()) << r.err;
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += "profile " + std::to_string(i) + "\n";
  expected += std::to_string(file.size()) + "\n";  // the file is exactly as long as the archive
  EXPECT_EQ(r.out, expected);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(ProfileFile, ImportAddsOnlyProfilesTheStoreDidNotHoldBefore) {
  const fnd::Value a = Profile("A", "WiMAX"), b = Profile("B", "WiMAX"), c = Profile("C", "WiMAX");
  struct Case {
    const char* name;
    std::vector<fnd::Value> store, file, expected;
    int skipped;
  };
  const fnd::Value untyped = fnd::Value::dictionaryOf({{"Veldra Profile Name", "A"}, {"Veldra Profile Technology", "WiMAX"}});
  const Case cases[] = {
      {"same file back", {a, b}, {a, b}, {a, b}, 2},
      {"one old and one new", {a, b}, {b, c}, {a, b, c}, 1},
      {"a new profile twice", {a}, {c, c}, {a, c, c}, 0},
      {"same name, other technology", {a}, {Profile("A", "CDMA Devices")}, {a, Profile("A", "CDMA Devices")}, 0},
      {"same name, other type", {a}, {Profile("A", "WiMAX", "Carrier")}, {a, Profile("A", "WiMAX", "Carrier")}, 0},
      {"no type", {a}, {untyped}, {a, untyped}, 0},
      {"empty store exported", {a}, {}, {a}, 0},
      {"into an empty store", {}, {a, b}, {a, b}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Export(k.file);
    Store(k.store);
    size_t first = controller.lines.size();
    Import();
    EXPECT_EQ(NQLProfileManager::Read_Profiles(), k.expected);
    long skipped = 0;
    for (size_t i = first; i < controller.lines.size(); ++i)
      if (controller.lines[i].find("already exist") != std::string::npos) ++skipped;
    EXPECT_EQ(skipped, k.skipped);
  }
  EXPECT_TRUE(controller.Logged("importAllProfilesFromIEFfile:: profile A already exist"));
  EXPECT_TRUE(controller.Logged("importAllProfilesFromIEFfile::file chosen, " + path));
}

TEST_F(ProfileFile, BadFilesAreRefusedAndChangeNothing) {
  const std::vector<fnd::Value> store{Profile("A", "WiMAX")};
  Store(store);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* message;
  };
  const Case cases[] = {
      {"another password",
       [&] { Write_Enciphered(fnd::Value::arrayOf({Profile("X", "WiMAX")}), "another password"); },
       "importAllProfilesFromIEFfile:: ERROR : profilesArray is NULL"},
      {"not an archive", [&] { fnd::files::writeAtomically(path, fnd::bytesOf("plain text, not a profile file")); },
       "importAllProfilesFromIEFfile:: ERROR : profilesArray is NULL"},
      {"an archive of a dictionary",
       [&] { Write_Enciphered(Profile("X", "WiMAX"), pgs::Profile_File_Password()); },
       "importAllProfilesFromIEFfile:: ERROR : profilesArray is NULL"},
      {"a missing file", [&] { fnd::files::removeTree(path); },
       "importAllProfilesFromIEFfile:: ERROR : profilesAsData is NULL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    controller.lines.clear();
    Import();
    EXPECT_TRUE(controller.Logged(c.message));
    EXPECT_EQ(NQLProfileManager::Read_Profiles(), store);
  }
}

TEST_F(ProfileFile, EntriesThatAreNotProfilesAreLeftOut) {
  Write_Enciphered(fnd::Value::arrayOf({"a text", Profile("B", "WiMAX"), fnd::Value::arrayOf({1})}),
                   pgs::Profile_File_Password());
  Import();
  EXPECT_EQ(Stored_Names(), std::vector<std::string>{"B"});
}

TEST_F(ProfileFile, PanelsThatGiveNothingStopQuietly) {
  Store({Profile("A", "WiMAX")});
  ui->save_Path.reset();
  manager.exportAllProfilesToIEFfile();
  ui->open_Paths.reset();
  manager.importAllProfilesFromIEFfile();
  EXPECT_TRUE(controller.lines.empty());
  EXPECT_FALSE(fnd::files::exists(path));

  ui->open_Paths = std::vector<std::string>{};
  manager.importAllProfilesFromIEFfile();
  EXPECT_TRUE(controller.Logged("importAllProfilesFromIEFfile:: ERROR : fileChosenUrl is NULL"));
  EXPECT_EQ(Stored_Names(), std::vector<std::string>{"A"});
}

TEST_F(ProfileFile, UnwritablePlaceIsReportedNotSaved) {
  Store({Profile("A", "WiMAX")});
  ui->save_Path = root.Path() + "/no/such/folder/profiles.IEF";
  manager.exportAllProfilesToIEFfile();
  EXPECT_TRUE(controller.Logged("exportAllProfilesToIEFfile:: ERROR : File not savable at : " + *ui->save_Path));
  for (const auto& l : controller.lines) EXPECT_EQ(l.find("File saved"), std::string::npos);
}

}  // namespace
