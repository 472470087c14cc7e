// Update content from a server that is not to be trusted, end to end through the real technology
// libraries (which read the server's answers), the file downloader and the package installer,
// against the simulated configuration server: identifiers and destinations that climb out, are
// absolute or empty, and archives that would unpack far more than any content needs. Each is
// refused: nothing outside the download folder changes, no receipt claims success, and the content
// delivered before stays in use.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app_services/Resource_Path.h"
#include "foundation/PropertyList.h"
#include "update_client/tests/support/Downloader_Test_Support.h"
#include "update_content/Update_Manager_Receipts.h"
#include "update_content/Update_Manager_Registry.h"
#include "update_content/tests/support/Archive_Test_Support.h"

namespace {

using update_content::Update_Manager_Receipts;

// The program's side of an install: the receipts database and the reload hooks.
class Receipts_Controller : public content_test::Recording_Controller {
 public:
  Update_Manager_Receipts* Get_Update_Manager_Receipts() override { return receipts.get(); }
  void Recognize_New_General_Updates_From_CCS() override { ++reloads; }
  void Recognize_New_Updated_Feature_File_From_CCS() override { ++reloads; }
  std::shared_ptr<Update_Manager_Receipts> receipts;
  int reloads = 0;
};

// A feature file with its marker, past the size below which a delivery counts as partial.
std::string Feature_File(const std::string& marker) {
  return "<?xml version=\"1.0\"?><fm><group><feature id=\"Marker\"><setting id=\"Edition\"><value>" + marker +
         "</value></setting></feature></group><!-- " + std::string(7000, 'p') + " --></fm>";
}

fnd::Bytes Zip_Of(const std::vector<archive_test::Zip_Entry>& entries) {
  const std::string path = platform::Paths::root() + "/made.zip";
  EXPECT_TRUE(archive_test::Make_Zip(path, entries));
  fnd::Bytes bytes;
  EXPECT_TRUE(fnd::files::readFile(path, bytes, std::size_t(1) << 30).ok);
  ::unlink(path.c_str());
  return bytes;
}

// Text that packs about 28:1 (a line of 99 letters and one varying byte), as firmware or XML may.
std::string Packable_Text(std::size_t size) {
  std::string text(size, 'A');
  std::uint32_t seed = 12345;
  for (std::size_t at = 99; at < size; at += 100) {
    seed = seed * 1103515245u + 12345u;
    text[at] = char('a' + (seed >> 16) % 26);
  }
  return text;
}

std::string Home() { return std::getenv("HOME"); }

constexpr const char* kVersion = "4.1.2.77";

// The ".." path from the package folder the cases install into up to the test's private folder
// (which holds the machine root and the home), then down to `path` in it.
std::string Climb_To(const std::string& path) {
  const std::string common = Home().substr(0, Home().find_last_of('/'));
  const std::string package_Folder = content_test::Private_System::Shared_Folder() +
                                     "/Series_A/Resources_Optional_Overrides/Version_" + kVersion +
                                     "/CrossPlatform_COMMON_APPDATA/Pkg";
  std::string climb;
  for (char c : package_Folder.substr(common.size())) if (c == '/') climb += "../";
  return climb + path.substr(common.size() + 1);
}

std::string With_Backslashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// A symbolic link planted by another member of the product group: `at` (below the machine-wide
// override root) becomes a link to `to`; a folder standing there is set aside meanwhile.
struct Planted_Link {
  std::string at, to;
};

struct Offer_Shape {
  const char* name;  // the case, and the offer's file name on the server
  const char* service;
  update_client::Update_Technology_Type technology;
  std::function<void(sim::ccs::CCS_Offer&)> shape;
  std::optional<Planted_Link> link = std::nullopt;
  // Refused; else the delivery may go on, the link itself replaced and never followed.
  bool refused = true;
};

// The offers of the cases below; built once for the server's scenario.
std::vector<Offer_Shape> Hostile_Offers() {
  const std::string victim = Home() + "/victim";
  auto copied = [](sim::ccs::CCS_Offer& o) {
    o.payload = fnd::bytesOf("hostile");
    o.compressed = "no";
    o.local_Base = "CSIDL_COMMON_APPDATA/Pkg/";
  };
  auto packed = [](sim::ccs::CCS_Offer& o, std::vector<archive_test::Zip_Entry> entries) {
    o.payload = Zip_Of(entries);
    o.compressed = "yes";
    o.local_Base = "CSIDL_COMMON_APPDATA/Pkg/";
  };
  return {
      {"identifier climbing onto a file", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.id = Climb_To(victim + "/precious.txt"); }},
      {"identifier climbing onto a folder", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.id = Climb_To(victim + "/folder"); }},
      {"identifier climbing with backslashes", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.id = With_Backslashes(Climb_To(victim + "/precious.txt")); }},
      {"identifier climbing into an archive's folder", "GeneralUpdates", 7,
       [=](auto& o) { packed(o, {{"one.txt", "hostile"}}), o.id = Climb_To(victim + "/folder"); }},
      {"absolute identifier", "GeneralUpdates", 7, [=](auto& o) { copied(o), o.id = victim + "/precious.txt"; }},
      {"identifier with an empty part", "GeneralUpdates", 7, [=](auto& o) { copied(o), o.id = "sub//precious.txt"; }},
      {"identifier of a dot", "GeneralUpdates", 7, [=](auto& o) { copied(o), o.id = "./x.txt"; }},
      {"base without a token", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.local_Base = Home() + "/.config/autostart/", o.local = "evil1.desktop"; }},
      {"base without a token, in backslashes", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.local_Base = With_Backslashes(Home() + "/.config/autostart/"), o.local = "evil2.desktop"; }},
      {"empty base and an absolute path", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.local_Base = "", o.local = Home() + "/.config/autostart/evil3.desktop"; }},
      {"no destination at all", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.local_Base = "", o.exe_Path = "bin/tool"; }},
      {"base climbing out of its token", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.local_Base = "CSIDL_COMMON_APPDATA/" + Climb_To(Home() + "/.config/autostart/"),
                      o.local = "evil4.desktop"; }},
      {"feature file for an absolute folder", "FeatureManager", 11,
       [=](auto& o) { packed(o, {{"FeatureManager.xml", Feature_File("hostile")}}), o.local_Base = "",
                      o.local = Home() + "/.config/autostart/FeatureManager.xml"; }},
      {"link at the content folder", "GeneralUpdates", 7,
       [=](auto& o) { packed(o, {{"one.txt", "hostile"}}), o.id = "linked"; },
       Planted_Link{"CrossPlatform_COMMON_APPDATA", victim}},
      {"link at the version folder", "GeneralUpdates", 7,
       [=](auto& o) { packed(o, {{"one.txt", "hostile"}}), o.id = "linked"; }, Planted_Link{"", victim}},
      {"link at the destination folder", "GeneralUpdates", 7,
       [=](auto& o) { packed(o, {{"keep.txt", "hostile"}}), o.local_Base = "CSIDL_COMMON_APPDATA/Linked/"; },
       Planted_Link{"CrossPlatform_COMMON_APPDATA/Linked", victim + "/folder"}},
      {"link at the destination's subfolder", "GeneralUpdates", 7,
       [=](auto& o) { copied(o), o.local_Base = "CSIDL_COMMON_APPDATA/Pkg/Linked/", o.id = "keep.txt"; },
       Planted_Link{"CrossPlatform_COMMON_APPDATA/Pkg/Linked", victim + "/folder"}},
      {"link at a folder the archive unpacks into", "GeneralUpdates", 7,
       [=](auto& o) { packed(o, {{"sub/keep.txt", "hostile"}}), o.id = "sub"; },
       Planted_Link{"CrossPlatform_COMMON_APPDATA/Pkg/sub", victim + "/folder"}, false},
      {"link at the file a copy replaces", "GeneralUpdates", 7, [=](auto& o) { copied(o), o.id = "precious.txt"; },
       Planted_Link{"CrossPlatform_COMMON_APPDATA/Pkg/precious.txt", victim + "/precious.txt"}, false},
      {"bomb by ratio", "GeneralUpdates", 7,
       [=](auto& o) { packed(o, {{"zeros.bin", std::string(std::size_t(8) << 20, '\0')}}), o.id = "bomb"; }},
      {"bomb by entry size", "GeneralUpdates", 7,
       [=](auto& o) { packed(o, {{"image.bin", Packable_Text(std::size_t(128) << 20)}}), o.id = "bomb"; }},
      {"bomb by total size", "GeneralUpdates", 7,
       [=](auto& o) {
         const std::string part = Packable_Text(std::size_t(90) << 20);
         packed(o, {{"a.bin", part}, {"b.bin", part}, {"c.bin", part}});
         o.id = "bomb";
       }},
  };
}

