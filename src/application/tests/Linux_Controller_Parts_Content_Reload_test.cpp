// Content delivered to the running program: the program starts (offscreen) on its bundle's content
// files, then the package installer puts a package of each content kind in place and calls the
// controller's reload hook, and the running objects show the new content at once: the feature
// file's values and the device manager's signal floor, the carrier (preferred and broadband
// networks) file, the count of firmware updates waiting, the WiMAX carrier profiles in the profile
// store, the hotspot database rebuilt by the hotspot builder; the WiMAX network layout is read again
// but has no reader, as its log line says. Skin archives reach the skin cache through the package
// installer, and a newer archive whose receipt the installer removed is cached again at the next
// start.

// The registry first: its member names collide with Qt's keywords.
#include "update_content/Update_Manager_Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "application/Linux_Controller_Parts.h"
#include "application/TarvelCMAppDelegate.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "settings_and_logs/Encryption_Services.h"
#include "skin/Custom_Skin_Unzipper.h"
#include "update_content/File_List_Installer.h"
#include "update_content/Resource_Password.h"
#include "update_content/libraries/Download_Url_List.h"
#include "update_content/tests/support/Archive_Test_Support.h"

namespace {

using application::Linux_Controller_Parts;
using application::TarvelCMAppDelegate;

// Maps an unset variable to an empty string, since building a std::string from a null pointer is
// undefined. The result is a copy, so it stays valid when a later setenv replaces the variable.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Qt keeps referring to argc and argv for as long as the application object lives, so both are
// static. The object is made on the first call, shared by all tests of the process and
// deliberately never deleted.
QApplication& Qt_App() {
  static int argc = 1;
  static char name[] = "content_reload_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class Program_Parts : public Linux_Controller_Parts {
 public:
  using Linux_Controller_Parts::Linux_Controller_Parts;
  // The tests of this area run side by side; the single-instance check is not about them.
  bool Is_Already_Running() override { return false; }
};

// Keeps each message before handing it on to the real logging, so a test can assert on what the
// program reported. The module name is passed on but not kept.
class Logging_Controller : public TarvelCMAppDelegate {
 public:
  using TarvelCMAppDelegate::TarvelCMAppDelegate;
  // Grows until a test clears it. A line left by an earlier step would satisfy a later Logged
  // call, so clear it before repeating an action that logs the same text.
  std::vector<std::string> lines;
  void Log_Error(const std::string& message, const std::string& module) override {
    lines.push_back(message);
    TarvelCMAppDelegate::Log_Error(message, module);
  }
  // Compares whole messages: a prefix or a fragment of a line does not match.
  bool Logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// A download item over one package set, as an update library's list holds it.
class Package_Item : public update_content::Queued_Download_Item {
 public:
  std::uint32_t Get_Service_ID() override { return service; }
  std::string Get_Service_Str() override { return service_Str; }
  // Same lookup as Get_Item_Details_And_Count, with the list's count dropped.
  bool Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset, update_content::Package_Item_Details* details) override {
    std::uint32_t total = 0;
    return Get_Item_Details_And_Count(offset, &total, details);
  }
  bool Get_Item_Details_And_Count(std::uint32_t offset, std::uint32_t* total,
                                  update_content::Package_Item_Details* details) override {
    // The list stores Standard_Item_Contents while the caller wants Package_Item_Details, hence
    // the copy. When the list has no item at the offset, the details stay as the caller passed
    // them.
    update_content::Standard_Item_Contents contents;
    if (!list.Get_Item_From_Mini_List(offset, total, &contents)) return false;
    update_content::Copy_Standard_Item_Contents(contents, details);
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
  // Fixed at true, and the setter below ignores its argument, so nothing done during an
  // installation can change the answer.
  bool Get_Item_Needs_Installation() override { return true; }
  void Set_Item_Needs_Installation(bool) override {}

  // Deliver puts one item in here, so the offset it uses throughout is 0.
  update_content::Download_Url_List list;
  std::uint32_t service = 0;
  std::string service_Str;
};

// Each test runs the program in a root and a home of its own.
struct Private_Root_And_Home {
  // Runs while the fixture is being built, which is inside a running test; outside one,
  // current_test_info() returns null and there would be no name to use.
  Private_Root_And_Home() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Both variables are read before they are replaced below, and nothing restores them. A second
    // test in the same process therefore nests its folders: base/A for the first, base/A/B for the
    // next.
    const std::string root = Env("AIRDECK_ROOT") + "/" + name;
    const std::string home = Env("HOME") + "/" + name;
    // Content an earlier run delivered must not be there at the start.
    std::filesystem::remove_all(root);
    std::filesystem::remove_all(home);
    ::setenv("AIRDECK_ROOT", root.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    // The explicit chmod is needed because create_directories is subject to the umask. Mode 02775
    // gives the group write access and sets the set-group-ID bit, so files created inside take the
    // folder's group.
    for (const char* shared : {"var/lib/airdeck", "var/cache/airdeck", "etc/airdeck", "var/log/airdeck", "run"}) {
      std::filesystem::create_directories(root + "/" + shared);
      ::chmod((root + "/" + shared).c_str(), 02775);
    }
    std::filesystem::create_directories(home);
  }
};

class LinuxPartsContentReload : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object exists: Qt wants its application object ahead of
  // any widget, and the bundle path must be set before a controller starts and reads the bundle's
  // content.
  static void SetUpTestSuite() {
    Qt_App();
    fnd::Bundle::setMainBundlePath(Env("AIRDECK_BUNDLE_DIR"));
  }
  // Follows the start-up order of the program: parts and controller are linked first, then the
  // nib, will-finish and did-finish calls. A fatal assertion here makes googletest skip the test
  // body, though TearDown still runs.
  void SetUp() override {
    parts.Set_Controller(&controller);
    controller.Register_As_Controller();
    controller.awakeFromNib();
    controller.applicationWillFinishLaunching();
    controller.applicationDidFinishLaunching();
    ASSERT_FALSE(controller.Get_Startup_Abandoned());
    // The helpers below dereference the registry without a check, so they rely on this assertion.
    ASSERT_NE(Registry(), nullptr);
    ASSERT_NE(parts.Get_Update_Manager_Receipts(), nullptr);
    // The variable already names this test's own root here, because the fixture's first member
    // replaced it. The payloads are thus wiped with that root on the next run.
    payloads = Env("AIRDECK_ROOT") + "/payloads";
    std::filesystem::create_directories(payloads);
  }
  // The parts are released while the controller is still alive, and then the link to it is cut.
  // The controller is declared after the parts and so is destroyed before them; without this the
  // parts would be left pointing at a destroyed object.
  void TearDown() override {
    parts.Release_All();
    parts.Set_Controller(nullptr);
  }

