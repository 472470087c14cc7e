// The carrier and network parameter files: the vendor network carriers file, the GPRS and WiMAX
// network parameters and the EONS SIM carriers, as their structural tests accept or refuse them.
#include <gtest/gtest.h>

#include "support/Content_Test_Support.h"
#include "update_content/Update_Manager_Registry.h"

using namespace update_content;

namespace {

// Feeds small XML documents to the registry's reload methods and checks three results: the
// returned verdict, the state of the content slot and the lines in the debug log. The table tests
// hand their rows to Run_Cases, which turns the text into bytes with Data and calls the parser
// through a member pointer. Two tests keep a registry of their own, because they read features
// back after a load or need a second load to meet the tree of the first.
std::optional<fnd::Bytes> Data(const std::string& text) { return fnd::bytesOf(text); }

struct Case {
  const char* what;
  std::string document;
  bool accepted;
  // The expected lastupdate_Str of the slot. It is nullopt for refused rows, and also for accepted
  // EONS rows, whose documents carry no lastupdate attribute.
  std::optional<std::string> key;
  std::vector<std::string> lines;  // debug-log lines that must appear
};

// The slot must be the one the given parser fills; with another one the needs_Release and key
// checks would look at a slot the call never touched.
void Run_Cases(const std::vector<Case>& cases,
         bool (Update_Manager_Registry::*parser)(const std::optional<fnd::Bytes>&, std::optional<fnd::Date>),
         Content_Slot_Id slot) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Controller and registry are built anew for each row, so neither a line logged nor a date
    // stored by an earlier row can satisfy a later one.
    content_test::Recording_Controller controller;
    Update_Manager_Registry registry;
    EXPECT_EQ((registry.*parser)(Data(c.document), std::nullopt), c.accepted);
    // On a fresh registry a refused document leaves nothing to release, so needs_Release must
    // equal the verdict.
    EXPECT_EQ(registry.Get_Content_Slot(slot).needs_Release, c.accepted);
    EXPECT_EQ(registry.Get_Content_Slot(slot).lastupdate_Str, c.key);
    for (const std::string& line : c.lines) EXPECT_TRUE(controller.Logged(line)) << line;
  }
}

// The probe order decides, not the document order: the row with the Tarvel owner group first still
// reports the carrier group. Attribute values match in any letter case. When no group or no root
// fits, the line expected is the one for owner WiFi, while a matching group without a usable date
// fails under its own name. An empty date is refused like a missing one.
TEST(Vendor_Net_Carrier_File, GroupProbesAndTheDate) {
  // The log spells the owner as the probe does: the document below says "tarvel", the line says
  // "Tarvel".
  const std::string tarvel_Success = "Get 'networks' ->'group' id='owner' -> 'Tarvel' =  update date = 2026";
  Run_Cases({
          {"carrier group", "<networks lastupdate=\"2026\"><group type=\"CARRIER\">n</group></networks>", true, "2026",
           {"Get 'networks' ->'group' : 'type' -> 'carrier' =  update date = 2026"}},
          {"carrier group wins over an owner group",
           "<networks lastupdate=\"2026\"><group owner=\"Tarvel\">t</group><group type=\"carrier\">c</group></networks>", true,
           "2026", {"Get 'networks' ->'group' : 'type' -> 'carrier' =  update date = 2026"}},
          {"owner Tarvel", "<networks lastupdate=\"2026\"><group owner=\"tarvel\">t</group></networks>", true, "2026",
           {tarvel_Success}},
          {"owner Q-Lattice", "<networks lastupdate=\"2026\"><group owner=\"Q-Lattice\">q</group></networks>", true, "2026",
           {"Get 'networks' ->'group' id='owner' -> 'Q-Lattice' =  update date = 2026"}},
          {"carrier group with an empty date", "<networks lastupdate=\"\"><group type=\"carrier\">c</group></networks>", false,
           std::nullopt,
           {"Reload_Cached_VendorNetCarrier_File ...", "Get 'networks' ->'group' : 'type' -> 'carrier' =  FAILED at last level"}},
          {"owner group without a date", "<networks><group owner=\"OSTROWAVE\">o</group></networks>", false, std::nullopt,
           {"Get 'networks' ->'group' id='owner' -> 'OSTROWAVE' =  FAILED at last level"}},
          {"no group matches", "<networks lastupdate=\"2026\"><group owner=\"Other\">o</group></networks>", false, std::nullopt,
           {"Get 'networks' ->'group' id='owner' -> 'WiFi' =  FAILED at last level"}},
          {"no root", "<carriers lastupdate=\"2026\"><group type=\"carrier\">c</group></carriers>", false, std::nullopt,
           {"Get 'networks' ->'group' id='owner' -> 'WiFi' =  FAILED at last level"}},
      },
      &Update_Manager_Registry::Reload_VendorNetCarrier_File_From_RAM, Content_Slot_Id::VendorNetCarrier);
}

