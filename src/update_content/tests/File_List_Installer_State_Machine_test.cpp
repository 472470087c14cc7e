// The package installer's state machine, end to end from a queued download item: archives with
// and without the update-archive password unpacked, a plain file copied and named, each state's
// log lines in order and one receipt per package; a hostile archive aborts the run with no receipt
// and nothing written; an installation killed between any two states leaves the previous content
// whole and is redone cleanly by the next run; readiness of a package set; idle and unknown states.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "settings_and_logs/Encryption_Services.h"
#include "support/Archive_Test_Support.h"
#include "support/Receipts_Test_Support.h"
#include "update_content/File_List_Installer.h"
#include "update_content/Resource_Password.h"
#include "update_content/Update_Manager_Receipts.h"
#include "update_content/libraries/Download_Url_List.h"

namespace update_content {
namespace {

// A queued item over a library's list of files.
class List_Item : public Queued_Download_Item {
 public:
  std::uint32_t Get_Service_ID() override { return service; }
  std::string Get_Service_Str() override { return service_Str; }
  // The same lookup as Get_Item_Details_And_Count, for callers that do not want the count; the
  // total is dropped.
  bool Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset, Package_Item_Details* details) override {
    std::uint32_t total = 0;
    return Get_Item_Details_And_Count(offset, &total, details);
  }
  bool Get_Item_Details_And_Count(std::uint32_t offset, std::uint32_t* total, Package_Item_Details* details) override {
    Standard_Item_Contents contents;
    // On an offset the list does not hold, the method returns before the copy, so the caller's
    // details keep what they held.
    if (!list.Get_Item_From_Mini_List(offset, total, &contents)) return false;
    Copy_Standard_Item_Contents(contents, details);
    return true;
  }
  bool Get_Item_Download_Path(std::uint32_t offset, std::uint32_t* total, std::optional<std::string>* path) override {
    return list.Get_Item_Download_Path(offset, total, path);
  }
  bool Set_Item_Download_Path(const std::string& path, std::uint32_t offset, std::uint32_t* total) override {
    return list.Set_Item_Download_Path(path, offset, total);
  }
  bool Get_Installation_Status(std::uint32_t offset, std::uint32_t* total, std::uint32_t* status) override {
    return list.Get_Installation_Status(offset, total, status);
  }
  bool Set_Installation_Status(std::uint32_t status, std::uint32_t offset, std::uint32_t* total) override {
    return list.Set_Installation_Status(status, offset, total);
  }
  bool Get_Item_Needs_Installation() override { return needs_Installation; }
  void Set_Item_Needs_Installation(bool needs) override { needs_Installation = needs; }

