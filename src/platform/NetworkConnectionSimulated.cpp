/*
 * Plays a modem link's life on one-shot run-loop timers. start() arms the connect delay, which
 * ends in connected() or finishDisconnect(); stop() arms the disconnect delay, which ends in
 * finishDisconnect(). The connect, drop and disconnect waits share timer_, so a phase has to clear
 * it before the next one arms it. Values come from a process-wide scenario that setting() looks up
 * when they are needed, so a scenario replaced midway changes the phases still to come. State:
 * keys are written before the connected status is set and withdrawn before the disconnected one.
 */
#include "platform/NetworkConnectionSimulated.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "foundation/PropertyList.h"
#include "platform/DynamicStore.h"

namespace platform {
namespace {

struct Scenario {
  std::mutex mu;
  bool loaded = false;
  fnd::Value value;
};
// Allocated once and never deleted, so the mutex still exists for code that runs while static
// objects are being destroyed.
Scenario& scenario() {
  static Scenario* s = new Scenario;
  return *s;
}

fnd::Value currentScenario() {
  Scenario& s = scenario();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.loaded) {
    // Set before reading, so a missing variable or unreadable file is remembered as a null
    // scenario and not tried again on each call.
    s.loaded = true;
    s.value = fnd::Value();
    if (const char* path = std::getenv("AIRDECK_SCENARIO"); path && *path) {
      fnd::Value world;
      if (fnd::plist::readFile(path, world).ok) s.value = world["Network Connection"];
    }
  }
  return s.value;
}

}  // namespace

NetworkConnectionSimulated::NetworkConnectionSimulated(std::string serviceID)
    : NetworkConnectionSession(std::move(serviceID)) {}

NetworkConnectionSimulated::~NetworkConnectionSimulated() { cancelTimer(); }

void NetworkConnectionSimulated::setScenario(const fnd::Value& networkConnection) {
  Scenario& s = scenario();
  std::lock_guard<std::mutex> lock(s.mu);
  // A null scenario clears the flag, which sends the next currentScenario() back to the
  // environment variable.
  s.loaded = !networkConnection.isNull();
  s.value = networkConnection;
}

fnd::Value NetworkConnectionSimulated::setting(const std::string& key) const {
  const fnd::Value world = currentScenario();
  if (const fnd::Value* services = world.find("Services")) {
    const fnd::Value* own = services->find(serviceID());
    // The name counts only when no entry exists under the service ID. An ID entry that lacks the
    // key falls through to the general value, not to the entry under the name.
    if (!own) {
      const std::string name = serviceEntity("")["UserDefinedName"].toString();
      if (!name.empty()) own = services->find(name);
    }
    if (own)
      if (const fnd::Value* v = own->find(key)) return *v;
  }
  if (const fnd::Value* v = world.find(key)) return *v;
  return fnd::Value();
}

double NetworkConnectionSimulated::seconds(const std::string& key, double fallback) const {
  // A value that is not a number gives the fallback, and a negative one gives 0: a "Connect Delay"
  // of -3 connects without delay.
  fnd::Value v = setting(key);
  double d = v.isNumber() ? v.toReal(fallback) : fallback;
  return d < 0 ? 0 : d;
}

void NetworkConnectionSimulated::cancelTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