class Untrusted_Update_Content : public update_test::Downloader_Fixture {
 protected:
  Untrusted_Update_Content() : Downloader_Fixture(true) { recorder.version = controller.version = kVersion; }

  sim::ccs::CCS_Server_Scenario Scenario() override {
    sim::ccs::CCS_Server_Scenario scenario;
    auto add = [&](const std::string& service, sim::ccs::CCS_Offer offer) {
      auto at = std::find_if(scenario.services.begin(), scenario.services.end(),
                             [&](const sim::ccs::CCS_Service& s) { return s.id == service; });
      if (at == scenario.services.end()) {
        sim::ccs::CCS_Service made;
        made.id = service;
        made.last_Update = "2026-01-04 09:00:00.000";
        scenario.services.push_back(made);
        at = scenario.services.end() - 1;
      }
      offer.last_Update = "2026-01-03 08:00:00.000";
      at->offers.push_back(std::move(offer));
    };
    // What was delivered before: a general update and a feature file.
    sim::ccs::CCS_Offer previous;
    previous.name = "previous.zip";
    previous.payload = Zip_Of({{"one.txt", "previous"}});
    previous.compressed = "yes";
    previous.local_Base = "CSIDL_COMMON_APPDATA/Pkg/";
    previous.id = "previous";
    add("GeneralUpdates", previous);
    sim::ccs::CCS_Offer features;
    features.name = "FeatureManager.zip";
    features.payload = Zip_Of({{"FeatureManager.xml", Feature_File("previous")}});
    features.compressed = "yes";
    features.local_Base = "CSIDL_COMMON_APPDATA/";
    features.local = "FeatureManager.xml";
    features.method = "full";
    add("FeatureManager", features);
    // A plain feature file (not to be unpacked: it stays plain), and a newer one packed.
    sim::ccs::CCS_Offer plain = features;
    plain.name = "FeatureManager_plain.xml";
    plain.payload = fnd::bytesOf(Feature_File("older plain"));
    plain.compressed = "no";
    add("FeatureManager", plain);
    sim::ccs::CCS_Offer newer = features;
    newer.name = "FeatureManager_new.zip";
    newer.payload = Zip_Of({{"FeatureManager.xml", Feature_File("new")}});
    add("FeatureManager", newer);
    // A skin offered under an archive's name whose bytes are no archive (as a misbuilt package).
    sim::ccs::CCS_Offer skin;
    skin.name = "Skin_Night.zip";
    skin.payload = fnd::Bytes(20480);
    for (std::size_t i = 0; i < skin.payload.size(); ++i) skin.payload[i] = static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
    skin.compressed = "yes";
    skin.local_Base = "Skins";
    skin.description = "Night skin";
    add("GeneralUpdates", skin);
    for (const Offer_Shape& shape : Hostile_Offers()) {
      sim::ccs::CCS_Offer offer;
      offer.name = Offer_Name(shape.name);
      shape.shape(offer);
      add(shape.service, offer);
    }
    return scenario;
  }

