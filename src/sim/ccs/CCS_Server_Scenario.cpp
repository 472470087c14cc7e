/*
 * Builds the services and offers of a simulated update server from a scenario section and writes
 * the XML that presents them. From_Section drops an entry it cannot use, reports it and goes on,
 * so one bad offer does not cost the others. CCS_Reply_Document gives the url of each service;
 * Service_Answer_Document then finds the service by id, chooses its layout and writes its offers
 * through File_Element. Texts taken from the scenario pass through Xml_Escape on the way out.
 * Nothing here takes a lock, so a caller that shares a scenario between threads must guard it.
 */
#include "sim/ccs/CCS_Server_Scenario.h"

#include <openssl/sha.h>

#include <map>

#include "foundation/Files.h"

namespace sim::ccs {
namespace {

struct Answer_Layout {
  bool update_Group;      // `updategroup` of `files` groups; else one `files`
  const char* group;      // the id the library looks for
  const char* detail;     // the detail element of firmware and PRL answers
};

// The service id and the group id in the answer can differ: "APNSettings" answers as "GPRS", and
// "PRLUpdates" shares the layout of "PRL". An id outside the table gives nullopt, which makes
// Service_Answer_Document fall back to the short report.
std::optional<Answer_Layout> Layout_Of(const std::string& id) {
  static const std::map<std::string, Answer_Layout> layouts = {
      {"PrefNets", {false, "PrefNets", nullptr}},        {"Software", {false, "Software", nullptr}},
      {"APNSettings", {false, "GPRS", nullptr}},         {"FeatureManager", {false, "FeatureManager", nullptr}},
      {"WIMAX", {false, "WiMax", nullptr}},              {"GeneralUpdates", {true, "GeneralUpdates", nullptr}},
      {"TWData", {true, "Tidewell", nullptr}},           {"Firmware", {true, "Firmware", "firmware"}},
      {"VoIP", {true, "VoIP", nullptr}},                 {"PRL", {true, "PRL", "prl"}},
      {"PRLUpdates", {true, "PRL", "prl"}},              {"DialingRule", {false, "DialingRule", nullptr}},
      {"Driver", {false, "Driver", nullptr}},            {"Applications", {false, "Applications", nullptr}},
  };
  auto found = layouts.find(id);
  if (found == layouts.end()) return std::nullopt;
  return found->second;
}

// Ids and file names each become one component of a url path, so separators, the two dot names and
// an embedded NUL are refused.
bool Is_Plain_Name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string Text(const fnd::Value& dictionary, const char* key) { return dictionary[key].toString(); }

fnd::Bytes Pattern(std::int64_t size) {
  // The size is held between 0 and 64 << 20 = 67108864 bytes, so a negative number gives an empty
  // payload and a huge one cannot exhaust memory.
  fnd::Bytes bytes(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(size, 64 << 20))));
  // Starts 7, 38, 69 and repeats every 256 bytes, so the same size gives the same digest in every
  // run.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
  return bytes;
}

// Only the text is escaped; the name must already be a valid element name, as the fixed names used
// here are.
std::string Element(const std::string& name, const std::string& text) {
  return "<" + name + ">" + Xml_Escape(text) + "</" + name + ">";
}

std::string Sha256_Hex(const fnd::Bytes& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    // The high four bits come first: a byte of 175 gives 10 and 15, written "af".
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

// Attributes and elements whose text is empty are left out, while `remote`, `size` and `sha256`
// are written for each offer.
std::string File_Element(const CCS_Offer& offer, const std::string& service, const std::string& base) {
  std::string xml = "<file id=\"" + Xml_Escape(offer.id) + "\"";
  if (offer.silent) xml += " silent=\"yes\"";
  if (offer.required) xml += " required=\"yes\"";
  if (!offer.method.empty()) xml += " method=\"" + Xml_Escape(offer.method) + "\"";
  if (!offer.compressed.empty()) xml += " compressed=\"" + Xml_Escape(offer.compressed) + "\"";
  xml += ">";
  xml += Element("remote", base + "/files/" + service + "/" + offer.name);
  if (!offer.description.empty()) xml += Element("desc", offer.description);
  // An announced value takes precedence over the payload's own. For a signed package the server
  // has replaced the payload by its archive before it answers, so size and digest describe the
  // archive that is downloaded.
  xml += Element("size", std::to_string(offer.announced_Size.value_or(offer.payload.size())));
  // The argument of value_or is evaluated either way, so the payload is hashed anew for each
  // answer, even with an announced digest.
  xml += Element("sha256", offer.announced_Sha256.value_or(Sha256_Hex(offer.payload)));
  if (!offer.local_Base.empty()) xml += Element("localbase", offer.local_Base);
  if (!offer.local.empty()) xml += Element("local", offer.local);
  if (!offer.exe_Path.empty()) xml += Element("exepath", offer.exe_Path);
  if (!offer.last_Update.empty()) xml += Element("lastupdate", offer.last_Update);
  return xml + "</file>";
}

}  // namespace

