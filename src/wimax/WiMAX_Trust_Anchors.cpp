/*
 * Turns the WiMAX CA setting into a list of paths, loads the certificates found there and hands
 * them to the EAP framework. The setting is read afresh on each call, so a change takes effect at
 * the next load. Paths of the simulated world sit in a process-wide list behind a lock and are
 * appended last. Problems travel back as text lines, which only the install step logs.
 */
#include "wimax/WiMAX_Trust_Anchors.h"

#include <mutex>

#include "authcore/ServerTrust.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "platform/CertificateStore.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {
namespace {

// Guards the list of simulatedAnchors() alone; the user default is read outside it.
std::mutex gLock;
// Hands out a reference to the shared list, so callers hold gLock for as long as they use it.
std::vector<std::string>& simulatedAnchors() {
  static std::vector<std::string> paths;
  return paths;
}

// The locations the setting names (`configured` false without the setting); `malformed` when the
// setting is there but is neither a path nor a list of paths.
struct Configured_Locations {
  std::vector<std::string> paths;
  bool configured = false;
  bool malformed = false;
};

// A list keeps its usable entries: ["/a", 5] gives the path "/a" and also sets `malformed`. An
// empty list gives no paths but still counts as configured.
Configured_Locations configuredLocations() {
  Configured_Locations out;
  fnd::Value value = fnd::UserDefaults::standardUserDefaults().objectForKey(WiMAX_Trust_Anchors::kLocationsKey);
  if (value.isNull()) return out;
  out.configured = true;
  if (std::optional<std::string> one = value.getString()) {
    out.paths.push_back(*one);
  } else if (const fnd::Value::Array* many = value.array()) {
    for (const fnd::Value& v : *many) {
      if (std::optional<std::string> s = v.getString())
        out.paths.push_back(*s);
      else
        out.malformed = true;
    }
  } else {
    out.malformed = true;
  }
  return out;
}

std::string problemText(const platform::AnchorLocationReport& report) {
  using State = platform::AnchorLocationReport::State;
  switch (report.state) {
    case State::Missing:
      return fnd::substitute("WiMAX server CA location \"%@\" does not exist; it gives no trusted certificate",
                             report.location);
    case State::Unreadable:
      return fnd::substitute("WiMAX server CA location \"%@\" cannot be read; it gives no trusted certificate",
                             report.location);
    case State::NoCertificates:
      return fnd::substitute("WiMAX server CA location \"%@\" holds no PEM or DER certificate", report.location);
    case State::Loaded:
      break;
  }
  return {};
}

}  // namespace

std::vector<std::string> WiMAX_Trust_Anchors::locations() {
  Configured_Locations configured = configuredLocations();
  std::vector<std::string> out = std::move(configured.paths);
  // The test is on the setting's presence, not on empty paths, so an empty or malformed setting
  // never brings the defaults back.
  if (!configured.configured) {
    out.push_back(kSystemCAFolder);
    if (std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle())
      out.push_back(bundle->resourcePath() + "/" + kCarrierCAFolder);
  }
  std::lock_guard<std::mutex> lock(gLock);
  for (const std::string& p : simulatedAnchors()) out.push_back(p);
  return out;
}

std::vector<fnd::Bytes> WiMAX_Trust_Anchors::certificates(std::vector<std::string>* problems) {
  const std::vector<std::string> all = locations();
  std::vector<platform::AnchorLocationReport> reports;
  std::vector<fnd::Bytes> anchors = platform::loadAnchorCertificates(all, &reports);
  if (!problems) return anchors;
  // Read again because locations() returns one merged list that no longer shows which paths came
  // from the setting.
  Configured_Locations configured = configuredLocations();
  if (configured.malformed)
    problems->push_back(fnd::substitute(
        "WiMAX server CA setting \"%@\" is not a path or a list of paths; it names no trusted certificate",
        kLocationsKey));
  // Only configured locations are reported one by one: the default carrier folder is empty unless
  // a carrier ships CAs, and the simulated world's CA is its own.
  if (configured.configured) {
    for (const platform::AnchorLocationReport& report : reports) {
      bool named = false;
      for (const std::string& p : configured.paths) named = named || p == report.location;
      if (named && report.state != platform::AnchorLocationReport::State::Loaded)
        problems->push_back(problemText(report));
    }
  }
  return anchors;
}

size_t WiMAX_Trust_Anchors::installIntoAuthcore() {
  std::vector<std::string> problems;
  std::vector<fnd::Bytes> anchors = certificates(&problems);
  // Runs even when certificates() gave nothing, so anchors of an earlier install do not outlive a
  // setting that no longer names them.
  AuthcoreClearTrustAnchors();
  size_t n = 0;
  // Counts only the anchors the framework answers 1 for, so the result can be smaller than the
  // number loaded.
  for (const fnd::Bytes& der : anchors)
    n += AuthcoreAddTrustAnchor(der.data(), static_cast<uint32_t>(der.size())) == 1;
  for (const std::string& line : problems) WM_Log(line);
  if (n == 0) WM_Log("No WiMAX server CA certificates: server certificates will not be trusted");
  return n;
}

// Reaches the framework only with the next installIntoAuthcore(); certificates() sees it at once.
// Adding the same path twice lists it twice.
void WiMAX_Trust_Anchors::addSimulatedWorldAnchor(const std::string& path) {
  std::lock_guard<std::mutex> lock(gLock);
  simulatedAnchors().push_back(path);
}

// Anchors already installed stay in the framework until the next installIntoAuthcore().
void WiMAX_Trust_Anchors::clearSimulatedWorldAnchors() {
  std::lock_guard<std::mutex> lock(gLock);
  simulatedAnchors().clear();
}

}  // namespace wimax
