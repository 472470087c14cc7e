#pragma once
// The simulated world's RADIUS server: hostapd's EAP server started on a free 127.0.0.1 port, with
// certificates made at its first start in its folder (a CA, the server's certificate, and the
// simulated modem's device certificate and key), all files 0600 in a 0700 folder. Later starts
// reuse the certificates. The shared secret is made fresh at each start. The server is stopped
// when the object goes away, and ends with the program however the program ends.
//
// installSimulatedRadiusWorld() applies the scenario's "WiMAX" → "RADIUS" dictionary to the chip:
//   Address, Port, Secret   an outside RADIUS server to use instead of starting hostapd
//   CA                      that server's CA file (PEM), added to the trust anchors by the caller
//   DeviceCertificate       the modem's certificate file (DER or PEM) and
//   DeviceKey               its key file (PEM), stored in the simulated modem
// Without Address, hostapd is started in <folder> and its own files are used. The modem's stored
// credentials and the network's authenticator are installed on the chip either way.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "foundation/Task.h"
#include "foundation/Value.h"
#include "sim/wimaxapi/SimulatedAuthenticator.h"
#include "sim/wimaxapi/SimulatedDeviceCredentials.h"

namespace sim::wimax {

class SimulatedRadiusServer {
 public:
  // Makes the certificates when missing and starts hostapd; nullptr with `error` on failure.
  static std::unique_ptr<SimulatedRadiusServer> start(const std::string& folder, fnd::Status* error = nullptr);
  // The same without waiting until hostapd serves (some 20 ms): waitUntilServing() does that, at
  // the first exchange. nullptr with `error` when the files cannot be made or hostapd not started.
  // hostapd's end is reported through `loop` (the launching thread's when null), and so is that
  // of a hostapd started again by waitUntilServing. Any thread.
  static std::unique_ptr<SimulatedRadiusServer> launch(const std::string& folder, fnd::Status* error = nullptr,
                                                       fnd::RunLoop* loop = nullptr);
  // Waits until hostapd serves (at most 5 s); a hostapd that ended because its port was taken
  // meanwhile is started again on another free port (5 tries in all). True once it serves; false
  // with `error` when it never does. Any thread.
  ~SimulatedRadiusServer();
  SimulatedRadiusServer(const SimulatedRadiusServer&) = delete;
  SimulatedRadiusServer& operator=(const SimulatedRadiusServer&) = delete;

  bool waitUntilServing(fnd::Status* error = nullptr);

  uint16_t port() const;
  const std::string& secret() const { return mSecret; }
  std::string caPath() const { return mFolder + "/ca.pem"; }
  std::string deviceCertificatePath() const { return mFolder + "/device.der"; }
  std::string deviceKeyPath() const { return mFolder + "/device.key"; }
  bool isRunning();

 private:
  SimulatedRadiusServer() = default;
  // Writes hostapd's configuration for a free port and starts it (mLock held).
  fnd::Status launchOnFreePort();

  std::string mFolder;
  std::string mSecret;
  fnd::RunLoop* mLoop = nullptr;
  mutable std::mutex mLock;
  uint16_t mPort = 0;
  std::shared_ptr<fnd::Task> mTask;
  bool mServing = false;
  int mLaunches = 0;
};

struct Simulated_Radius_World {
  // Started in the background (the authenticator waits for it at its first exchange); null when an
  // outside server is used.
  std::shared_ptr<SimulatedRadiusServer> server;
  std::shared_ptr<SimulatedAuthenticator> authenticator;
  std::shared_ptr<SimulatedDeviceCredentials> credentials;
  std::string caPath;                 // the CA to trust for the simulated network
  std::vector<std::string> problems;  // what could not be set up, one line each
};

// hostapd launched ahead of installSimulatedRadiusWorld (on any thread) for a "WiMAX" section:
// the server, or why it could not be launched.
struct Launched_Radius_Server {
  std::unique_ptr<SimulatedRadiusServer> server;
  fnd::Status error;
};
// SimulatedRadiusServer::launch in `folder` when the section has the world start hostapd,
// nullopt otherwise. Any thread; an unused launch stops hostapd when it goes.
std::optional<Launched_Radius_Server> launchSimulatedRadiusServer(const fnd::Value& wimaxSection,
                                                                  const std::string& folder,
                                                                  fnd::RunLoop* loop = nullptr);

// `launched`, from launchSimulatedRadiusServer for the same section and folder, is the hostapd the
// world takes instead of launching its own: the world is the same either way.
Simulated_Radius_World installSimulatedRadiusWorld(SimulatedChip& chip, const fnd::Value& wimaxSection,
                                                   const std::string& folder,
                                                   std::optional<Launched_Radius_Server> launched = std::nullopt);

}  // namespace sim::wimax
