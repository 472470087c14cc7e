#include "wimax/WiMAX_Trust_Anchors.h"

#include <mutex>

#include "authcore/ServerTrust.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "platform/CertificateStore.h"

namespace wimax {
namespace {

std::mutex gLock;
std::vector<std::string>& simulatedAnchors() {
  static std::vector<std::string> paths;
  return paths;
}

}  // namespace

std::vector<std::string> WiMAX_Trust_Anchors::locations() {
  std::vector<std::string> out;
  fnd::Value configured = fnd::UserDefaults::standardUserDefaults().objectForKey(kLocationsKey);
  if (std::optional<std::string> one = configured.getString()) {
    out.push_back(*one);
  } else if (const fnd::Value::Array* many = configured.array()) {
    for (const fnd::Value& v : *many)
      if (std::optional<std::string> s = v.getString()) out.push_back(*s);
  } else {
    out.push_back(kSystemCAFolder);
    if (std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle())
      out.push_back(bundle->resourcePath() + "/CarrierCA");
  }
  std::lock_guard<std::mutex> lock(gLock);
  for (const std::string& p : simulatedAnchors()) out.push_back(p);
  return out;
}

std::vector<fnd::Bytes> WiMAX_Trust_Anchors::certificates() {
  return platform::loadAnchorCertificates(locations());
}

size_t WiMAX_Trust_Anchors::installIntoAuthcore() {
  std::vector<fnd::Bytes> anchors = certificates();
  AuthcoreClearTrustAnchors();
  size_t n = 0;
  for (const fnd::Bytes& der : anchors)
    n += AuthcoreAddTrustAnchor(der.data(), static_cast<uint32_t>(der.size())) == 1;
  return n;
}

void WiMAX_Trust_Anchors::addSimulatedWorldAnchor(const std::string& path) {
  std::lock_guard<std::mutex> lock(gLock);
  simulatedAnchors().push_back(path);
}

void WiMAX_Trust_Anchors::clearSimulatedWorldAnchors() {
  std::lock_guard<std::mutex> lock(gLock);
  simulatedAnchors().clear();
}

}  // namespace wimax