  update_content::Update_Manager_Registry* Registry() { return parts.Get_Update_Manager_Registry(); }
  // The machine-wide resource override area, where delivered content goes.
  std::string Override_Root() {
    // A missing path becomes an empty string, and trailing slashes are stripped so that callers
    // can append "/name" without doubling the separator: "/a/b//" becomes "/a/b".
    std::string root = Registry()->Get_Best_External_User_Storage_File_Path(38, true).value_or("");
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
  }

  // A package of one zip with `name` holding `content`, installed by the package installer for
  // `technology` into the content folder (`folder` below it), stepped to its end.
  void Deliver(std::uint32_t technology, const std::string& service, const std::string& folder, const std::string& name,
               const std::string& content, std::uint32_t method = 1) {
    // A fatal assertion in this helper returns from the helper only. The calling test goes on, so
    // one failed delivery can be followed by further failures in the checks that depend on it.
    Package_Item item;
    item.service = technology;
    item.service_Str = service;
    const std::string payload = payloads + "/" + service + ".zip";
    ASSERT_TRUE(archive_test::Make_Zip(payload, {{name, content}}));
    update_content::Standard_Item_Contents c;
    c.package_ID_Number = {1, 0};
    c.package_Identifier = service + "-2";
    c.package_Last_Update = "2026-12-10 08:00:00.000";
    c.package_User_Description = fnd::Value::dictionaryOf({{"short_Description_01", fnd::Value(service)}});
    c.source_Url = "https://ccs.example/files/" + service + ".zip";
    // The folder is either empty or ends in a slash. With "hotspots/" and "hotspots.xml" the file
    // ends up at CrossPlatform_COMMON_APPDATA/hotspots/hotspots.xml.rc4 below the override root,
    // the form in which the tests look for it.
    c.destination_Path_Root = "CSIDL_COMMON_APPDATA/" + folder;
    c.path_Local_Finish = name;
    // The tests here all leave this at the default of 1.
    c.update_Method = method;
    c.identifier = name;
    c.decompression_Action = 2;
    item.list.Add_Item_To_Mini_List(c);
    std::uint32_t total = 0;
    // Points the item at offset 0 to the zip made above, so the installer starts from a package
    // that is already on disk.
    item.list.Set_Item_Download_Path(payload, 0, &total);

    update_content::File_List_Installer installer(Registry());
    ASSERT_TRUE(installer.Setup_State_Machine_General_Update(&item, 0, false, false));
    // The installer keeps its progress in this record; a major state of 0 means it has finished.
    update_content::Install_State_Record state{1, 0};
    // The bound turns an installer that never finishes into a failed assertion below instead of a
    // hang. Up to 100000 steps may be taken, which is at most 25000 seconds on the manual clock.
    for (int step = 0; step < 100000 && state.major != 0; ++step)
      if (installer.State_Machine_General_Update_Installer(&state)) {
        // Two kinds of time have to pass: the manual clock moves only when advanced, while work
        // done outside this thread needs the real millisecond of sleep.
        clock->advance(0.25);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    ASSERT_EQ(state.major, 0);
    // Reaching the final state does not by itself show success, so the log line is required too.
    // Its text is the same for each delivery, which is why a test with several deliveries clears
    // the kept lines in between.
    ASSERT_TRUE(controller.Logged("CCS XML : *** SUCCESS installing package # 1 and its components (0)"));
  }

  // A WWAN/WiMax feature file with this floor and marker (padded past the partial-dataset size).
  static std::string Feature_File(const std::string& min_Rssi, const std::string& marker) {
    // The floor and marker are inserted without escaping, so they must not contain markup
    // characters. The padding sits in an XML comment and adds size without adding any values.
    return "<?xml version=\"1.0\"?><fm><group>"
           "<feature id=\"HelpAbout\"><setting id=\"SupportPhoneNumber\"><value>1-800-555-0142</value></setting></feature>"
           "<feature id=\"WiMax\"><setting id=\"WiMaxAdapterName\"><value>Ostro Adapter</value></setting>"
           "<setting id=\"DualMode.Cdma.MinRssi\"><value>" +
           min_Rssi + "</value></setting></feature><feature id=\"Marker\"><setting id=\"Edition\"><value>" + marker +
           "</value></setting></feature></group><!-- " + std::string(7000, 'p') + " --></fm>";
  }

  // Must stay the first member. Members are built in declaration order, so the environment already
  // points at the private folders when the parts and the controller are constructed.
  Private_Root_And_Home private_Root_And_Home;
  // Time stands still unless a test advances it, which keeps timers from firing by chance during a
  // slow run.
  std::shared_ptr<fnd::ManualClock> clock = fnd::ManualClock::make();
  fnd::RunLoop loop{clock};
  Program_Parts parts{loop};
  Logging_Controller controller{parts, loop};
  std::string payloads;
};

TEST_F(LinuxPartsContentReload, EachDeliveredContentKindIsInUseAtOnce) {
  // A query walks down the elements with "::", and ":>id :=Marker" keeps the one whose id
  // attribute is Marker. On the text from Feature_File this goes fm, group, feature Marker,
  // setting Edition and ends at its value, such as "delivered".
  const std::string marker = "fm ::group ::feature :>id :=Marker ::setting :>id :=Edition ::value";
  const std::string floor = "fm ::group ::feature :>id :=WiMax ::setting :>id :=DualMode.Cdma.MinRssi ::value";
  // What the bundle's files gave the running program.
  ASSERT_EQ(controller.Get_Feature(floor), "-105");
  // The bundle's file has no marker, so finding one later proves that the value came from the
  // delivered file.
  ASSERT_EQ(controller.Get_Feature(marker), std::nullopt);
  ASSERT_TRUE(devices::NQLDeviceManager::sharedExists());
  EXPECT_EQ(devices::NQLDeviceManager::sharedDeviceManager().minSignalStrength(), -105);
  // Fetches the slot anew on each call, so it shows the date after a reload and not one remembered
  // from the start.
  auto carrier_Date = [this] {
    return Registry()->Get_Content_Slot(update_content::Content_Slot_Id::VendorNetCarrier).lastupdate_Str;
  };
  ASSERT_EQ(carrier_Date(), "2026-12-01 00:00:00.000");
  // Reads the stored profiles on each call, so a change to the store is seen without keeping a
  // profile object.
  auto has_Profile = [](const std::string& name) {
    for (const fnd::Value& p : pgs::NQLProfileManager::Read_Profiles())
      if (p["Veldra Profile Name"].toString() == name) return true;
    return false;
  };
  // The returned object is not used; the call is made for its effect, ahead of the first look at
  // the store.
  pgs::NQLProfileManager::sharedProfileManager();
  ASSERT_TRUE(has_Profile("Ostro 4G"));

  // Delivery and check are separate so that the loop can run them in turn under one trace name.
  // The lambdas capture locals by reference and must not outlive this test.
  struct Case {
    const char* name;
    std::function<void()> deliver;
    std::function<void()> check;
  };
  // The cases share one running program, so each starts from what the earlier ones left. The two
  // carrier cases fill the same slot, whose date moves from 2026-12-01 to 2026-12-10 and then
  // 2026-12-11; equal dates could not show the second reload.
  const Case cases[] = {
      {"feature file: its values and the device manager's signal floor",
       [&] { Deliver(11, "FeatureManager", "", "FeatureManager.xml", Feature_File("-93", "delivered")); },
       [&] {
         EXPECT_EQ(controller.Get_Feature(marker), "delivered");
         EXPECT_EQ(controller.Get_Feature(floor), "-93");
         // The feature query returns the text "-93", the device manager its own number. Checking
         // both shows that the new floor went beyond the feature file to the object that uses it.
         EXPECT_EQ(devices::NQLDeviceManager::sharedDeviceManager().minSignalStrength(), -93);
       }},
      {"preferred networks: the carrier file",
       [&] {
         Deliver(1, "PrefNets", "", "networks.xml",
                 "<?xml version=\"1.0\"?><networks lastupdate=\"2026-12-10 08:00:00.000\"><group type=\"carrier\" "
                 "owner=\"OSTROWAVE\"><network name=\"Ostro 5G\" type=\"WIMAX\"><napids>000005</napids></network></group>"
                 "</networks>");
       },
       [&] {
         EXPECT_EQ(carrier_Date(), "2026-12-10 08:00:00.000");
         EXPECT_EQ(controller.Get_Carrier_Feature("networks ::group ::network :>name :=Ostro 5G ::napids"), "000005");
       }},
      {"broadband networks: the carrier file again",
       [&] {
         // Neither the technology number nor the file name matches the previous case, yet the same
         // carrier slot must take the new content.
         Deliver(5, "BroadbandNets", "", "OSTROWAVEEthernetProfiles.xml",
                 "<?xml version=\"1.0\"?><networks lastupdate=\"2026-12-11 08:00:00.000\"><group type=\"carrier\" "
                 "owner=\"OSTROWAVE\"><network name=\"Ostro 6G\" type=\"WIMAX\"><napids>000006</napids></network></group>"
                 "</networks>");
       },
       [&] {
         EXPECT_EQ(carrier_Date(), "2026-12-11 08:00:00.000");
         EXPECT_EQ(controller.Get_Carrier_Feature("networks ::group ::network :>name :=Ostro 6G ::napids"), "000006");
       }},
      {"firmware: one more firmware update waiting",
       [&] {
         // The count has to be zero first, or the 1 expected afterwards could come from an older
         // update. If this fails, the lambda returns and nothing is delivered.
         ASSERT_EQ(controller.Get_Number_Of_Firmware_Updates_Dormant_Cached(), 0u);
         Deliver(13, "Firmware", "Firmware/", "AC595_Updater/run", "#!/bin/sh\n");
       },
       [&] { EXPECT_EQ(controller.Get_Number_Of_Firmware_Updates_Dormant_Cached(), 1u); }},
      {"WiMAX profiles: the profile store's carrier profiles",
       [&] {
         Deliver(20, "WimaxProfiles", "", "carrier.xml",
                 "<?xml version=\"1.0\"?><profiles lastupdate=\"2026-12-10 08:00:00.000\"><profile name=\"Ostro 5G\" "
                 "id=\"OSTRO-5G-1\" label=\"Ostro 5G\" type=\"WIMAX\"><network CarrierProfileId=\"OSTRO-5G-1\">"
                 "<napids>000005</napids><identity><realm>ostrowave.example</realm></identity></network></profile>"
                 "</profiles>");
       },
       [&] {
         EXPECT_TRUE(has_Profile("Ostro 5G"));
         // The delivered carrier profiles replace the earlier ones: the profile that came with the
         // bundle must be gone, not merely joined by the new one.
         EXPECT_FALSE(has_Profile("Ostro 4G"));
         EXPECT_EQ(controller.Get_Wimax_Feature("profiles ::profile :>id :=OSTRO-5G-1 ::network ::napids"), "000005");
       }},
      {"WiMAX locations: read again, nothing reads the layout",
       [&] { Deliver(4, "WimaxLocations", "", "NetworkLayout.xml", "<?xml version=\"1.0\"?><layout/>"); },
       [&] {
         // With no reader to query, the evidence is the file in its place, stored with the .rc4
         // suffix, and the log line of the attempted reload. The "could not be RE-loaded" text is
         // the expected result here.
         EXPECT_TRUE(fnd::files::exists(Override_Root() + "/CrossPlatform_COMMON_APPDATA/NetworkLayout.xml.rc4"));
         EXPECT_TRUE(controller.Logged("k_SUPPORTED_FILE_RAW_WIMAX_LOCATIONS_UPDATE_XML Storage item could not be RE-loaded."));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the success line of the previous delivery would satisfy the check at the end
    // of the next one.
    controller.lines.clear();
    c.deliver();
    c.check();
  }
}

TEST_F(LinuxPartsContentReload, NewHotspotDataIsBuiltIntoTheHotspotDatabase) {
  // The hotspot builder of the resources: it writes its input to its output.
  const std::string builder = Override_Root() + "/Tidewell Database Builder.app";
  // The builder has to be in place before the delivery, because the delivery is what leads to its
  // launch.
  std::filesystem::create_directories(builder + "/Contents/MacOS");
  // CFBundleExecutable names the file to run, so this entry leads to Contents/MacOS/builder, which
  // is written next.
  ASSERT_TRUE(fnd::plist::writeFile(builder + "/Contents/Info.plist",
                                    fnd::Value(fnd::Value::Dictionary{{"CFBundleExecutable", fnd::Value("builder")}}))
                  .ok);
  {
    // The inner scope closes the stream, so the script is complete on disk before it is run; Linux
    // can refuse to execute a file that is still open for writing.
    std::ofstream script(builder + "/Contents/MacOS/builder");
    // The first argument is the input and the second the output. With exec, cp takes the place of
    // the shell and its exit status becomes the builder's.
    script << "#!/bin/sh\nexec cp \"$1\" \"$2\"\n";
  }
  ::chmod((builder + "/Contents/MacOS/builder").c_str(), 0755);

  const std::string hotspots = "<?xml version=\"1.0\"?><hotspots><hotspot name=\"Harbour Cafe\"/></hotspots>";
  Deliver(9, "TWData", "hotspots/", "hotspots.xml", hotspots);
  const std::string delivered = Override_Root() + "/CrossPlatform_COMMON_APPDATA/hotspots/hotspots.xml.rc4";
  ASSERT_TRUE(fnd::files::exists(delivered));
  // The monitored launch runs the builder at its next steps.
  const std::string database =
      controller.Get_Best_External_User_Storage_Directory(42, true).value_or("") + "/Q-Lattice Tidewell Data.xml";
  // Waits up to 500 times 10 ms, about 5 seconds of real time, since the builder is a real process
  // that the manual clock cannot hurry. Running out of tries is not itself a failure; the database
  // checks below decide.
  for (int i = 0; i < 500 && !controller.Logged("New updated Hotspots imported with no errors. It should relaunch Location "
                                                "Browser now if visible (add soon)");
       ++i) {
    parts.Advance_Monitored_Launches();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  fnd::Bytes built, landed;
  ASSERT_TRUE(fnd::files::readFile(database, built).ok) << database;
  ASSERT_TRUE(fnd::files::readFile(delivered, landed).ok);
  // The builder only copies, so equal bytes show that it was given the delivered file, still
  // encrypted, and that its output went to the database path.
  EXPECT_EQ(built, landed);
  auto plain = sal::Decrypt_ARC4_With_Password(built, update_content::Get_Resource_Password(), true);
  // Decryption may yield nothing, so this comes before the result is dereferenced.
  ASSERT_TRUE(plain);
  EXPECT_EQ(fnd::stringOf(*plain), hotspots);
  // The flag must not be left set once the import is over.
  EXPECT_FALSE(controller.Get_Tidewell_Temporarily_Quit());
}

// A skin archive as the update server packs skins: the archive holds the skin's own archive, which
// holds the skin's package of files.
void Make_Skin_Archive(const std::string& path, const std::string& config) {
  // The finished file nests three zips: the archive holds Blue_Skin.skx, that holds MultiMode.zip,
  // and that holds MultiMode/config.xml. They are built from the inside out in a scratch folder
  // beside the target. The function returns void because the fatal assertions require it.
  const std::string work = path + ".work";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(archive_test::Make_Zip(work + "/MultiMode.zip", {{"MultiMode/config.xml", config}}));
  fnd::Bytes package, skin;
  // Zip data contains zero bytes; the byte buffer and the std::string made from it both carry
  // their length, so nothing is cut off when one archive is put inside the next.
  ASSERT_TRUE(fnd::files::readFile(work + "/MultiMode.zip", package).ok);
  ASSERT_TRUE(archive_test::Make_Zip(work + "/Blue_Skin.skx", {{"MultiMode.zip", fnd::stringOf(package)}}));
  ASSERT_TRUE(fnd::files::readFile(work + "/Blue_Skin.skx", skin).ok);
  ASSERT_TRUE(archive_test::Make_Zip(path, {{"Blue_Skin.skx", fnd::stringOf(skin)}}));
  // The scratch folder lies in the folder that the unzipper is given, so it is removed before any
  // listing takes place.
  std::filesystem::remove_all(work);
}

TEST_F(LinuxPartsContentReload, SkinArchivesReachTheSkinCacheThroughThePackageInstaller) {
  const std::string archives = Env("AIRDECK_ROOT") + "/archives/";
  std::filesystem::create_directories(archives);
  Make_Skin_Archive(archives + "Blue.skx", "<skin>first</skin>");
  { std::ofstream(archives + "Blue.txt") << "Blue"; }
  skin::Custom_Skin_Unzipper unzipper(archives, Override_Root());
  // Connects the unzipper to the installer of the running parts, so the skin's files take the
  // program's own installation path and its log lines reach the controller.
  unzipper.Set_Item_Installer([this](const skin::Skin_Install_Item& item) { return parts.Install_File_Placement_Item(item); });
  const std::string cache = Override_Root() + "/Defaults_Encrypted/Skins/Blue/";
  // Stands for one program start: exactly one archive is waiting, caching succeeds, and afterwards
  // none is waiting. An absent list is turned into an empty one, so it fails the comparison
  // instead of raising an exception.
  auto start = [&] {
    std::vector<std::string> names = unzipper.Get_List_Of_Unzippable_Skins().value_or(std::vector<std::string>());
    EXPECT_EQ(names, std::vector<std::string>{"Blue.skx"});
    EXPECT_TRUE(unzipper.Unzip_And_Cache_All_Remaining_Skins(&names));
    EXPECT_EQ(unzipper.Get_List_Of_Unzippable_Skins(), std::nullopt);
  };
  start();
  fnd::Bytes text;
  ASSERT_TRUE(fnd::files::readFile(cache + "MultiMode/config.xml", text).ok);
  EXPECT_EQ(fnd::stringOf(text), "<skin>first</skin>");
  EXPECT_TRUE(controller.Logged("CCS XML : Skin updated and installed"));
  // A newer archive arrives; the installer removes the receipt it is told of.
  Make_Skin_Archive(archives + "Blue.skx", "<skin>second</skin>");
  // Putting a newer archive in place is not enough for this test's second start; the receipt of
  // the cached skin has to go as well, and the unzipper says where it is.
  std::optional<std::string> receipt = unzipper.Get_Receipt_For_Skin_For_Skin_Recache(archives + "Blue.skx");
  // Comparing with a plain string also fails for an empty optional, so the path can be
  // dereferenced in the next step.
  ASSERT_EQ(receipt, cache + "skin_Installed.plist");
  ASSERT_EQ(::unlink(receipt->c_str()), 0);
  start();
  ASSERT_TRUE(fnd::files::readFile(cache + "MultiMode/config.xml", text).ok);
  // The same cache path now holds the second text, so the repeated start overwrote the cached file
  // and did not keep the first.
  EXPECT_EQ(fnd::stringOf(text), "<skin>second</skin>");
}

TEST_F(LinuxPartsContentReload, AnArchiveThatIsNoSkinPackageStaysUncached) {
  const std::string archives = Env("AIRDECK_ROOT") + "/archives/";
  std::filesystem::create_directories(archives);
  // The config file sits directly in the outer zip, without the two inner archives that
  // Make_Skin_Archive creates, so there is no skin package to find.
  ASSERT_TRUE(archive_test::Make_Zip(archives + "Flat.skx", {{"MultiMode/config.xml", "<skin/>"}}));
  { std::ofstream(archives + "Flat.txt") << "Flat"; }
  skin::Custom_Skin_Unzipper unzipper(archives, Override_Root());
  unzipper.Set_Item_Installer([this](const skin::Skin_Install_Item& item) { return parts.Install_File_Placement_Item(item); });
  // The name is given by hand, so the test covers the caching step alone and does not depend on
  // the listing.
  std::vector<std::string> names{"Flat.skx"};
  EXPECT_FALSE(unzipper.Unzip_And_Cache_All_Remaining_Skins(&names));
  // The list is passed by pointer and can be changed by the call; a name that could not be cached
  // has to remain in it.
  EXPECT_EQ(names, std::vector<std::string>{"Flat.skx"});
  // The receipt marks a skin as cached, so a failed attempt must not leave one behind.
  EXPECT_FALSE(fnd::files::exists(Override_Root() + "/Defaults_Encrypted/Skins/Flat/skin_Installed.plist"));
}

}  // namespace
