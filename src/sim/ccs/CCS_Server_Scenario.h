#pragma once
// The "Update Server" section of a simulated world's scenario, and the documents the simulated
// configuration server answers with.
//
//   Update Server (dictionary)
//     dbid, vendornumericid   attributes of the reply's `updates` element
//     Last Update             the reply's date ("yyyy-MM-dd HH:mm:ss.SSS")
//     CCS URL                 the CCS url the reply names (default: the URL the request went to)
//     Failure                 "fail" (HTTP 500), "missing" (HTTP 404), "stall", "garbage", "drop" or
//                             "none"
//     Failure Scope           "GetCCS", "service" or "files": which requests fail (default: all)
//     Services (array)        the services offered, in reply order; each a dictionary:
//       Id                    the CCS service id ("FeatureManager", "Software", "Firmware", ...)
//       Last Update           the service's date
//       Detail (dictionary)   firmware and PRL answers: manufacturer, model, oldrevision, newrevision
//       Offers (array)        the offered files; each a dictionary:
//         Name                the file name (one plain path component)
//         Content | File | Size
//                             the payload: a text; the bytes of a file (a relative path is taken
//                             from the scenario's folder); or that many bytes of a fixed pattern
//         Description, Id, Local Base, Local, Exe Path, Last Update, Method, Compressed (texts),
//         Required, Silent (booleans)
//         Signed Package Name the payload is a full-update package: it is served as a zip archive
//                             holding it under this name and its detached signature by the
//                             world's update signer under the name followed by ".sig"
//
// Service answers have the layout the technology's update library reads: a `files` element whose id
// is the library's group for PrefNets, Software, APNSettings ("GPRS"), FeatureManager and WIMAX
// ("WiMax"); an `updategroup` of `files` groups for GeneralUpdates, TWData ("Tidewell"), Firmware,
// VoIP and PRL; a `report` for LoginReport. Each `file` names its payload at
// <base>/files/<service id>/<name>, with its size and its SHA-256 digest (lower-case hex, `sha256`).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Value.h"

namespace sim::ccs {

enum class Failure_Mode { None, Fail, Stall, Garbage, Drop, Missing };

struct CCS_Offer {
  std::string name;
  fnd::Bytes payload;
  std::string description, id, local_Base, local, exe_Path, last_Update, method, compressed;
  bool required = false, silent = false;
  // What the answer announces instead of the payload's own size and SHA-256 digest (for clients'
  // refusal of payloads that disagree with the answer).
  std::optional<std::uint64_t> announced_Size;
  std::optional<std::string> announced_Sha256;
  // Set: the payload is a package the server signs and serves in an archive (see above).
  std::optional<std::string> signed_Package_Name;
};

struct CCS_Service {
  std::string id;
  std::string last_Update;
  std::vector<std::pair<std::string, std::string>> detail;  // element name, text
  std::vector<CCS_Offer> offers;
};

struct CCS_Server_Scenario {
  std::string dbid = "1";
  std::string vendor_Numeric_Id = "1";
  std::string last_Update = "2026-01-05 10:00:00.000";
  std::optional<std::string> ccs_Url;
  Failure_Mode failure = Failure_Mode::None;
  std::string failure_Scope;
  std::vector<CCS_Service> services;

  // The scenario's section; `problems` lists what of it could not be read (offers without a plain
  // name or whose file cannot be read, unknown failure modes). Relative offer files are taken from
  // `folder` (the scenario's own folder).
  static CCS_Server_Scenario From_Section(const fnd::Value& section, std::vector<std::string>* problems = nullptr,
                                          const std::string& folder = {});

  const CCS_Service* Service(const std::string& id) const;
  const CCS_Offer* Offer(const std::string& service, const std::string& name) const;
};

// The CCS reply for a request that came to `ccs_Url`; services' urls are <base>/service/<id>.
std::string CCS_Reply_Document(const CCS_Server_Scenario& scenario, const std::string& base, const std::string& ccs_Url);
// The answer of one service; nullopt for a service the scenario does not offer.
std::optional<std::string> Service_Answer_Document(const CCS_Server_Scenario& scenario, const std::string& id,
                                                   const std::string& base);
// Text escaped for XML character data and attribute values.
std::string Xml_Escape(const std::string& text);

}  // namespace sim::ccs