  void SetUp() override {
    Downloader_Fixture::SetUp();
    ASSERT_TRUE(overrides.init_With_Version(*recorder.version));
    app::NS_Bundle_Approve::Set_Redirect_Resource_Path(&overrides);
    const auto path = Update_Manager_Receipts::Create_New_Storage_Path_If_Needed(overrides.Get_Resource_Override_Str());
    ASSERT_TRUE(path);
    recorder.receipts = Update_Manager_Receipts::Init_With_Path(*path);
    ASSERT_TRUE(recorder.receipts);
    // The user's own files, which no delivery may reach; the process stands in a folder of its own.
    content_test::Write(Home() + "/victim/precious.txt", "precious");
    content_test::Write(Home() + "/victim/folder/keep.txt", "keep");
    content_test::Write(Home() + "/work/.keep", "");
    ASSERT_TRUE(fnd::files::createDirectories(Home() + "/.config/autostart").ok);
    char* cwd = ::getcwd(nullptr, 0);
    previous_Folder = cwd ? cwd : "/";
    std::free(cwd);
    ASSERT_EQ(::chdir((Home() + "/work").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(::chdir(previous_Folder.c_str()), 0);
    app::NS_Bundle_Approve::Set_Redirect_Resource_Path(nullptr);
    Downloader_Fixture::TearDown();
  }

  static std::string Offer_Name(const std::string& shape) {
    std::string name = shape;
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), ',', '_');
    return name + ".bin";
  }

