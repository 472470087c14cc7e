#pragma once
// The simulated WiMAX world of ./run, from the scenario named by AIRDECK_SCENARIO: the network
// (SimulatedNetwork with the scenario's "WiMAX" section, WiMAX_Scenario.h), the modem's stored
// credentials and the network's authenticator with its RADIUS server (SimulatedRadiusServer.h;
// hostapd in <AIRDECK_ROOT>/var/lib/airdeck/SimulatedRadius unless the section names an outside
// server). When a device is admitted, the world publishes the connection's address in the dynamic
// store for every network service whose interface is the modem's ("Interface" of the section,
// default "wmx0"): State:/Network/Service/<id>/IPv4 with "Address" (default "10.64.0.2") and
// "Router" (default "10.64.0.1") of the section, as the interface's DHCP would; when the host takes
// the link down (a sync down) the world withdraws that state again, as the interface's address goes
// with its link.
//
// The network runs in the time of the run loop that started the world (Network_Time_Driver.h): its
// signal changes happen, the synced link carries the scenario's traffic, and the chip reports its
// statistics each period the host asked for.
//
// The program starts it once at start-up, adds caPath() to the WiMAX trust anchors
// (WiMAX_Trust_Anchors::addSimulatedWorldAnchor) and keeps it until exit; its destructor stops the
// network's time and the RADIUS server. What of the start touches neither the chip nor a run loop
// (the scenario read, hostapd's files and launch) may be prepared ahead on another thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/wimaxapi/Network_Time_Driver.h"
#include "sim/wimaxapi/SimulatedNetwork.h"
#include "sim/wimaxapi/SimulatedRadiusServer.h"

namespace sim::wimax {

class Simulated_WiMAX_World {
 public:
  // nullptr when the USB source is the real one (AIRDECK_USB_SOURCE=udev: then the simulated chip
  // is made absent, so that no real modem opens it), when AIRDECK_SCENARIO is unset, its file
  // cannot be read or it has no "WiMAX" dictionary
  // (a world without a WiMAX network starts no RADIUS server); `problems` lists what of the section
  // could not be applied.
  static std::unique_ptr<Simulated_WiMAX_World> startFromEnvironment(std::vector<std::string>* problems = nullptr);
  // The start from the environment up to the chip, on any thread: the scenario read, and hostapd
  // launched in its folder when the "WiMAX" section has the world start it (its end reported
  // through `loop`, the preparing thread's when null). Dropped unused, it stops hostapd.
  struct Prepared_Start {
    fnd::Value scenario;  // null when startFromEnvironment would start no world
    std::string radiusFolder;
    std::optional<Launched_Radius_Server> radius;
  };
  static Prepared_Start prepareFromEnvironment(fnd::RunLoop* loop = nullptr);
  // The rest of the start, on the thread whose run loop the network runs in: the world and
  // problems startFromEnvironment gives, from what was prepared.
  static std::unique_ptr<Simulated_WiMAX_World> startFromEnvironment(Prepared_Start prepared,
                                                                     std::vector<std::string>* problems = nullptr);
  // The same from a scenario dictionary, with the RADIUS folder given.
  // `radius`: hostapd launched for it ahead (launchSimulatedRadiusServer); else the start launches
  // it.
  static std::unique_ptr<Simulated_WiMAX_World> start(const fnd::Value& scenario, const std::string& radiusFolder,
                                                      std::vector<std::string>* problems = nullptr,
                                                      std::optional<Launched_Radius_Server> radius = std::nullopt);
  ~Simulated_WiMAX_World();

  const std::string& caPath() const { return mRadius.caPath; }
  SimulatedNetwork& network() { return *mNetwork; }
  SimulatedAuthenticator* authenticator() { return mRadius.authenticator.get(); }
  // The RADIUS server the world started (hostapd); nullptr when the section names an outside one.
  SimulatedRadiusServer* radiusServer() { return mRadius.server.get(); }
  // Publishes the address now (what an admission does).
  void publishAddress();
  // Withdraws it (what the link going down does).
  void withdrawAddress();

 private:
  Simulated_WiMAX_World() = default;
  // The IPv4 state keys of the services whose interface is the modem's.
  std::vector<std::string> modemServiceStateKeys() const;
  std::shared_ptr<SimulatedNetwork> mNetwork;
  std::unique_ptr<Network_Time_Driver> mNetworkTime;
  Simulated_Radius_World mRadius;
  std::string mInterface = "wmx0";
  std::string mAddress = "10.64.0.2";
  std::string mRouter = "10.64.0.1";
};

}  // namespace sim::wimax
