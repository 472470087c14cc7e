#pragma once
// platform::NetworkConnectionSimulated: the session of the simulated dialer, the default backend.
// It plays the network side of a modem's PPP link from the scenario of the simulated device world,
// on run-loop timers of the thread that starts it (so tests drive it with the manual clock).
//
// Besides the service's keys, a connected simulated link shows its interface as the kernel's
// interfaces are shown: "State:/Network/Interface/<if>/Link" { Active } and ".../IPv4".
//
// Scenario ("Network Connection" dictionary of the scenario property list named by the environment
// variable AIRDECK_SCENARIO, or setScenario()); every value is optional:
//   "Connect Delay"       seconds from start to connected (default 2.0)
//   "Disconnect Delay"    seconds from stop to disconnected (default 0.5)
//   "Start Error"         an error number start() answers at once (default 0)
//   "Connect Failures"    how many starts of a service fail after the connect delay (default 0)
//   "Failure Cause"       the "LastCause" of such a failure (default 1)
//   "Drop After"          seconds a link stays up before the line drops; 0 never (default 0)
//   "Interface Name"      default "sppp0"
//   "Local Address", "Remote Address"   default "10.64.64.64", "10.64.64.65"
//   "DNS Servers"         array of texts (default none)
//   "Bytes In Per Second", "Bytes Out Per Second"   statistics growth (default 1000, 250)
//   "Services"            { <service ID or the service's UserDefinedName>: { the keys above } }
//                         values for one service, over the general ones.

#include <functional>
#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "platform/NetworkConnectionSession.h"

namespace platform {

class NetworkConnectionSimulated : public NetworkConnectionSession {
 public:
  explicit NetworkConnectionSimulated(std::string serviceID);
  ~NetworkConnectionSimulated() override;

  NetworkConnection::Backend backend() const override { return NetworkConnection::Backend::Simulated; }
  fnd::Value statistics() const override;
  int start(const fnd::Value& userOptions, fnd::RunLoop& loop) override;
  int stop() override;
  void abandon() override;

  // Replaces the scenario (null: read AIRDECK_SCENARIO again on next use).
  static void setScenario(const fnd::Value& networkConnection);
  // Makes the line of a connected service drop now (the world's "drop" event); false when the
  // service has no link up.
  static bool dropLine(const std::string& serviceID);

  // What the simulated modem behind a link sees of it: the dialing starts, the link is up, the link
  // is down (after a failed dial, a hang-up or a drop). The simulated device world tells the modem's
  // stand-in, as a modem reports its own call. Called on the loop that started the session; an empty
  // function removes the observer.
  enum class Link_Event { Dialing, Up, Down };
  using Link_Observer = std::function<void(const std::string& serviceID, Link_Event event)>;
  static void setLinkObserver(Link_Observer observer);

 private:
  // The scenario value `key` for this service.
  fnd::Value setting(const std::string& key) const;
  double seconds(const std::string& key, double fallback) const;
  void cancelTimer();
  void connected();
  void dropped(int cause);
  void finishDisconnect(int cause);
  void publishInterface(bool up);
  void tellObserver(Link_Event event);

  std::shared_ptr<fnd::Timer> timer_;
  fnd::RunLoop* loop_ = nullptr;
  int starts_ = 0;
  double upSince_ = 0;
  std::string interface_;
};

}  // namespace platform