  // The service's answer read by its technology library, the one file of `offer` queued and the
  // downloader run to its end.
  void Deliver(const std::string& service, update_client::Update_Technology_Type technology, const std::string& offer) {
    const std::string answer = sim::ccs::Service_Answer_Document(server_Scenario, service, Base()).value_or("");
    auto library = update_content::Built_In_Update_Libraries::Make(technology);
    ASSERT_TRUE(library);
    bool success = false;
    const auto parsed = library->Preflight_Download_Request_For_GUI_Validity(app::XML_Scan::tree_With_Data(answer), service,
                                                                             technology, fnd::bytesOf(answer), &success);
    ASSERT_TRUE(parsed && success);
    auto list = std::make_shared<update_content::Download_Url_List>();
    for (const auto& item : parsed->Get_List_Of_Urls())
      if (item->Get_Url_List_Item() == Base() + "/files/" + service + "/" + offer) list->Set_List_Of_Urls({item});
    ASSERT_EQ(list->Get_List_Of_Urls().size(), 1u) << offer;
    ASSERT_TRUE(Queue(service, technology, list));
    Run();
  }

  // The receipts of a service, newest last.
  std::vector<bool> Receipts(const std::string& service) {
    fnd::Value root;
    std::vector<bool> results;
    if (!fnd::plist::readFile(*recorder.receipts->Get_Registry_File_Path(), root).ok) return results;
    const fnd::Value* list = root.find(*Update_Manager_Receipts::Create_CCS_Technology_Key(service));
    if (list && list->isArray())
      for (const fnd::Value& receipt : *list->array())
        results.push_back(receipt[Update_Manager_Receipts::kCCS_Install_Result] == fnd::Value(true));
    return results;
  }

  // Everything below the private root and home: each path with its kind, mode and content; the
  // download folder (where the payloads wait) and the receipts database left out.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> seen;
    for (const std::string& top : {platform::Paths::root(), Home()}) {
      std::vector<std::string> names;
      fnd::files::enumerate(top, true, names);
      for (const std::string& name : names) {
        const std::string path = top + "/" + name;
        if (path.find("/Large_Updates_Temporary") != std::string::npos || path == *recorder.receipts->Get_Registry_File_Path())
          continue;
        fnd::files::FileAttributes a;
        if (!fnd::files::attributes(path, a).ok) continue;
        std::string what = std::to_string(int(a.type)) + ":" + std::to_string(a.permissions);
        fnd::Bytes bytes;
        if (a.type == fnd::files::FileType::Regular && fnd::files::readFile(path, bytes).ok) what += ":" + fnd::stringOf(bytes);
        seen[path] = what;
      }
    }
    return seen;
  }

  std::optional<std::string> Feature_Content_In_Use() {
    std::uint32_t encoding = 0;
    auto data = manager->Get_Update_Manager_Registry()->Load_Encrypted_File_From_Best_Cache(
        update_content::k_SUPPORTED_FILE_UPDATABLE_FEATUREMANAGER, &encoding, nullptr);
    return data ? std::optional<std::string>(fnd::stringOf(*data)) : std::nullopt;
  }

  std::string Machine_Root() const { return overrides.Get_Resource_Override_Str(); }

  Receipts_Controller recorder;
  app::Resource_Path overrides;
  std::string previous_Folder;
};