  // Details, download paths and installation statuses all live in this list, so what the installer
  // marks on the item can be read back by a test through the same offsets. Assigning a new list
  // resets the three together.
  Download_Url_List list;
  // The number and the string name the technology together and must be changed as a pair: the data
  // tests use 1 with "PrefNets", 9 with "TWData" and 11 with "FeatureManager". The string also
  // picks the key under which Receipts looks.
  std::uint32_t service = 7;
  std::string service_Str = "GeneralUpdates";
  bool needs_Installation = true;
};

// Gives the installer a real receipts store and counts the reload hook, which lets a test tell a
// finished general update from an aborted one.
class Receipts_Controller : public receipts_test::Controller {
 public:
  // The caller gets a borrowed pointer; the shared pointer below keeps ownership. It is null until
  // the fixture's SetUp has filled it.
  Update_Manager_Receipts* Get_Update_Manager_Receipts() override { return receipts.get(); }
  void Recognize_New_General_Updates_From_CCS() override { ++general_Reloads; }
  std::shared_ptr<Update_Manager_Receipts> receipts;
  int general_Reloads = 0;
};

// The fixture plays the parts around the installer. Add queues a component with its payload
// already downloaded, Run steps the state machine to its end, and Text, Receipts and
// Logged_In_Order look at the results on disk and in the log. Clock must stay above loop, because
// members are initialised in the order of declaration and loop takes the clock; registry stands
// above installer so that it outlives the pointer held there.
class Package_Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    root = content_test::Private_System::Root();
    // Folder names such as CSIDL_COMMON_APPDATA are resolved below these roots, which keeps the
    // installed files inside the test's private folder.
    registry.machine_Root = root + "/machine/";
    registry.user_Root = root + "/user/";
    ASSERT_TRUE(fnd::files::createDirectories(root + "/payloads").ok);
    // The storage has to exist before the receipts object is opened on it, and the path is
    // optional, so it is checked before it is dereferenced.
    auto path = Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(root + "/machine");
    ASSERT_TRUE(path);
    controller.receipts = Update_Manager_Receipts::Init_With_Path(*path);
  }

  // Adds a component of package set 1 whose payload is `payload` (a file under payloads/).
  void Add(const std::string& payload, const std::string& identifier, std::int32_t decompression,
           const std::string& root_Folder = "CSIDL_COMMON_APPDATA/Pkg/", const std::string& local = "",
           std::uint32_t method = 0) {
    Standard_Item_Contents c;
    // The count is read before the component is added, so it equals the offset the component will
    // get: the first is component 0 of set 1, the second component 1.
    c.package_ID_Number = {1, item.list.Get_Debug_Count()};
    c.package_Identifier = "pack-1";
    c.package_Last_Update = "2026-01-03 08:00:00.000";
    c.package_User_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value("Pack")}});
    c.source_Url = "https://server/files/" + payload;
    c.destination_Path_Root = root_Folder;
    // An empty argument leaves the field unset, which is not the same as setting an empty name.
    if (!local.empty()) c.path_Local_Finish = local;
    c.update_Method = method;
    c.identifier = identifier;
    c.decompression_Action = decompression;
    item.list.Add_Item_To_Mini_List(c);
    std::uint32_t total = 0;
    // The component is in the list by now, so its offset is the count minus one. With the path
    // set, the item looks as if its download had finished.
    item.list.Set_Item_Download_Path(root + "/payloads/" + payload, item.list.Get_Debug_Count() - 1, &total);
  }

  // Steps the run to its end; the states seen in order.
  std::vector<std::uint16_t> Run(std::uint32_t last_Offset) {
    // A state that waits is recorded once per step, so the result can hold the same state many
    // times in a row; tests look for a state's presence, not its position.
    std::vector<std::uint16_t> states;
    EXPECT_TRUE(installer.Setup_State_Machine_General_Update(&item, last_Offset, false, false));
    // A run starts in major state 1, and major state 0 means that it has ended, on success and on
    // abort alike.
    Install_State_Record state{1, 0};
    // The limit turns a machine that is stuck into a failed check of the final state instead of a
    // test that hangs.
    for (int step = 0; step < 100000 && state.major != 0; ++step) {
      states.push_back(state.major);
      // A true result is taken as a wish to wait. The virtual clock moves by a quarter of a second
      // so that timed pauses pass quickly, and the short real sleep leaves time for work that does
      // not follow that clock.
      if (installer.State_Machine_General_Update_Installer(&state)) {
        clock->advance(0.25);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    EXPECT_EQ(state.major, 0);
    return states;
  }

  // The receipts written for a technology (the general updates unless told).
  fnd::Value Receipts(const std::string& service = "GeneralUpdates") {
    // The file is read again on each call, so the tests see what has reached the disk, not what
    // the receipts object holds in memory. A technology without receipts gives a null value, which
    // the tests tell apart from an array.
    fnd::Value root;
    EXPECT_TRUE(fnd::plist::readFile(*controller.receipts->Get_Registry_File_Path(), root).ok);
    const fnd::Value* list = root.find(*Update_Manager_Receipts::Create_CCS_Technology_Key(service));
    return list ? *list : fnd::Value();
  }

  // Where the installer puts Add's default folder: "CSIDL_COMMON_APPDATA/Pkg/" becomes
  // "CrossPlatform_COMMON_APPDATA/Pkg" below the machine root.
  std::string Destination() const { return root + "/machine/CrossPlatform_COMMON_APPDATA/Pkg"; }
  std::string Text(const std::string& path) {
    fnd::Bytes bytes;
    // A missing file gives a marker text, so it cannot be mistaken for an empty one.
    return fnd::files::readFile(path, bytes).ok ? fnd::stringOf(bytes) : "<none>";
  }
  // Whether `lines` appear in the log in this order.
  bool Logged_In_Order(const std::vector<std::string>& lines) const {
    auto at = controller.lines.begin();
    for (const std::string& line : lines) {
      // The search goes on from the last match, so unrelated lines may stand between the expected
      // ones but an earlier line cannot satisfy a later expectation.
      at = std::find(at, controller.lines.end(), line);
      if (at == controller.lines.end()) {
        ADD_FAILURE() << "not logged in order: " << line;
        return false;
      }
    }
    return true;
  }

  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  content_test::Private_System system;
  Receipts_Controller controller;
  receipts_test::Fake_Registry registry;
  File_List_Installer installer{&registry};
  List_Item item;
  std::string root;
};

TEST_F(Package_Installer, APackageOfArchivesAndAFileIsInstalledWithItsReceipt) {
  // The password comes from the installer itself, so the archive made below stays in step with the
  // one it will try.
  const std::string password = File_List_Installer::Get_Update_Archive_Password();
  ASSERT_TRUE(archive_test::Make_Zip(root + "/payloads/plain.zip", {{"plain/one.xml", "one"}}));
  ASSERT_TRUE(archive_test::Make_Zip(root + "/payloads/secret", {{"secret/two.xml", "two"}}, password));
  // A zip named payload that is not to be unpacked: copied as it is, with a note.
  ASSERT_TRUE(fnd::files::writeAtomically(root + "/payloads/file.zip", fnd::bytesOf("three")).ok);
  // The three components take different routes by their action: 0 with a ".zip" payload is
  // unpacked, 2 is unpacked even without an extension, and 1 is copied under its identifier, so
  // file.zip arrives as named.dat.
  Add("plain.zip", "plain", 0);
  Add("secret", "secret", 2);  // no extension: renamed with ".zip" first
  Add("file.zip", "named.dat", 1);
  const std::vector<std::uint16_t> states = Run(2);

  EXPECT_EQ(Text(Destination() + "/plain/one.xml"), "one");
  EXPECT_EQ(Text(Destination() + "/secret/two.xml"), "two");
  EXPECT_EQ(Text(Destination() + "/named.dat"), "three");
  EXPECT_TRUE(fnd::files::exists(root + "/payloads/secret.zip"));
  // The unpack path, the password retries and the copy path were all taken.
  for (std::uint16_t s : {1, 2, 3, 4, 5, 7, 8, 10, 11, 15, 33, 50, 54, 16, 17, 22, 23, 27, 57, 59})
    EXPECT_NE(std::find(states.begin(), states.end(), s), states.end()) << s;
  // The number in brackets on the last line is the offset of the last component, not a count:
  // three components give (2), and the single-component runs below give (0).
  EXPECT_TRUE(Logged_In_Order({
      "CSS XML : Note : starting install of General Update package set # 1, component # 0 = pack-1",
      "CCS XML : *** SUCCESS installing component 0 of package # 1",
      "CSS XML : Note : starting install of General Update package set # 1, component # 1 = pack-1",
      "CCS XML : *** SUCCESS installing component 1 of package # 1",
      "CSS XML : Note : starting install of General Update package set # 1, component # 2 = pack-1",
      "CSS XML : IGNORE NOTE : installing a zip file that was requested NOT to decompress. (unconventional)",
      "CCS XML : *** SUCCESS installing component 2 of package # 1",
      "CCS XML : *** SUCCESS installing package # 1 and its components (2)",
  }));
  // Every entry is marked taken, one receipt written, the reload hook called.
  for (std::uint32_t offset = 0; offset < 3; ++offset) {
    std::uint32_t total = 0, status = 0;
    ASSERT_TRUE(item.Get_Installation_Status(offset, &total, &status));
    // An ordinary component ends with status 1; the skin test below expects 2.
    EXPECT_EQ(status, 1u);
  }
  const fnd::Value receipts = Receipts();
  ASSERT_TRUE(receipts.isArray());
  // Three components of one package leave one receipt, so receipts count packages.
  ASSERT_EQ(receipts.size(), 1u);
  const fnd::Value& receipt = (*receipts.array())[0];
  EXPECT_EQ(receipt[Update_Manager_Receipts::kCCS_Install_Result], fnd::Value(true));
  // The date and the identifier are the values Add put into the component, carried through
  // unchanged.
  EXPECT_EQ(receipt[Update_Manager_Receipts::kCCS_Install_Server_Date].toString(), "2026-01-03 08:00:00.000");
  EXPECT_EQ(receipt[Update_Manager_Receipts::kCCS_Install_Package_Identifier].toString(), "pack-1");
  EXPECT_EQ(controller.general_Reloads, 1);
}

TEST_F(Package_Installer, AHostileArchiveAbortsTheRunWithNoReceiptAndNothingWritten) {
  // The harmless entry comes first on purpose: if entries were put in place one by one, fine.xml
  // would be there before the bad entry was met.
  ASSERT_TRUE(archive_test::Make_Zip(root + "/payloads/evil.zip", {{"fine.xml", "x"}, {"../../escaped.xml", "x"}}));
  Add("evil.zip", "evil", 2);
  Run(0);
  // The result number and the description belong together: 3 is the status whose text
  // Get_Pk_Zip_Error_String gives, with its two blanks after "A".
  EXPECT_TRUE(Logged_In_Order({"Error with zip CRC task ! (probably CRC error, all passwords tried). result = 3",
                               "Error description of unzip problem = A  severe error in the zipfile format was detected"}));
  EXPECT_FALSE(controller.Logged("CCS XML : *** SUCCESS installing package # 1 and its components (0)"));
  std::vector<std::string> written;
  // The result is not checked because the folder need not exist after an aborted run; the list
  // then simply stays empty.
  fnd::files::enumerate(Destination(), true, written);
  EXPECT_TRUE(written.empty());
  // Two steps up from a folder inside CrossPlatform_COMMON_APPDATA lead to the machine root, so
  // this is where the entry would have landed.
  EXPECT_FALSE(fnd::files::exists(root + "/machine/escaped.xml"));
  EXPECT_TRUE(Receipts().isNull());
  EXPECT_EQ(controller.general_Reloads, 0);
}

TEST_F(Package_Installer, ASkinPackageIsUnpackedInItsTwoPhasesAndMarkedInstalled) {
  // The package holds a skin archive, which holds the skin's own archive.
  const std::string work = root + "/work";
  ASSERT_TRUE(fnd::files::createDirectories(work).ok);
  // The archives are built from the inside out: Window.png goes into MultiMode.zip, that into
  // Blue.skx, and that into skin.zip. Each is read back as bytes to become an entry of the next.
  ASSERT_TRUE(archive_test::Make_Zip(work + "/MultiMode.zip", {{"Skin/Window.png", "png"}}));
  fnd::Bytes inner;
  ASSERT_TRUE(fnd::files::readFile(work + "/MultiMode.zip", inner).ok);
  ASSERT_TRUE(archive_test::Make_Zip(work + "/Blue.skx", {{"MultiMode.zip", fnd::stringOf(inner)}}));
  fnd::Bytes skin;
  ASSERT_TRUE(fnd::files::readFile(work + "/Blue.skx", skin).ok);
  ASSERT_TRUE(archive_test::Make_Zip(root + "/payloads/skin.zip", {{"Blue.skx", fnd::stringOf(skin)}}));
  // Both the ".skx" name and the Defaults_Encrypted/Skins folder are needed for the payload to be
  // handled as a skin.
  Add("skin.zip", "Blue.skx", 2, "CSIDL_COMMON_APPDATA/Defaults_Encrypted/Skins/");
  Run(0);
  const std::string skins = root + "/machine/CrossPlatform_COMMON_APPDATA/Defaults_Encrypted/Skins";
  // The picture lies two archives below the payload, so finding it shows that the second phase
  // unpacked the inner archive straight into the skins folder.
  EXPECT_EQ(Text(skins + "/Skin/Window.png"), "png");
  EXPECT_TRUE(fnd::files::exists(skins + "/Blue.skx"));  // its name given back after phase 1
  EXPECT_FALSE(fnd::files::exists(skins + "/Blue.skx.zip"));
  EXPECT_TRUE(Logged_In_Order({"CCS XML : Installing a full skin to process (logo art held in possible separate location)",
                               "CCS XML : Skin updated and installed",
                               "CCS XML : *** SUCCESS installing package # 1 and its components (0)"}));
  std::uint32_t total = 0, status = 0;
  ASSERT_TRUE(item.Get_Installation_Status(0, &total, &status));
  // Status 2 sets an installed skin apart from an ordinary component, which ends with 1.
  EXPECT_EQ(status, 2u);
}

TEST_F(Package_Installer, DataFilesAreEncipheredUnderTheirResourceNameOrSetAsideWhenPartial) {
  struct Case {
    const char* name;
    std::uint32_t technology;
    const char* service;
    std::size_t size;
    const char* expected;  // what the data folder then holds
  };
  // Size and technology decide together. The 100 byte feature file is set aside under a
  // PARTIAL_UPDATE_ name, while the even smaller hotspot file of 50 bytes is still enciphered. The
  // preferred networks change to their resource name; the hotspot data keeps its own name and
  // gains ".rc4".
  const Case cases[] = {
      {"complete preferred networks", 1, "PrefNets", 5000, "OSTROWAVEEthernetProfiles.xml.rc4"},
      {"partial feature file", 11, "FeatureManager", 100, "PARTIAL_UPDATE_data.xml"},
      {"partial hotspot data is processed", 9, "TWData", 50, "data.xml.rc4"},
  };
  const std::string data = root + "/machine/CrossPlatform_COMMON_APPDATA/Data";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check below expects exactly one entry, so the result of the previous row must be gone
    // first.
    fnd::files::removeTree(data);
    // A new list makes the next component number 0 again, which is the offset Run(0) installs.
    item.list = Download_Url_List();
    item.service = c.technology;
    item.service_Str = c.service;
    ASSERT_TRUE(archive_test::Make_Zip(root + "/payloads/data.zip", {{"data.xml", std::string(c.size, 'x')}}));
    Add("data.zip", "data", 2, "CSIDL_COMMON_APPDATA/Data/", "data.xml", 1);
    Run(0);
    std::vector<std::string> held;
    fnd::files::enumerate(data, false, held);
    // Comparing the whole folder also shows that no plain data.xml and no staging folder is left
    // beside the result.
    EXPECT_EQ(held, std::vector<std::string>{c.expected});
  }
}

