/*
 * Provides the modem-independent base of a controller: lifetime, run-loop helpers, name and
 * version record, log lines and traffic counters. Delayed and posted calls carry a weak reference
 * to a token owned by the controller and do nothing once it is gone, while the timers kept in
 * fields are stopped by the destructor. States reported on SDK threads are posted to the loop, so
 * the change is made on the loop's thread. Debug lines go to the delegate when there is one,
 * otherwise to the console log.
 */
#include "devices/DeviceController.h"

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"

namespace devices {

// Copying the four characters without the terminator gives a value that depends on byte order:
// 0x66642666 on a little-endian machine.
std::int32_t CallbackParams::magicValue() {
  std::int32_t value = 0;
  std::memcpy(&value, "f&df", sizeof value);
  return value;
}

// mHeapTrim takes mLoop, so mLoop must stay declared before it: members are built in declaration
// order.
DeviceController::DeviceController(fnd::RunLoop* loop)
    : mLoop(loop ? loop : &fnd::RunLoop::main()), mAliveToken(std::make_shared<int>(0)), mHeapTrim(mLoop) {}

DeviceController::~DeviceController() {
  // Timers hold callbacks into this object: none may fire once it is gone.
  for (auto* timer : {&mStatusTimer, &mResetTimer, &mActivationTimeoutTimer, &mConnectionLimitTimer,
                      &mConnectionLimitWarningTimer, &mAbortWakeTimer, &mExitCriteriaTimer, &mGPSTimer,
                      &mFinishDisconnectTimer})
    invalidateTimer(*timer);
  for (auto& weak : mDelayedCalls)
    if (auto timer = weak.lock()) timer->invalidate();
}

std::uint32_t DeviceController::tickCount() const {
  // Rounds down, so 2.51 s gives 150 ticks. The step through 64 bits lets the count wrap at 2^32,
  // after about 828 days, where a direct conversion of so large a double would be undefined.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(mLoop->clock().uptime() * 60.0)));
}

// --- run-loop helpers

std::shared_ptr<fnd::Timer> DeviceController::performAfterDelay(double delay, std::function<void()> fn,
                                                                 fnd::ModeSet modes) {
  std::weak_ptr<int> alive = mAliveToken;
  auto timer = mLoop->performAfterDelay(
      delay,
      [alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
      },
      modes);
  // Forget delayed calls that are done, so the list stays short over a long run.
  std::erase_if(mDelayedCalls, [](const std::weak_ptr<fnd::Timer>& w) {
    auto t = w.lock();
    return !t || !t->isValid();
  });
  mDelayedCalls.push_back(timer);
  return timer;
}

void DeviceController::performOnMainThread(std::function<void()> fn, fnd::ModeSet modes) {
  std::weak_ptr<int> alive = mAliveToken;
  mLoop->post(
      [alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
      },
      modes);
}

std::shared_ptr<fnd::Timer> DeviceController::scheduleTimer(double interval, bool repeats, std::function<void()> fn,
                                                             fnd::ModeSet modes) {
  // No token check here, unlike performAfterDelay: the owner must invalidate the timer before the
  // objects its callback uses go.
  return mLoop->scheduleTimer(interval, repeats, [fn = std::move(fn)](fnd::Timer&) { fn(); }, modes);
}

void DeviceController::invalidateTimer(std::shared_ptr<fnd::Timer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

void DeviceController::postConnectionStateWithNumber(int state) {
  // Called from SDK threads: only the loop's thread touches the controller.
  std::weak_ptr<int> alive = mAliveToken;
  mLoop->post([this, alive, state] {
    if (alive.lock()) setConnectionStateWithNumber(state);
  });
}

// --- record

void DeviceController::setProductName(const std::optional<std::string>& name) {
  mProductName.reset();
  if (!name) return;
  if (!fnd::isValidUTF8(*name)) {
    mProductName = "Unknown";
    return;
  }
  auto ascii = fnd::encodeText(*name, fnd::TextEncoding::ASCII, true);
  if (!ascii) {
    mProductName = "Unknown";
    return;
  }
  std::string cleaned;
  for (auto byte : *ascii)
    if (static_cast<char>(byte) != '?') cleaned += static_cast<char>(byte);
  if (!cleaned.empty()) mProductName = cleaned;
}

std::string DeviceController::firmwareVersion() {
  if (mFirmwareVersion) return *mFirmwareVersion;
  std::string version = privateFirmwareVersion();
  // "Unknown" is not stored, so a device that could not answer yet is asked again next time.
  if (version != "Unknown") mFirmwareVersion = version;
  return version;
}

std::string DeviceController::PRLVersionAsInteger() {
  std::optional<std::string> version = PRLVersion();
  if (!version || version->empty() || fnd::equalsIgnoringCase(*version, "Unknown") ||
      fnd::equalsIgnoringCase(*version, "NA"))
    return "0";
  return *version;
}

// --- logging

void DeviceController::showInfoString(const std::string& line) {
  std::string name = mProductName.value_or("(null)");
  if (mDelegate) {
    mDelegate->showInfoString(fmt::format("({}) {}\n", name, line));
  } else {
    app::Console_Log(fmt::format("SERIOUS WARNING : No App Controller: ({}) {}", name, line));
  }
}

void DeviceController::deferLog(const std::string& text) { app::Controller_Log(text, ""); }

void DeviceController::logNumber(std::int64_t number) { app::Controller_Log(fmt::format("{}", number), ""); }

int DeviceController::getSDKloggingLevel() {
  return static_cast<int>(fnd::UserDefaults::standardUserDefaults().integerForKey("SDKloggingLevel"));
}

// --- counters

namespace {
std::optional<std::uint64_t> unsigned64(const fnd::Value& number) {
  // A negative integer is reinterpreted, so a count of 2^63 or more that bytesSentAsNumber turned
  // into a signed value comes back unchanged; a negative real becomes 0.
  if (auto i = number.getInteger()) return static_cast<std::uint64_t>(*i);
  if (auto r = number.getReal()) return *r <= 0 ? 0 : static_cast<std::uint64_t>(*r);
  return std::nullopt;
}
}  // namespace

void DeviceController::setBytesInWithNumber(const fnd::Value& number) {
  if (auto n = unsigned64(number)) mBytesReceived = *n;
}

void DeviceController::setBytesOutWithNumber(const fnd::Value& number) {
  if (auto n = unsigned64(number)) mBytesSent = *n;
}

void DeviceController::releaseConnectionObject() {
  // Taken off the run loop first, since another holder may keep the object alive after this
  // reference is dropped.
  if (mConnection) mConnection->unscheduleFromRunLoop();
  mConnection.reset();
  mOptionsForDial = fnd::Value();
}

}  // namespace devices