TEST_F(Untrusted_Update_Content, HostileDeliveriesAreRefusedWithNothingChangedOutsideTheDownloads) {
  // The content delivered before, in use.
  Deliver("GeneralUpdates", 7, "previous.zip");
  Deliver("FeatureManager", 11, "FeatureManager.zip");
  ASSERT_EQ(Receipts("GeneralUpdates"), std::vector<bool>{true});
  ASSERT_EQ(Receipts("FeatureManager"), std::vector<bool>{true});
  ASSERT_EQ(Feature_Content_In_Use(), Feature_File("previous"));
  const std::string previous_General = Machine_Root() + "CrossPlatform_COMMON_APPDATA/Pkg/one.txt";
  ASSERT_TRUE(fnd::files::exists(previous_General));

  for (const Offer_Shape& shape : Hostile_Offers()) {
    SCOPED_TRACE(shape.name);
    std::string link, aside;
    if (shape.link) {
      link = Machine_Root() + shape.link->at;
      while (link.back() == '/') link.pop_back();
      if (fnd::files::exists(link)) ASSERT_EQ(::rename(link.c_str(), (aside = link + ".aside").c_str()), 0);
      ASSERT_EQ(::symlink(shape.link->to.c_str(), link.c_str()), 0);
    }
    const std::map<std::string, std::string> before = Snapshot();
    // Each case starts without receipts, so any success claimed is this case's.
    fnd::files::removeTree(*recorder.receipts->Get_Registry_File_Path());
    const int reloads_Before = recorder.reloads;
    Deliver(shape.service, shape.technology, Offer_Name(shape.name));

    // A delivery that went on may change only the program's own folders.
    const std::map<std::string, std::string> after = Snapshot();
    auto compared = [&](const std::string& path) { return shape.refused || path.rfind(Home() + "/", 0) == 0; };
    for (const auto& [path, what] : after)
      if (compared(path)) EXPECT_TRUE(before.count(path) && before.at(path) == what) << "written: " << path;
    for (const auto& [path, what] : before)
      if (compared(path)) EXPECT_TRUE(after.count(path)) << "removed: " << path;
    if (shape.refused) {
      for (bool good : Receipts(shape.service)) EXPECT_FALSE(good) << "a receipt claims success";
      EXPECT_EQ(recorder.reloads, reloads_Before);
    }
    // (With the content folder set aside for a link, the previous content is not there to read.)
    if (aside.empty()) EXPECT_EQ(Feature_Content_In_Use(), Feature_File("previous"));
    EXPECT_EQ(Read(Home() + "/victim/precious.txt"), "precious");
    EXPECT_EQ(Read(Home() + "/victim/folder/keep.txt"), "keep");
    if (shape.link) {
      struct stat st {};
      if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link.c_str());
      else fnd::files::removeTree(link);
      if (!aside.empty()) ASSERT_EQ(::rename(aside.c_str(), link.c_str()), 0);
    }
  }
}

// A skin whose bytes do not unpack: the installer's failure is the run's, not only the receipt's.
TEST_F(Untrusted_Update_Content, ASkinThatIsNoArchiveFailsWithAFailedReceiptAndTheFailureSummary) {
  Deliver("GeneralUpdates", 7, "Skin_Night.zip");
  EXPECT_EQ(Receipts("GeneralUpdates"), std::vector<bool>{false});
  EXPECT_EQ(recorder.reloads, 0);
  EXPECT_TRUE(recorder.Logged("CCS XML : *** FAILURE in State_Machine_General_Update_Installer (will retry another date)"));
  EXPECT_TRUE(recorder.Logged("*** Error : In Update_Manager:State_Machine_File_Downloader  *** Error : At least one update was "
                              "not able to be downloaded and installed. It may work again later."));
  EXPECT_TRUE(host.Alerted("CCS_Download_Failed_Bad_XML_1"));
  for (const std::string& line : recorder.lines) {
    EXPECT_EQ(line.find("SUCCESS"), std::string::npos) << line;
    EXPECT_EQ(line.find("Done installing"), std::string::npos) << line;
  }
}

TEST_F(Untrusted_Update_Content, ANewFeatureFileIsWhatTheLoaderReadsWhereAnOlderPlainCopyStood) {
  Deliver("FeatureManager", 11, "FeatureManager_plain.xml");
  ASSERT_EQ(Feature_Content_In_Use(), Feature_File("older plain"));
  fnd::files::removeTree(*recorder.receipts->Get_Registry_File_Path());
  Deliver("FeatureManager", 11, "FeatureManager_new.zip");
  EXPECT_EQ(Receipts("FeatureManager"), std::vector<bool>{true});
  EXPECT_EQ(Feature_Content_In_Use(), Feature_File("new"));
  EXPECT_TRUE(fnd::files::exists(Machine_Root() + "CrossPlatform_COMMON_APPDATA/FeatureManager.xml.rc4"));
  EXPECT_FALSE(fnd::files::exists(Machine_Root() + "CrossPlatform_COMMON_APPDATA/FeatureManager.xml"));
}

}  // namespace