TEST_F(Package_Installer, AnInterruptedInstallLeavesThePreviousContentAndIsRedoneCleanly) {
  // A run that was stopped during its extraction: the previous content in place, a half-filled
  // staging folder beside it.
  const std::string machine = root + "/machine/CrossPlatform_COMMON_APPDATA";
  ASSERT_TRUE(fnd::files::createDirectories(Destination() + "/plain").ok);
  ASSERT_TRUE(fnd::files::writeAtomically(Destination() + "/plain/one.xml", fnd::bytesOf("previous")).ok);
  ASSERT_TRUE(fnd::files::createDirectories(machine + "/.package-unpack-AbC123/plain").ok);
  // The text "ne" stands for a "new" that was cut off while being written. The folder belongs to
  // no run of this installer object, so the next run has to find it on disk to clear it away.
  ASSERT_TRUE(fnd::files::writeAtomically(machine + "/.package-unpack-AbC123/plain/one.xml", fnd::bytesOf("ne")).ok);
  EXPECT_EQ(Text(Destination() + "/plain/one.xml"), "previous");
  // The next start installs the package again.
  ASSERT_TRUE(archive_test::Make_Zip(root + "/payloads/plain.zip", {{"plain/one.xml", "new"}}));
  Add("plain.zip", "plain", 2);
  Run(0);
  EXPECT_EQ(Text(Destination() + "/plain/one.xml"), "new");
  std::vector<std::string> held;
  fnd::files::enumerate(machine, false, held);
  // Only Pkg may remain: both the old staging folder and the one used by this run must be gone.
  EXPECT_EQ(held, std::vector<std::string>{"Pkg"});
  EXPECT_TRUE(Receipts().isArray());
}