int NetworkConnectionSimulated::start(const fnd::Value& /*userOptions*/, fnd::RunLoop& loop) {
  // A refused start returns before anything changes, so it does not count towards "Connect
  // Failures".
  if (int error = static_cast<int>(setting("Start Error").toInteger(0)); error != 0) return error;
  loop_ = &loop;
  ++starts_;
  cancelTimer();
  setStatus(NetworkConnection::kPPPInitializing);
  // starts_ already includes this start: with "Connect Failures" 2, starts 1 and 2 fail and start
  // 3 connects. The outcome is fixed here, not when the timer fires.
  const bool fails = starts_ <= setting("Connect Failures").toInteger(0);
  std::weak_ptr<NetworkConnectionSession> weak = weak_from_this();
  timer_ = loop_->scheduleTimer(
      seconds("Connect Delay", 2.0), false,
      [weak, fails, this](fnd::Timer&) {
        // The timer holds only a weak pointer, so a pending dial does not keep the session alive;
        // self then keeps it alive until the callback ends.
        auto self = weak.lock();
        if (!self) return;
        // Forgotten first, because connected() may store the drop timer in timer_; a reset after
        // it would lose that one.
        timer_.reset();
        if (fails) finishDisconnect(static_cast<int>(setting("Failure Cause").toInteger(1)));
        else connected();
      },
      fnd::Mode::Common());
  // The link negotiates while the delay runs.
  setStatus(NetworkConnection::kPPPNegotiatingLink);
  tellObserver(Link_Event::Dialing);
  return NetworkConnection::kOK;
}

void NetworkConnectionSimulated::connected() {
  std::vector<std::string> dns;
  const fnd::Value dnsSetting = setting("DNS Servers");
  if (const fnd::Value::Array* servers = dnsSetting.array())
    for (const fnd::Value& s : *servers)
      if (s.isString()) dns.push_back(s.toString());
  // An empty text in the scenario counts as missing and gives the fallback.
  auto text = [&](const char* key, const char* fallback) {
    std::string v = setting(key).toString();
    return v.empty() ? std::string(fallback) : v;
  };
  // Remembered so that publishInterface() withdraws the keys under the name they were written
  // with, even if the scenario changes meanwhile.
  interface_ = text("Interface Name", "sppp0");
  const std::string local = text("Local Address", "10.64.64.64");
  const std::string remote = text("Remote Address", "10.64.64.65");
  auto store = DynamicStore::create("NetworkConnection");
  store->setValue("State:/Network/Interface/" + interface_ + "/Link", fnd::Value::dictionaryOf({{"Active", true}}));
  store->setValue("State:/Network/Interface/" + interface_ + "/IPv4",
                  fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({local})},
                                            {"DestAddresses", fnd::Value::arrayOf({remote})}}));
  publishUp(interface_, local, remote, dns);
  // Taken before the status changes, because statistics() counts from it as soon as the status is
  // connected.
  upSince_ = loop_->clock().uptime();
  setStatus(NetworkConnection::kPPPConnected);
  tellObserver(Link_Event::Up);
  const double dropAfter = seconds("Drop After", 0);
  if (dropAfter > 0) {
    std::weak_ptr<NetworkConnectionSession> weak = weak_from_this();
    timer_ = loop_->scheduleTimer(
        dropAfter, false,
        [weak, this](fnd::Timer&) {
          if (!weak.lock()) return;
          timer_.reset();
          dropped(static_cast<int>(setting("Failure Cause").toInteger(1)));
        },
        fnd::Mode::Common());
  }
}

void NetworkConnectionSimulated::dropped(int cause) {
  // The peer hung up: the link goes through terminating to down at once.
  setStatus(NetworkConnection::kPPPTerminating, cause);
  finishDisconnect(cause);
}

void NetworkConnectionSimulated::publishInterface(bool up) {
  // Only the withdrawal happens here; connected() writes the keys itself. An empty name means none
  // are out, as after a failed dial or an earlier withdrawal.
  if (up || interface_.empty()) return;
  auto store = DynamicStore::create("NetworkConnection");
  store->removeValue("State:/Network/Interface/" + interface_ + "/IPv4");
  store->removeValue("State:/Network/Interface/" + interface_ + "/Link");
  interface_.clear();
}

void NetworkConnectionSimulated::finishDisconnect(int cause) {
  // dropLine() can arrive while the "Drop After" timer is pending; left armed, it would drop a
  // link that is already down.
  cancelTimer();
  publishDown();
  publishInterface(false);
  setStatus(NetworkConnection::kPPPDisconnected, cause);
  tellObserver(Link_Event::Down);
}

namespace {
std::mutex& observerMutex() {
  static std::mutex* mu = new std::mutex;
  return *mu;
}
NetworkConnectionSimulated::Link_Observer& observerStore() {
  static auto* observer = new NetworkConnectionSimulated::Link_Observer;
  return *observer;
}
}  // namespace