TEST(Vendor_Net_Carrier_File, Utf16DocumentsAreRead) {
  content_test::Recording_Controller controller;
  Update_Manager_Registry registry;
  // The group text is U+00E9, outside ASCII, so the test needs a real conversion: merely dropping
  // the zero bytes would leave E9 instead of the UTF-8 pair C3 A9.
  const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><networks lastupdate=\"2026\"><group type=\"carrier\">\u00e9</group></networks>";
  // FF FE is the byte order mark of little-endian UTF-16, so the loop must append the low byte of
  // each unit first; U+00E9 becomes E9 00.
  fnd::Bytes bytes = {0xFF, 0xFE};
  for (char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  EXPECT_TRUE(registry.Reload_VendorNetCarrier_File_From_RAM(bytes, std::nullopt));
  EXPECT_EQ(registry.Get_Carrier_Feature("networks ::group"), "\xC3\xA9");
}

// A network with id 1 is preferred even when it stands second, as in the first row; without one
// the plain form takes the network that is there, and its log line names no id. The dial number
// matters for the log alone: when it is missing the document is accepted and the line ends after
// "dialnum = ". A missing date or a missing network is what refuses a document.
TEST(Gprs_Network_Params_File, DefaultNetworkAndDialNumber) {
  Run_Cases({
          {"id form", "<gprs lastupdate=\"d1\"><network id=\"2\"/><network id=\"1\"><dialnum>#777</dialnum></network></gprs>", true,
           "d1", {"Get 'gprs' ->'network' id='owner' -> '1' ; =  update date = d1, dialnum = #777"}},
          {"plain form: no network with id 1", "<gprs lastupdate=\"d2\"><network id=\"7\"><dialnum>*99#</dialnum></network></gprs>",
           true, "d2", {"Get 'gprs' ->'network' =  update date = d2, dialnum = *99#"}},
          {"no dial number", "<gprs lastupdate=\"d3\"><network id=\"1\"><apn>a</apn></network></gprs>", true, "d3",
           {"Get 'gprs' ->'network' id='owner' -> '1' ; =  update date = d3, dialnum = "}},
          {"plain form without a date", "<gprs><network><apn>a</apn></network></gprs>", false, std::nullopt,
           {"Reload_Gprs_Network_Params_File_From_RAM ...", "Get 'gprs' ->'network' -> dialnum =  FAILED at last levels"}},
          {"id form without a date", "<gprs><network id=\"1\"><apn>a</apn></network></gprs>", false, std::nullopt,
           {"Get 'gprs' ->'network' id='owner' -> '1' ; dialnum =  FAILED at last levels"}},
          {"no network", "<gprs lastupdate=\"d\"><operator>o</operator></gprs>", false, std::nullopt,
           {"Get 'gprs' ->'network' id='owner' -> '1' ; dialnum =  FAILED at last levels"}},
      },
      &Update_Manager_Registry::Reload_Gprs_Network_Params_File_From_RAM, Content_Slot_Id::Gprs_Network);
}

// Wraps the given elements in a dated WIMAX profile, so the rows that use it differ in their
// frequency elements alone and share the key "w".
std::string Wimax(const std::string& network) {
  return "<profiles lastupdate=\"w\"><profile type=\"WIMAX\" name=\"Tarvel 4G\"><network>" + network +
         "</network></profile></profiles>";
}

// The logged frequency fits position count / 2, counted from zero: three entries give position 1
// (2506), two give position 1 as well, one gives position 0, and the four entries 1,2,3,4 give
// position 2, which is 3. An empty entry there, as in "1,,3", counts as missing and the 5 MHz list
// is used. The verdict depends on the profile and the date, not on a frequency.
TEST(Wimax_Network_Params_File, CenterFrequencyForTheLogAndRefusals) {
  // Expected both in refused rows and in the accepted row without a frequency, so this line alone
  // does not mean that the document was refused.
  const std::string missing = "Get 'profiles' ->'profile' type='WIMAX' -> 'network' ->  FAILED at last level";
  auto logged = [](const char* frequency) {
    return std::string("Get 'profiles' ->'profile' type='WIMAX' -> 'network' -> update date = w, center frequency = ") + frequency;
  };
  Run_Cases({
          {"three frequencies log the second", Wimax("<centerfrequency>2496,2506,2516</centerfrequency>"), true, "w",
           {logged("2506")}},
          {"two frequencies log the second", Wimax("<centerfrequency>2496,2506</centerfrequency>"), true, "w", {logged("2506")}},
          {"one frequency logs itself", Wimax("<centerfrequency>2496</centerfrequency>"), true, "w", {logged("2496")}},
          {"10 MHz list when the plain one is missing", Wimax("<centerfrequency10MHz>1,2,3,4</centerfrequency10MHz>"), true, "w",
           {logged("3")}},
          {"5 MHz list after an empty middle", Wimax("<centerfrequency>1,,3</centerfrequency><centerfrequency5MHz>5</centerfrequency5MHz>"),
           true, "w", {logged("5")}},
          {"no frequency at all is still accepted", Wimax("<napids>1</napids>"), true, "w",
           {"Reload_Wimax_Network_Params_File_From_RAM ...", missing}},
          {"no WIMAX profile", "<profiles lastupdate=\"w\"><profile type=\"GPRS\">g</profile></profiles>", false, std::nullopt,
           {"Reload_Wimax_Network_Params_File_From_RAM ...", missing}},
          {"no date", "<profiles><profile type=\"WIMAX\">w</profile></profiles>", false, std::nullopt, {missing}},
      },
      &Update_Manager_Registry::Reload_Wimax_Network_Params_File_From_RAM, Content_Slot_Id::Wimax_Network);
}

// One eonsentry is enough for acceptance. The lacupper value decides which line is logged, and no
// date is asked for, so the key stays nullopt even after success.
TEST(Eons_Sim_Carriers_File, EntriesAndTheirUpperLocationCode) {
  const std::string missing = "Get 'eons' ->'eonsentry' -> 'lacupper' ->  FAILED at last level";
  Run_Cases({
          {"entry with lacupper", "<eons><eonsentry><lacupper>4660</lacupper></eonsentry></eons>", true, std::nullopt,
           {"Get 'eons' ->'eonsentry' -> 'lacupper' -> EONS Sim carrier lacupper value = 4660"}},
          {"entry without lacupper is still accepted", "<eons><eonsentry><laclower>1</laclower></eonsentry></eons>", true,
           std::nullopt, {"Reload_EONS_SIM_Carriers_Params_File_From_RAM ...", missing}},
          {"no entry", "<eons><other>1</other></eons>", false, std::nullopt, {missing}},
      },
      &Update_Manager_Registry::Reload_EONS_SIM_Carriers_File_From_RAM, Content_Slot_Id::EONS_SIM_Carriers);
}

TEST(Carrier_Files, ARefusedCopyKeepsThePreviousTree) {
  content_test::Recording_Controller controller;
  Update_Manager_Registry registry;
  // Asserted, since the checks below mean nothing unless a first tree with date 5 is in place.
  ASSERT_TRUE(registry.Reload_Gprs_Network_Params_File_From_RAM(
      Data("<gprs lastupdate=\"old\"><network id=\"1\"><apn>old.apn</apn></network></gprs>"), fnd::Date::fromReference(5)));
  // Well-formed but without lastupdate, so it is refused by the structure test; the next call
  // fails earlier, at the XML itself. Both must leave the slot alone.
  EXPECT_FALSE(registry.Reload_Gprs_Network_Params_File_From_RAM(Data("<gprs><network id=\"1\"><apn>new.apn</apn></network></gprs>"),
                                                                 fnd::Date::fromReference(9)));
  EXPECT_FALSE(registry.Reload_Gprs_Network_Params_File_From_RAM(Data("not xml"), fnd::Date::fromReference(9)));
  EXPECT_EQ(registry.Get_Gprs_Feature("gprs ::network :>id :=1 ::apn"), "old.apn");
  // The refused calls passed 9, so a creation date stored before the verdict would show here as 9.
  EXPECT_EQ(registry.Get_Gprs_Feature_Disk_File_Creation_Date(), fnd::Date::fromReference(5));
  EXPECT_EQ(registry.Get_Content_Slot(Content_Slot_Id::Gprs_Network).lastupdate_Str, "old");
}

}  // namespace