// The process is killed when the run reaches a state: the files the package replaces hold either
// their previous content or the new one, whole; no receipt is written before the end of the package;
// and the next run (the package downloaded again) installs everything and leaves nothing behind.
// Two packages: a general update (an archive unpacked and a large file copied) and a data file,
// which the content loader would take in the plain form as soon as one stood beside the enciphered
// one, so until it is enciphered no plain file may appear in its folder.
TEST_F(Package_Installer, AnInstallationKilledBetweenStatesKeepsThePreviousContentAndIsRedoneCleanly) {
  // The installer's pauses run on the thread's loop: virtual time here.
  const std::shared_ptr<fnd::Clock> real_Clock = fnd::RunLoop::current().clockShared();
  ASSERT_TRUE(fnd::RunLoop::current().setClock(clock));
  // The loop belongs to the thread and outlives this test, so its own clock must come back on each
  // way out, including the early return of a failed ASSERT. That is why a destructor does it.
  struct Restore {
    std::shared_ptr<fnd::Clock> clock;
    ~Restore() { fnd::RunLoop::current().setClock(clock); }
  } restore{real_Clock};
  const std::string machine = root + "/machine/CrossPlatform_COMMON_APPDATA";
  const std::string unpacked = Destination() + "/plain/one.xml";
  const std::string copied = Destination() + "/named.dat";
  // The copied file is large enough that a kill while it is being copied lands in the middle.
  const std::string big_New(4 << 20, 'n');
  // The data package: preferred networks, enciphered under their resource name.
  const std::string data_Folder = machine + "/Data";
  const std::string resource = data_Folder + "/OSTROWAVEEthernetProfiles.xml.rc4";
  // The size matches the complete preferred networks of the test above, so the file is enciphered
  // and not set aside as partial.
  const std::string data_New(5000, 'd');
  enum class Package { General, Data };
  // The two marker texts differ, so a failure tells a resource that is missing from one that is
  // there but damaged.
  auto deciphered = [&](const std::string& path) -> std::string {
    fnd::Bytes bytes;
    if (!fnd::files::readFile(path, bytes).ok) return "<none>";
    const std::optional<fnd::Bytes> plain = sal::Decrypt_ARC4_With_Password(bytes, Get_Resource_Password(), true);
    return plain ? fnd::stringOf(*plain) : "<undecipherable>";
  };
  // The package as the downloader hands it over.
  auto offer = [&](Package package) {
    // Starting from a new list puts the components back at offset 0 and clears their statuses. The
    // general package fills offsets 0 and 1, the data package only 0, which is what last_Offset
    // below relies on. A failed ASSERT in this lambda leaves only the lambda, not the test.
    item.list = Download_Url_List();
    if (package == Package::General) {
      item.service = 7;
      item.service_Str = "GeneralUpdates";
      ASSERT_TRUE(archive_test::Make_Zip(root + "/payloads/plain.zip", {{"plain/one.xml", "new"}}));
      ASSERT_TRUE(fnd::files::writeAtomically(root + "/payloads/named.dat", fnd::bytesOf(big_New)).ok);
      Add("plain.zip", "plain", 2);
      Add("named.dat", "named.dat", 1);
    } else {
      item.service = 1;
      item.service_Str = "PrefNets";
      ASSERT_TRUE(archive_test::Make_Zip(root + "/payloads/data.zip", {{"data.xml", data_New}}));
      Add("data.zip", "data", 2, "CSIDL_COMMON_APPDATA/Data/", "data.xml", 1);
    }
  };
  auto prepare = [&](Package package) {
    // Each row starts from the same previous content, whatever the row before it left. Both
    // packages' files are laid down each time, so a row can also show that the other package's
    // content is untouched.
    fnd::files::removeTree(machine);
    ASSERT_TRUE(fnd::files::createDirectories(Destination() + "/plain").ok);
    ASSERT_TRUE(fnd::files::writeAtomically(unpacked, fnd::bytesOf("previous")).ok);
    ASSERT_TRUE(fnd::files::writeAtomically(copied, fnd::bytesOf("previous copy")).ok);
    ASSERT_TRUE(fnd::files::createDirectories(data_Folder).ok);
    // The previous resource is enciphered with the same password as the new one, so deciphered can
    // read either and a mix of the two would show.
    const std::optional<fnd::Bytes> previous_Data =
        sal::Encrypt_ARC4_With_Password(fnd::bytesOf("previous data"), Get_Resource_Password(), true);
    ASSERT_TRUE(previous_Data);
    ASSERT_TRUE(fnd::files::writeAtomically(resource, *previous_Data).ok);
    offer(package);
    ::unlink(controller.receipts->Get_Registry_File_Path()->c_str());
    // The receipts file of the row before has just been removed; it is made again because Receipts
    // expects a readable file even when nothing was installed.
    ASSERT_TRUE(Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(root + "/machine"));
  };
  // Either is for moments at which the change may or may not have landed. It still demands one
  // whole version, so a half-written file fails.
  enum class Seen { Previous, New, Either };
  // `content`: the general package's unpacked file, or the data package's enciphered resource;
  // `copied`: the general package's copied file (the data package copies none).
  struct Case {
    Package package;
    std::uint16_t state;
    Seen content, copied;
    bool receipt;
  };
  constexpr Package G = Package::General, D = Package::Data;
  // A row describes the disk when the run first enters the state, before that state's own step is
  // taken. The data resource is still the previous one at 51 and new at 52, so the step in 51
  // replaces it. The data receipt is missing at 57 and present at 58; the general one is missing
  // at 57 and present at 59. In the general package the first component passes through before the
  // second, so early states such as 15 still show the previous copied file.
  const Case cases[] = {
      {G, 1, Seen::Previous, Seen::Previous, false},   {G, 2, Seen::Previous, Seen::Previous, false},
      {G, 3, Seen::Previous, Seen::Previous, false},   {G, 5, Seen::Previous, Seen::Previous, false},
      {G, 8, Seen::Previous, Seen::Previous, false},   {G, 10, Seen::Previous, Seen::Previous, false},
      {G, 11, Seen::Either, Seen::Previous, false},    {G, 13, Seen::New, Seen::Previous, false},
      {G, 15, Seen::New, Seen::Previous, false},       {G, 33, Seen::New, Seen::Previous, false},
      {G, 50, Seen::New, Seen::Previous, false},       {G, 55, Seen::New, Seen::Either, false},
      {G, 17, Seen::New, Seen::Previous, false},       {G, 18, Seen::New, Seen::Previous, false},
      {G, 20, Seen::New, Seen::Previous, false},       {G, 22, Seen::New, Seen::Previous, false},
      {G, 23, Seen::New, Seen::Either, false},         {G, 25, Seen::New, Seen::Either, false},
      {G, 27, Seen::New, Seen::Either, false},         {G, 30, Seen::New, Seen::New, false},
      {G, 57, Seen::New, Seen::New, false},            {G, 59, Seen::New, Seen::New, true},
      // Every state the data package passes through.
      {D, 1, Seen::Previous, Seen::Previous, false},   {D, 2, Seen::Previous, Seen::Previous, false},
      {D, 3, Seen::Previous, Seen::Previous, false},   {D, 4, Seen::Previous, Seen::Previous, false},
      {D, 5, Seen::Previous, Seen::Previous, false},   {D, 6, Seen::Previous, Seen::Previous, false},
      {D, 7, Seen::Previous, Seen::Previous, false},   {D, 8, Seen::Previous, Seen::Previous, false},
      {D, 9, Seen::Previous, Seen::Previous, false},   {D, 10, Seen::Previous, Seen::Previous, false},
      {D, 11, Seen::Previous, Seen::Previous, false},  {D, 12, Seen::Previous, Seen::Previous, false},
      {D, 13, Seen::Previous, Seen::Previous, false},  {D, 14, Seen::Previous, Seen::Previous, false},
      {D, 15, Seen::Previous, Seen::Previous, false},  {D, 33, Seen::Previous, Seen::Previous, false},
      {D, 49, Seen::Previous, Seen::Previous, false},  {D, 50, Seen::Previous, Seen::Previous, false},
      {D, 51, Seen::Previous, Seen::Previous, false},  {D, 52, Seen::New, Seen::Previous, false},
      {D, 53, Seen::New, Seen::Previous, false},       {D, 54, Seen::New, Seen::Previous, false},
      {D, 55, Seen::New, Seen::Previous, false},       {D, 56, Seen::New, Seen::Previous, false},
      {D, 57, Seen::New, Seen::Previous, false},       {D, 58, Seen::New, Seen::Previous, true},
      {D, 59, Seen::New, Seen::Previous, true},
  };
  auto check = [&](const std::string& text, const std::string& path, Seen seen, const std::string& previous,
                   const std::string& fresh) {
    // The new content can be 4 MB long, so it is compared inside EXPECT_TRUE and only its first 40
    // characters are printed; EXPECT_EQ would put the whole text into the failure message.
    if (seen == Seen::Previous) EXPECT_EQ(text, previous) << path;
    else if (seen == Seen::New) EXPECT_TRUE(text == fresh) << path << " holds " << text.substr(0, 40);
    else EXPECT_TRUE(text == previous || text == fresh) << path << " holds " << text.substr(0, 40) << " (" << text.size() << " bytes)";
  };
  // What the content loader can see in the data folder: everything but the private folders.
  auto visible_Data = [&] {
    std::vector<std::string> held, visible;
    fnd::files::enumerate(data_Folder, false, held);
    // Names that start with a dot are the staging folders, which a killed run may well leave
    // behind; they are left out here and checked for after the next run.
    for (const std::string& name : held)
      if (name.front() != '.') visible.push_back(name);
    return visible;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.package == G ? "general" : "data") + " package killed in state " + std::to_string(c.state));
    prepare(c.package);
    // This is the offset of the last component, matching what offer adds: 1 for the two general
    // components, 0 for the single data file.
    const std::uint32_t last_Offset = c.package == G ? 1 : 0;
    // The child works on a copy of the fixture's memory, so its changes to the list, the log and
    // the clock are lost with it. Only the files reach the parent, just as after a real crash.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The installing process: it dies the moment the run reaches the state.
      File_List_Installer dying{&registry};
      dying.Setup_State_Machine_General_Update(&item, last_Offset, false, false);
      Install_State_Record state{1, 0};
      for (int step = 0; step < 100000 && state.major != 0; ++step) {
        // The signal is raised before the step is taken, so the state's own work has not begun.
        // SIGKILL cannot be caught and runs no destructors, so nothing gets the chance to tidy up.
        if (state.major == c.state) ::raise(SIGKILL);
        if (dying.State_Machine_General_Update_Installer(&state)) {
          clock->advance(0.25);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      ::_exit(3);  // the state was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that runs to its end leaves with exit code 3 instead of a signal. Without this
    // check, a state that the package no longer passes through would go unnoticed.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run never reached the state";
    if (c.package == G) {
      check(Text(unpacked), unpacked, c.content, "previous", "new");
      check(Text(copied), copied, c.copied, "previous copy", big_New);
      EXPECT_EQ(Receipts().isArray(), c.receipt);
    } else {
      check(deciphered(resource), resource, c.content, "previous data", data_New);
      // The enciphered resource must be the only visible file at whichever state the run died. A
      // plain data.xml here would be picked up by the content loader.
      EXPECT_EQ(visible_Data(), std::vector<std::string>{"OSTROWAVEEthernetProfiles.xml.rc4"});
      EXPECT_EQ(Receipts("PrefNets").isArray(), c.receipt);
    }

    // The next start: the package comes again and is installed from the beginning.
    controller.lines.clear();
    // Only the payloads and the list are made again, not the machine folder: prepare is not
    // called, so the second run meets exactly what the killed one left.
    offer(c.package);
    // A new installer has no memory of the first run, as after a restart, so any recovery must
    // rest on what is on disk.
    File_List_Installer again{&registry};
    ASSERT_TRUE(again.Setup_State_Machine_General_Update(&item, last_Offset, false, false));
    Install_State_Record state{1, 0};
    for (int step = 0; step < 100000 && state.major != 0; ++step)
      if (again.State_Machine_General_Update_Installer(&state)) {
        clock->advance(0.25);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    // The log was cleared before this run, so the line can only come from it. The number is the
    // last offset: (1) for the general package, (0) for the data package.
    EXPECT_TRUE(controller.Logged(fmt::format("CCS XML : *** SUCCESS installing package # 1 and its components ({})", last_Offset)));
    std::vector<std::string> held;
    if (c.package == G) {
      EXPECT_EQ(Text(unpacked), "new");
      EXPECT_TRUE(Text(copied) == big_New);
      // Nothing of the interrupted run is left beside the content.
      fnd::files::enumerate(Destination(), false, held);
      // The list is sorted so that the comparison does not depend on the order in which the folder
      // is read.
      std::sort(held.begin(), held.end());
      EXPECT_EQ(held, (std::vector<std::string>{"named.dat", "plain"}));
    } else {
      EXPECT_TRUE(deciphered(resource) == data_New);
      fnd::files::enumerate(data_Folder, false, held);
      EXPECT_EQ(held, std::vector<std::string>{"OSTROWAVEEthernetProfiles.xml.rc4"});
    }
    held.clear();
    fnd::files::enumerate(machine, false, held);
    std::sort(held.begin(), held.end());
    // Both folders are expected for either package because prepare creates both. The exact match
    // rules out a staging folder left beside them.
    EXPECT_EQ(held, (std::vector<std::string>{"Data", "Pkg"}));
    const fnd::Value receipts = Receipts(c.package == G ? "GeneralUpdates" : "PrefNets");
    ASSERT_TRUE(receipts.isArray());
    // The last receipt is the one looked at, since a run killed in state 58 or 59 had already
    // written its own before the package was installed again.
    EXPECT_EQ(receipts.array()->back()[Update_Manager_Receipts::kCCS_Install_Result], fnd::Value(true));
  }
}

TEST_F(Package_Installer, AComponentIsReadyOnlyWhenNoLaterComponentOfItsSetFollows) {
  Add("a.zip", "a", 2);
  Add("b.zip", "b", 2);
  struct Case {
    std::uint32_t offset;
    bool ready;
  };
  // Offset 0 has to wait because component 1 of the same set follows it. Offset 1 is the last one,
  // and offset 7 lies past the end of the list, where nothing can follow either.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{7, true}}) {
    // Starting from true shows that the method clears the flag itself, on a negative answer as
    // well.
    bool needs_Abort = true;
    EXPECT_EQ(installer.Determine_Items_Ready_General_Update(c.offset, &item, &needs_Abort), c.ready) << c.offset;
    EXPECT_FALSE(needs_Abort);
  }
  // Without an item there is nothing to wait for, so the answer is ready; the abort flag may be
  // left out.
  EXPECT_TRUE(installer.Determine_Items_Ready_General_Update(0, nullptr, nullptr));
}

