#pragma once
// platform::NetworkConnectionPppd: the session backend that dials a modem's PPP service with pppd.
//
// pppd runs as a child process with an argument vector (never a shell), in the foreground
// ("nodetach"), logging to its standard output, which the session reads on the run loop of the
// thread that started it: the link's progress comes from pppd's own reports ("Connect:",
// "local  IP address", "remote IP address", "Connection terminated.", ...), and the link counts as
// connected only once the kernel reports the ppp interface up. pppd's exit ends the link.
// Statistics come from /sys/class/net/<interface>/statistics.
//
// Arguments come from the service's Setup: entities:
//   Interface "DeviceName"       the tty: a name the serial-port lookup recorded
//                                (SerialDeviceNames, "usbmodem0" is /dev/ttyACM0), else a node
//                                below /dev ("ttyUSB2" is /dev/ttyUSB2; a path must lie below /dev/)
//   PPP "AuthName"               "user <name>"
//   PPP "AuthPassword"           never on the command line: written to an options file readable by
//                                the user only ("file <path>"), removed when pppd ends
//   PPP "CommRemoteAddress"      the number to dial: a chat script file of our own, run through
//                                pppd's "connect" with only our own fixed text
//   PPP "DisconnectOnIdle", "DisconnectOnIdleTimer"   "idle <seconds>"
//   PPP "LocalLine" = 1          "local" (no modem control lines, as on a pseudo-terminal),
//                                else "modem"
// Texts from the service that pppd would read as options are refused (start() answers
// kInvalidArgument): a value beginning with "-", holding whitespace or control characters, a
// device outside /dev/ or with "..", a dial string with characters other than digits and
// "*#+,PTW".

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "foundation/Task.h"
#include "foundation/Value.h"
#include "platform/NetworkConnectionSession.h"

namespace platform {

class NetworkConnectionPppd : public NetworkConnectionSession {
 public:
  // Process-wide choices of the backend (tests change them).
  struct Settings {
    std::string pppdPath = "/usr/sbin/pppd";
    std::string chatPath = "/usr/sbin/chat";
    std::string speed = "115200";
    bool defaultRoute = true;  // "defaultroute"
    bool usePeerDns = true;    // "usepeerdns"
    // Scripts pppd runs when the link comes up and goes down (empty: the system's).
    std::string ipUpScript;
    std::string ipDownScript;
    // Seconds to wait for the kernel to show the interface up once pppd reports the addresses.
    double interfaceWait = 5.0;
  };
  static void setSettings(const Settings& settings);
  static Settings settings();

  explicit NetworkConnectionPppd(std::string serviceID);
  ~NetworkConnectionPppd() override;

  NetworkConnection::Backend backend() const override { return NetworkConnection::Backend::Pppd; }
  fnd::Value statistics() const override;
  int start(const fnd::Value& userOptions, fnd::RunLoop& loop) override;
  int stop() override;
  void abandon() override;

  // pppd's argument vector for a service (without the program). `privateFolder` is where the
  // password options file and the chat script go (made by the caller, readable by the user only);
  // the files are written here. kOK, or kInvalidArgument with `why` naming the refused value.
  static int buildArguments(const std::string& serviceID, const fnd::Value& interfaceEntity,
                            const fnd::Value& pppEntity, const Settings& settings, const std::string& privateFolder,
                            std::vector<std::string>& arguments, std::string& why);

  // One of pppd's report lines, as the session reads it.
  struct Report {
    enum Kind { None, Interface, LinkUp, LocalAddress, RemoteAddress, Dns, Terminating, Hangup };
    Kind kind = None;
    std::string value;
  };
  static Report parseReportLine(const std::string& line);

  // The kernel's view of an interface: present and up (IFF_UP in /sys/class/net/<name>/flags).
  static bool interfaceIsUp(const std::string& name);
  // { BytesIn, BytesOut, PacketsIn, PacketsOut, ErrorsIn, ErrorsOut } from sysfs; null when the
  // interface is missing.
  static fnd::Value interfaceStatistics(const std::string& name);

  // The session's last lines of pppd output (for the debug log), at most 50.
  std::vector<std::string> recentOutput() const { return output_; }

 private:
  void readOutput();
  void handleLine(const std::string& line);
  void checkKernel(int triesLeft);
  void exited(int status);
  void cleanup();

  std::shared_ptr<fnd::Task> task_;
  std::shared_ptr<fnd::FdSource> source_;
  std::shared_ptr<fnd::Timer> timer_;
  fnd::RunLoop* loop_ = nullptr;
  std::string folder_;
  std::string pending_;
  std::string interface_, local_, remote_;
  std::vector<std::string> dns_;
  std::vector<std::string> output_;
  bool stopping_ = false;
};

}  // namespace platform