void NetworkConnectionSimulated::setLinkObserver(Link_Observer observer) {
  std::lock_guard<std::mutex> lock(observerMutex());
  observerStore() = std::move(observer);
}

void NetworkConnectionSimulated::tellObserver(Link_Event event) {
  // Copied under the lock and called outside it, so an observer may itself call setLinkObserver()
  // without deadlock.
  Link_Observer observer;
  {
    std::lock_guard<std::mutex> lock(observerMutex());
    observer = observerStore();
  }
  if (observer) observer(serviceID(), event);
}

bool NetworkConnectionSimulated::dropLine(const std::string& serviceID) {
  // The cast gives null for a session of another backend as well as for no session; both answer
  // false.
  auto session = std::dynamic_pointer_cast<NetworkConnectionSimulated>(existing(serviceID));
  if (!session || session->pppStatus() != NetworkConnection::kPPPConnected) return false;
  session->dropped(static_cast<int>(session->setting("Failure Cause").toInteger(1)));
  return true;
}

int NetworkConnectionSimulated::stop() {
  const int ppp = pppStatus();
  if (ppp == NetworkConnection::kPPPDisconnected) return NetworkConnection::kInvalidArgument;
  // A link already ending keeps its running timer, so a second stop() does not prolong the delay.
  if (ppp == NetworkConnection::kPPPTerminating || ppp == NetworkConnection::kPPPDisconnectingLink)
    return NetworkConnection::kOK;
  // Without this a pending connect timer could still bring up the link that is being ended.
  cancelTimer();
  if (!loop_) loop_ = &fnd::RunLoop::current();
  setStatus(NetworkConnection::kPPPDisconnectingLink);
  std::weak_ptr<NetworkConnectionSession> weak = weak_from_this();
  timer_ = loop_->scheduleTimer(
      seconds("Disconnect Delay", 0.5), false,
      [weak, this](fnd::Timer&) {
        if (!weak.lock()) return;
        timer_.reset();
        finishDisconnect(0);
      },
      fnd::Mode::Common());
  return NetworkConnection::kOK;
}

void NetworkConnectionSimulated::abandon() {
  // The status stays as it was, and neither the connection objects nor the observer hear of the
  // end.
  cancelTimer();
  publishDown();
  publishInterface(false);
}

fnd::Value NetworkConnectionSimulated::statistics() const {
  if (pppStatus() != NetworkConnection::kPPPConnected || !loop_) return fnd::Value(fnd::Value::Dictionary{});
  const double up = loop_->clock().uptime() - upSince_;
  const double in = setting("Bytes In Per Second").isNumber() ? setting("Bytes In Per Second").toReal() : 1000;
  const double out = setting("Bytes Out Per Second").isNumber() ? setting("Bytes Out Per Second").toReal() : 250;
  // The rates are the scenario's: a count no counter holds saturates it, a rate that is no number
  // counts nothing.
  auto count = [](double bytes) -> std::int64_t {
    if (std::isnan(bytes)) return 0;
    // The limit is 2^63, one above the largest std::int64_t, which a double cannot hold exactly.
    // Converting a double outside the range is undefined, hence the checks before the cast.
    if (bytes >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (bytes < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(bytes);
  };
  // With the default rates, 10 seconds up give 10000 bytes in and 2500 out, shown as 20 and 5
  // packets of 500 bytes.
  const std::int64_t bytesIn = count(in * up);
  const std::int64_t bytesOut = count(out * up);
  return fnd::Value::dictionaryOf({{"PPP", fnd::Value::dictionaryOf({{"BytesIn", bytesIn},
                                                                     {"BytesOut", bytesOut},
                                                                     {"PacketsIn", bytesIn / 500},
                                                                     {"PacketsOut", bytesOut / 500},
                                                                     {"ErrorsIn", 0},
                                                                     {"ErrorsOut", 0}})}});
}

}  // namespace platform
