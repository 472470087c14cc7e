// Update_Manager_Registry: the carrier and network parameter files (vendor network carriers, GPRS
// and WiMAX network parameters, EONS SIM carriers).
#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"
#include "update_content/Registry_Xml_Helpers.h"
#include "update_content/Update_Manager_Registry.h"

namespace update_content {
namespace {

using detail::Attribute_Of;
using detail::Below;
using detail::Child_With;
using detail::kBanner;
using detail::Present;
using detail::Text_Of;
using Outcome = Update_Manager_Registry::Test_Outcome;

// Ends the console lines of the refused and incomplete cases below; the debug log line of the same
// case carries its own "FAILED at last level" text, so a problem shows up in two places with
// different wording.
constexpr const char* kIncompatible = "FAILED to parse from xml : WARNING : Incompatible resource technology!";

// Accepts the document when "networks" has a "lastupdate" attribute and at least one recognised
// "group" child. The outcome carries copied strings and no nodes, because the frame parses an
// accepted document a second time for the slot and this tree is not the one that is kept.
Outcome Test_Vendor_Net_Carrier_File(const app::XML_Scan::Ref& tree) {
  Outcome outcome;
  auto root = Below(tree, "networks");
  // The group that matched only chooses the wording of the lines.
  std::string prefix = "Get 'networks' ->'group' id='owner' -> 'WiFi' = ";
  bool matched = false;
  std::optional<std::string> lastupdate;
  if (Present(root)) {
    lastupdate = Attribute_Of(root, "lastupdate");
    if (Present(root->childNamed_withAttribute("group", "type", "carrier"))) {
      prefix = "Get 'networks' ->'group' : 'type' -> 'carrier' = ";
      matched = true;
    } else {
      // Reached only without a group of type "carrier". The order decides which owner is logged,
      // and the first hit ends the search: a file with groups owned by "WiFi" and "Tarvel" is
      // reported as 'Tarvel'. A new owner must be added here, or files holding only its groups are
      // refused.
      for (const char* owner : {"Tarvel", "WiFi", "OSTROWAVE", "Q-Lattice"}) {
        if (Present(root->childNamed_withAttribute("group", "owner", owner))) {
          prefix = fnd::substitute("Get 'networks' ->'group' id='owner' -> '%@' = ", owner);
          matched = true;
          break;
        }
      }
    }
  }
  // Both conditions are needed: a matching group without the date is refused too. The date is kept
  // as text and its format is not checked.
  if (matched && lastupdate) {
    outcome.accepted = true;
    outcome.key_String = lastupdate;
    outcome.lines.push_back({false, prefix + fnd::substitute(" update date = %@", *lastupdate)});
    return outcome;
  }
  // With no match the prefix still has its initial 'WiFi' wording, even when "networks" itself is
  // absent. With a match it names the group found, which then points to a missing "lastupdate".
  outcome.lines.push_back({false, prefix + " FAILED at last level"});
  outcome.lines.push_back({true, "SERIOUS WARNING : " + prefix + " " + kIncompatible});
  return outcome;
}

// Accepts the document when "gprs" has a "lastupdate" attribute and a "network" element can be
// found below it. The dial number is read for the log line and has no say in the decision.
Outcome Test_Gprs_Network_Params_File(const app::XML_Scan::Ref& tree) {
  Outcome outcome;
  auto gprs = Below(tree, "gprs");
  std::optional<std::string> lastupdate;
  app::XML_Scan::Ref network;
  bool id_Form = false;
  if (Present(gprs)) {
    lastupdate = Attribute_Of(gprs, "lastupdate");
    network = gprs->childNamed_withAttribute("network", "id", "1");
    id_Form = Present(network);
    // Fallback for files whose networks have no id "1": any "network" descendant will do, not just
    // a direct child. id_Form stays false, which selects the shorter wording below.
    if (!id_Form) network = gprs->descendentNamed("network");
  }
  if (Present(network) && lastupdate) {
    // A missing "dialnum", or one without a description, is logged as an empty string and the file
    // is still accepted.
    std::string dialnum = Present(network->descendentNamed("dialnum"))
                              ? network->descendentNamed("dialnum")->description().value_or("")
                              : std::string();
    outcome.accepted = true;
    outcome.key_String = lastupdate;
    outcome.lines.push_back(
        {false, id_Form ? fnd::substitute("Get 'gprs' ->'network' id='owner' -> '%@' ; =  update date = %@, dialnum = %@", "1",
                                          *lastupdate, dialnum)
                        : fnd::substitute("Get 'gprs' ->'network' =  update date = %@, dialnum = %@", *lastupdate, dialnum)});
    return outcome;
  }
  // True when the fallback found a network but "lastupdate" is missing. The other branch covers
  // both a network with id "1" lacking the date and no network at all.
  if (Present(network) && !id_Form) {
    outcome.lines.push_back({false, "Get 'gprs' ->'network' -> dialnum =  FAILED at last levels"});
    outcome.lines.push_back({true, std::string("SERIOUS WARNING : Get 'gprs' ->'network' -> dialnum  =  ") + kIncompatible});
  } else {
    outcome.lines.push_back({false, fnd::substitute("Get 'gprs' ->'network' id='owner' -> '%@' ; dialnum =  FAILED at last levels", "1")});
    outcome.lines.push_back(
        {true, fnd::substitute("SERIOUS WARNING : Get 'gprs' ->'network' id='owner' -> '%@' ; dialnum  =  ", "1") + kIncompatible});
  }
  return outcome;
}

// A refusal passes false, since the parser frame then writes the header itself. An accepted file
// gets no such header, so with true the lines bring their own name and banners.
void Wimax_Failure_Lines(Outcome& outcome, bool with_Banners) {
  if (with_Banners) outcome.lines.push_back({false, kBanner});
  if (with_Banners) outcome.lines.push_back({false, "Reload_Wimax_Network_Params_File_From_RAM ..."});
  outcome.lines.push_back({false, "Get 'profiles' ->'profile' type='WIMAX' -> 'network' ->  FAILED at last level"});
  outcome.lines.push_back({true, std::string("SERIOUS WARNING : Get 'profiles' ->'profile' type='WIMAX' -> 'network' ->  ") + kIncompatible});
  if (with_Banners) outcome.lines.push_back({false, kBanner});
}

// The middle element (index count / 2) of a comma-separated list of frequencies.
std::optional<std::string> Center_Frequency(const app::XML_Scan::Ref& network) {
  // The names are tried in this order until one yields a non-empty middle element; a missing
  // element or an empty middle moves on to the next name.
  for (const char* name : {"centerfrequency", "centerfrequency10MHz", "centerfrequency5MHz"}) {
    auto element = Below(network, name);
    auto text = Text_Of(element);
    if (!text) continue;
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
      auto comma = text->find(',', start);
      parts.push_back(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // There is at least one part, even for empty text, so the index is valid. "2500,2600,2700" has
    // 3 parts and gives index 1, "2600"; "2500,2600" also gives index 1, the later value; "2500,"
    // gives an empty part and the next name is tried. Spaces around the commas are kept.
    const std::string& middle = parts[parts.size() / 2];
    if (!middle.empty()) return middle;
  }
  return std::nullopt;
}

// Needs "lastupdate" on "profiles" itself, not on the profile, and a "profile" child of type
// "WIMAX".
Outcome Test_Wimax_Network_Params_File(const app::XML_Scan::Ref& tree) {
  Outcome outcome;
  auto profiles = Below(tree, "profiles");
  auto lastupdate = Present(profiles) ? Attribute_Of(profiles, "lastupdate") : std::nullopt;
  auto profile = Child_With(profiles, "profile", "type", "WIMAX");
  if (!lastupdate || !Present(profile)) {
    Wimax_Failure_Lines(outcome, false);
    return outcome;
  }
  outcome.accepted = true;
  outcome.key_String = lastupdate;
  if (auto frequency = Center_Frequency(Below(profile, "network"))) {
    outcome.lines.push_back(
        {false, fnd::substitute("Get 'profiles' ->'profile' type='WIMAX' -> 'network' -> update date = %@, center frequency = %@",
                                *lastupdate, *frequency)});
  } else {
    // Accepted all the same; only the log shows the missing value.
    Wimax_Failure_Lines(outcome, true);
  }
  return outcome;
}

void Eons_Failure_Lines(Outcome& outcome, bool with_Banners) {
  if (with_Banners) outcome.lines.push_back({false, kBanner});
  if (with_Banners) outcome.lines.push_back({false, "Reload_EONS_SIM_Carriers_Params_File_From_RAM ..."});
  outcome.lines.push_back({false, "Get 'eons' ->'eonsentry' -> 'lacupper' ->  FAILED at last level"});
  outcome.lines.push_back({true, std::string("SERIOUS WARNING : Get 'eons' ->'eonsentry' -> 'lacupper' ->  ") + kIncompatible});
  if (with_Banners) outcome.lines.push_back({false, kBanner});
}

// One "eonsentry" below "eons" is enough for acceptance. No date is read here, so key_String stays
// empty for this kind even after success.
Outcome Test_Eons_Sim_Carriers_File(const app::XML_Scan::Ref& tree) {
  Outcome outcome;
  auto entry = Below(Below(tree, "eons"), "eonsentry");
  if (!Present(entry)) {
    Eons_Failure_Lines(outcome, false);
    return outcome;
  }
  outcome.accepted = true;
  // Looked up only for the log: without "lacupper" the file stays accepted and the failure lines
  // are written with banners.
  auto lacupper = entry->descendentNamed("lacupper");
  if (Present(lacupper))
    outcome.lines.push_back({false, fnd::substitute("Get 'eons' ->'eonsentry' -> 'lacupper' -> EONS Sim carrier lacupper value = %@",
                                                    lacupper->description().value_or(""))});
  else
    Eons_Failure_Lines(outcome, true);
  return outcome;
}

}  // namespace

bool Update_Manager_Registry::Reload_VendorNetCarrier_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                                    std::optional<fnd::Date> disk_File_Date) {
  // The two flags ask for the header before refusal lines and leave out the feature file's extra
  // wording. The log name differs from the method name, so search the log for the quoted one.
  return Parse_Into_Slot(Content_Slot_Id::VendorNetCarrier, "Reload_Cached_VendorNetCarrier_File", true, false, data,
                         disk_File_Date, Test_Vendor_Net_Carrier_File);
}

bool Update_Manager_Registry::Reload_Gprs_Network_Params_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                                       std::optional<fnd::Date> disk_File_Date) {
  return Parse_Into_Slot(Content_Slot_Id::Gprs_Network, "Reload_Gprs_Network_Params_File_From_RAM", true, false, data,
                         disk_File_Date, Test_Gprs_Network_Params_File);
}

bool Update_Manager_Registry::Reload_Wimax_Network_Params_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                                        std::optional<fnd::Date> disk_File_Date) {
  // The quoted name also appears in Wimax_Failure_Lines; change both together to keep the log
  // uniform.
  return Parse_Into_Slot(Content_Slot_Id::Wimax_Network, "Reload_Wimax_Network_Params_File_From_RAM", true, false, data,
                         disk_File_Date, Test_Wimax_Network_Params_File);
}

bool Update_Manager_Registry::Reload_EONS_SIM_Carriers_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                                     std::optional<fnd::Date> disk_File_Date) {
  // The log name contains "Params", unlike the method name, and matches the text in
  // Eons_Failure_Lines.
  return Parse_Into_Slot(Content_Slot_Id::EONS_SIM_Carriers, "Reload_EONS_SIM_Carriers_Params_File_From_RAM", true, false,
                         data, disk_File_Date, Test_Eons_Sim_Carriers_File);
}

}  // namespace update_content