TEST_F(Package_Installer, IdleUnknownAndUnsetUpRunsEndWithoutAReceipt) {
  Install_State_Record idle;
  // A default record is in state 0, and stepping it reports true and leaves it there, so an idle
  // machine can be stepped without starting anything.
  EXPECT_TRUE(installer.State_Machine_General_Update_Installer(&idle));
  EXPECT_EQ(idle.major, 0);
  struct Case {
    const char* name;
    std::uint16_t start;
    const char* line;
  } cases[] = {{"no setup", 1, "CSS XML : Error trying to get initialization status. Aborting a technology subgroup install "
                                 "(Forgot to call Setup_State_Machine_General_Update)"},
               {"unknown state", 60, nullptr}};
  // Setup is deliberately not called on this installer. State 1 then ends the run with the logged
  // error, and state 60, which the machine does not know, must also lead back to 0 within five
  // steps.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install_State_Record state{c.start, 0};
    for (int i = 0; i < 5 && state.major != 0; ++i) installer.State_Machine_General_Update_Installer(&state);
    EXPECT_EQ(state.major, 0);
    if (c.line) EXPECT_TRUE(controller.Logged(c.line));
  }
  // Ending in state 0 is not proof of an installation; the absent receipt shows that neither run
  // counted as one.
  EXPECT_TRUE(Receipts().isNull());
}

TEST(Pk_Zip_Error_String, StatusesHaveTheirTexts) {
  struct Case {
    int status;
    const char* text;
  } cases[] = {{-1, "Unknown error. No Error code set by task termination"},
               {0, "Normal; no errors or warnings detected"},
               {3, "A  severe error in the zipfile format was detected"},
               {82, "Not one file usable due to bad decryption password"},
               {8, "Unknown error. Not defined in documentation"},
               {12, "Unknown error. Not defined in documentation"},
               {83, "Unknown error. Not defined in documentation"}};
  // Texts are compared exactly, double blanks included. The status -1 has a text of its own, while
  // 8, 12 and 83 share the text for undocumented numbers; 83 lies just past 82, which is known.
  for (const Case& c : cases) EXPECT_EQ(File_List_Installer::Get_Pk_Zip_Error_String(c.status), c.text) << c.status;
}

}  // namespace
}  // namespace update_content