// Each input character is looked at once, so the ampersands written by an escape are not escaped
// again. Quotes are covered too because the results also stand inside quoted attributes.
std::string Xml_Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Problems do not stop the reading: what was understood is returned, and `problems` may be null
// when the caller does not want the list.
CCS_Server_Scenario CCS_Server_Scenario::From_Section(const fnd::Value& section, std::vector<std::string>* problems,
                                                      const std::string& folder) {
  auto problem = [&](const std::string& line) {
    if (problems) problems->push_back(line);
  };
  CCS_Server_Scenario scenario;
  // Without a dictionary the scenario keeps its defaults: no services and no failure.
  if (!section.isDictionary()) return scenario;
  // An empty text leaves the default in place, so these settings cannot be blanked from the
  // scenario.
  if (!Text(section, "dbid").empty()) scenario.dbid = Text(section, "dbid");
  if (!Text(section, "vendornumericid").empty()) scenario.vendor_Numeric_Id = Text(section, "vendornumericid");
  if (!Text(section, "Last Update").empty()) scenario.last_Update = Text(section, "Last Update");
  if (!Text(section, "CCS URL").empty()) scenario.ccs_Url = Text(section, "CCS URL");
  const std::string failure = Text(section, "Failure");
  // An unknown word is reported and leaves the mode at None, so a typing error gives a working
  // server instead of a failing one.
  if (failure == "fail") scenario.failure = Failure_Mode::Fail;
  else if (failure == "stall") scenario.failure = Failure_Mode::Stall;
  else if (failure == "garbage") scenario.failure = Failure_Mode::Garbage;
  else if (failure == "drop") scenario.failure = Failure_Mode::Drop;
  else if (failure == "missing") scenario.failure = Failure_Mode::Missing;
  else if (!failure.empty() && failure != "none") problem("unknown failure mode " + failure);
  scenario.failure_Scope = Text(section, "Failure Scope");
  const fnd::Value& services = section["Services"];
  // The array test sits in the loop condition, so a missing or mistyped list means no entries and
  // no problem line.
  for (std::size_t i = 0; services.isArray() && i < services.size(); ++i) {
    const fnd::Value& entry = services[i];
    CCS_Service service;
    service.id = Text(entry, "Id");
    if (!Is_Plain_Name(service.id)) {
      problem("a service without a plain id");
      continue;
    }
    service.last_Update = Text(entry, "Last Update");
    const fnd::Value& detail = entry["Detail"];
    // The elements follow this fixed order in the answer, whatever the order in the scenario;
    // values that are not strings are skipped.
    for (const char* key : {"manufacturer", "model", "oldrevision", "newrevision"})
      if (detail.isDictionary() && detail[key].string()) service.detail.push_back({key, Text(detail, key)});
    const fnd::Value& offers = entry["Offers"];
    for (std::size_t j = 0; offers.isArray() && j < offers.size(); ++j) {
      const fnd::Value& o = offers[j];
      CCS_Offer offer;
      offer.name = Text(o, "Name");
      if (!Is_Plain_Name(offer.name)) {
        problem("an offer of " + service.id + " without a plain name");
        continue;
      }
      // Content takes precedence over File, and File over Size, so at most one source is read.
      if (const std::string* content = o["Content"].string()) {
        offer.payload.assign(content->begin(), content->end());
      } else if (const std::string* file = o["File"].string()) {
        // An absolute path is used as it stands: with the folder "/w", "a.bin" becomes "/w/a.bin"
        // but "/x/a.bin" is unchanged.
        const std::string path = file->empty() || file->front() == '/' || folder.empty() ? *file : folder + "/" + *file;
        if (!fnd::files::readFile(path, offer.payload).ok) {
          problem("the file of the offer " + offer.name + " of " + service.id + " cannot be read: " + path);
          continue;
        }
      } else {
        offer.payload = Pattern(o["Size"].toInteger());
      }
      offer.description = Text(o, "Description");
      offer.id = Text(o, "Id");
      offer.local_Base = Text(o, "Local Base");
      offer.local = Text(o, "Local");
      offer.exe_Path = Text(o, "Exe Path");
      offer.last_Update = Text(o, "Last Update");
      offer.method = Text(o, "Method");
      offer.compressed = Text(o, "Compressed");
      offer.required = o["Required"].toBool();
      offer.silent = o["Silent"].toBool();
      // An unusable package name is reported, but the offer stays: without the name the server
      // neither signs nor wraps it and sends the payload as it is.
      if (const std::string* package = o["Signed Package Name"].string()) {
        if (Is_Plain_Name(*package)) offer.signed_Package_Name = *package;
        else problem("the offer " + offer.name + " of " + service.id + " names no plain package name");
      }
      service.offers.push_back(std::move(offer));
    }
    scenario.services.push_back(std::move(service));
  }
  return scenario;
}

