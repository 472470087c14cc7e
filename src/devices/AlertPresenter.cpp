/*
 * Keeps one process-wide presenter behind a mutex. The first request made while none is installed
 * stores a logging fallback, which answers 0 to each alert and stays until setShared() replaces
 * it.
 */
#include "devices/AlertPresenter.h"

#include <mutex>

#include "foundation/Syslog.h"

namespace devices {
namespace {

class LoggingPresenter : public AlertPresenter {
 public:
  int displayAlert(const std::string& message, const std::string& info, bool, bool) override {
    fnd::syslog::warning("alert: " + message + (info.empty() ? std::string() : " -- " + info));
    return 0;
  }
  std::string localizedString(const std::string& key) override { return key; }
};

std::mutex gMutex;
std::shared_ptr<AlertPresenter> gPresenter;

}  // namespace

void AlertPresenter::setShared(std::shared_ptr<AlertPresenter> presenter) {
  std::lock_guard<std::mutex> lock(gMutex);
  gPresenter = std::move(presenter);
}

std::shared_ptr<AlertPresenter> AlertPresenter::shared() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gPresenter) gPresenter = std::make_shared<LoggingPresenter>();
  // The caller gets its own reference, so a presenter replaced meanwhile stays alive until the
  // caller lets go.
  return gPresenter;
}

}  // namespace devices
