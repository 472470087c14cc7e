/*
 * Sends a service-creation request to the privileged helper through a HelperToolKit and turns the
 * outcome into a complete result dictionary or a null value. The kit and the bundle identifier sit
 * under one mutex and are fetched once per request, so a change made meanwhile applies to the next
 * request. A send that fails for a reason other than cancellation gets one diagnosis, one repair
 * and one more send. Failures that remain are logged and alerted through AlertPresenter, while a
 * cancellation ends without an alert.
 */
#include "devices/BASAuthorizationClientInterface.h"

#include <mutex>

#include <fmt/format.h>

#include "devices/AlertPresenter.h"
#include "foundation/Bundle.h"
#include "foundation/Syslog.h"
#include "platform/HelperChannel.h"
#include "privhelper/CommandSet.h"

namespace devices {
namespace {

constexpr const char* kInstallTool = "FarolineBASInstallTool";
constexpr const char* kHelperTool = "privhelper";
constexpr const char* kPromptsTable = "BASAuthorizationPrompts";
constexpr const char* kMethod =
    "-[BASAuthorizationClientInterface "
    "createServiceWithRights:streamURL:oldKeyString:saveService:moveServiceToTopOfList:]";
// Picks the authorization text for the alert, whether the status came from the kit or from inside
// the reply.
constexpr std::int32_t kAuthFailedStatus = -60032;

std::mutex gMutex;
std::shared_ptr<HelperToolKit> gKit;
std::string gBundleID;

std::shared_ptr<HelperToolKit> kit() {
  std::lock_guard<std::mutex> lock(gMutex);
  // Created on first use, and again after setKit() was given null. The returned reference keeps
  // the kit alive for a running request even if setKit() swaps it.
  if (!gKit) gKit = HelperToolKit::linuxKit();
  return gKit;
}

// An identifier set by setBundleIdentifier() wins, then the main bundle's, then the built-in
// constant. The lock is released before the bundle is consulted.
std::string bundleIdentifier() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gBundleID.empty()) return gBundleID;
  }
  auto bundle = fnd::Bundle::mainBundle();
  std::string id = bundle ? bundle->bundleIdentifier() : std::string();
  return id.empty() ? std::string(privhelper::kBundleIdentifier) : id;
}

void seriousWarning(const std::string& text) { fnd::syslog::error("SERIOUS WARNING : " + text); }

void showAlert(const char* key) {
  auto presenter = AlertPresenter::shared();
  presenter->displayAlert(presenter->localizedString(key), std::string(), false, false);
}

}  // namespace

void BASAuthorizationClientInterface::setKit(std::shared_ptr<HelperToolKit> newKit) {
  std::lock_guard<std::mutex> lock(gMutex);
  gKit = std::move(newKit);
}

void BASAuthorizationClientInterface::setBundleIdentifier(std::string bundleID) {
  std::lock_guard<std::mutex> lock(gMutex);
  gBundleID = std::move(bundleID);
}

fnd::Value BASAuthorizationClientInterface::makeRequest(const char* streamPath, const char* oldKeyString,
                                                         bool saveService, bool moveServiceToTopOfList) {
  fnd::Value request(fnd::Value::Dictionary{});
  request.set(platform::helper::kCommandKey, privhelper::kCreateServiceCommand);
  // The pointer is tested, not the text: an empty string still puts its key into the request.
  if (oldKeyString) request.set(privhelper::kOldKeyName, oldKeyString);
  if (streamPath) request.set(privhelper::kPathToStream, streamPath);
  request.set(privhelper::kSaveService, saveService ? 1 : 0);
  request.set(privhelper::kMoveServiceToTop, moveServiceToTopOfList ? 1 : 0);
  return request;
}

fnd::Value BASAuthorizationClientInterface::createServiceWithRights(AuthorizationRef rights, const char* streamPath,
                                                                    const char* oldKeyString, bool saveService,
                                                                    bool moveServiceToTopOfList) {
  std::shared_ptr<HelperToolKit> k = kit();
  const std::string bundleID = bundleIdentifier();
  k->setDefaultRules(rights, privhelper::kBASAuthorizationCommandSet, bundleID, kPromptsTable);

  const fnd::Value request = makeRequest(streamPath, oldKeyString, saveService, moveServiceToTopOfList);
  fnd::Value reply;
  std::int32_t status =
      k->executeRequestInHelperTool(rights, privhelper::kBASAuthorizationCommandSet, bundleID, request, reply);

  // Cancelling is the user's decision, so it must not start a repair of the installation.
  if (status != 0 && status != platform::helper::kStatusUserCanceled) {
    std::uint32_t failCode = k->diagnoseFailure(rights, bundleID);
    seriousWarning(fmt::format("{} 1st call to BASExecuteRequestInHelperTool returned error: {} failCode: {}",
                               kMethod, status, failCode));
    // The repair's result replaces the send's status. If the repair fails or is cancelled, the
    // checks further down judge that result and nothing is sent again.
    status = k->fixFailure(rights, bundleID, kInstallTool, kHelperTool, failCode);
    if (status == 0) {
      status = k->executeRequestInHelperTool(rights, privhelper::kBASAuthorizationCommandSet, bundleID, request,
                                             reply);
      // A second failure is diagnosed for the log only; there is no second repair, so the sequence
      // cannot loop.
      if (status != 0 && status != platform::helper::kStatusUserCanceled) {
        failCode = k->diagnoseFailure(rights, bundleID);
        seriousWarning(fmt::format("{} 2nd call to BASExecuteRequestInHelperTool returned error: {} failCode: {}",
                                   kMethod, status, failCode));
      }
    }
  }

  // Catches a cancellation from either send and from the repair.
  if (status == platform::helper::kStatusUserCanceled) return fnd::Value();
  if (status == 0) {
    // Status 0 says only that the helper answered. The command's own error travels inside the
    // reply and has to be read separately.
    status = HelperToolKit::getErrorFromResponse(reply);
    if (status != 0) {
      seriousWarning(fmt::format("{} -- there was an error in the response: {}", kMethod, status));
      showAlert(status == kAuthFailedStatus ? "Status_Message_AuthFailed" : "Status_Message_381");
      return fnd::Value();
    } else {
      // Both keys are checked: each missing one is logged and alerted.
      fnd::Value result(fnd::Value::Dictionary{});
      bool complete = true;
      if (const fnd::Value* code = reply.find(privhelper::kResultCode)) {
        result.set(privhelper::kResultCode, *code);
      } else {
        seriousWarning(fmt::format("{} -- there was no ResultCode in the response.", kMethod));
        showAlert("Error_Message_3813");
        complete = false;
      }
      if (const fnd::Value* data = reply.find(privhelper::kResultData)) {
        result.set(privhelper::kResultData, *data);
      } else {
        seriousWarning(fmt::format("{} -- there was no ResultData in the response.", kMethod));
        showAlert("Error_Message_3813");
        complete = false;
      }
      // A partial answer is dropped: with ResultCode present and ResultData missing, the caller
      // gets null, not a dictionary with one key.
      return complete ? result : fnd::Value();
    }
  }
  if (status == platform::helper::kStatusUserCanceled) return fnd::Value();
  seriousWarning(fmt::format("{} -- failed with error: {}", kMethod, status));
  showAlert(status == kAuthFailedStatus ? "Status_Message_AuthFailed" : "Status_Message_381");
  return fnd::Value();
}

}  // namespace devices