// The pointer leads into `services`, so it holds only while that vector is left alone. With two
// services of one id the first is found.
const CCS_Service* CCS_Server_Scenario::Service(const std::string& id) const {
  for (const CCS_Service& service : services)
    if (service.id == id) return &service;
  return nullptr;
}

// Null for an unknown service as well as for an unknown name. The server reads the payload through
// this pointer after letting go of its lock, so offers must not be moved or changed while it runs.
const CCS_Offer* CCS_Server_Scenario::Offer(const std::string& service, const std::string& name) const {
  const CCS_Service* found = Service(service);
  if (!found) return nullptr;
  for (const CCS_Offer& offer : found->offers)
    if (offer.name == name) return &offer;
  return nullptr;
}

std::string CCS_Reply_Document(const CCS_Server_Scenario& scenario, const std::string& base, const std::string& ccs_Url) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ccs>";
  xml += Element("lastupdate", scenario.last_Update);
  xml += "<updates dbid=\"" + Xml_Escape(scenario.dbid) + "\" vendornumericid=\"" + Xml_Escape(scenario.vendor_Numeric_Id) +
         "\">";
  // The server's own entry comes before the services. Its url is the scenario's when set,
  // otherwise the one the caller passes for the current request.
  xml += "<update id=\"CCS\" os=\"mac\">" + Element("lastupdate", scenario.last_Update) +
         Element("url", scenario.ccs_Url.value_or(ccs_Url)) + "</update>";
  for (const CCS_Service& service : scenario.services) {
    xml += "<update id=\"" + Xml_Escape(service.id) + "\">";
    // A service without a date is still listed, just without the element.
    if (!service.last_Update.empty()) xml += Element("lastupdate", service.last_Update);
    xml += Element("url", base + "/service/" + service.id) + "</update>";
  }
  return xml + "</updates></ccs>\n";
}

// Nullopt becomes a 404 in the server, whereas a known service without offers still gets a valid
// answer with an empty list.
std::optional<std::string> Service_Answer_Document(const CCS_Server_Scenario& scenario, const std::string& id,
                                                   const std::string& base) {
  const CCS_Service* service = scenario.Service(id);
  if (!service) return std::nullopt;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::optional<Answer_Layout> layout = Layout_Of(id);
  if (!layout) {
    // The login report and services without a library answer with their date only.
    return xml + "<report id=\"" + Xml_Escape(id) + "\">" + Element("lastupdate", service->last_Update) + "</report>\n";
  }
  // `files` is built apart because it is either the whole document body or the content of a group,
  // decided at the end.
  std::string files = "<files id=\"" + Xml_Escape(layout->group) + "\"";
  if (!service->last_Update.empty()) files += " lastupdate=\"" + Xml_Escape(service->last_Update) + "\"";
  files += ">";
  // Both are needed: detail texts given for a service whose layout names no detail element are not
  // written.
  if (layout->detail && !service->detail.empty()) {
    files += "<" + std::string(layout->detail) + ">";
    for (const auto& [name, text] : service->detail) files += Element(name, text);
    files += "</" + std::string(layout->detail) + ">";
  }
  for (const CCS_Offer& offer : service->offers) files += File_Element(offer, id, base);
  files += "</files>";
  if (layout->update_Group)
    return xml + "<updategroup id=\"" + Xml_Escape(layout->group) + "\" os=\"mac\">" + files + "</updategroup>\n";
  return xml + files + "\n";
}

}  // namespace sim::ccs
