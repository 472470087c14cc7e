// One connection to the helper tool, served the way the tool serves it: Server::serveConnection
// reads the authorization blob and the framed request, looks the command up and runs the real
// handler (DoCreateService, on a network-service store in a scratch folder) on the request
// dictionary. The input is everything the client sends after the blob.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/HelperChannel.h"
#include "privhelper/CommandSet.h"
#include "privhelper/CreateService.h"
#include "privhelper/DoCreateService.h"

namespace {

class NoMtu : public platform::InterfaceMtu {
 public:
  int setMtu(const std::string&, int) override { return 0; }
};

struct Helper {
  Helper() {
    fuzzsupport::quietSyslog();
    const std::string& folder = fuzzsupport::scratchFolder();
    storePath = folder + "/prefs.plist";
    environment.mtu = std::make_shared<NoMtu>();
    environment.savedServicePath = folder + "/QL.Saved.Service.xml";
    platform::helper::Server::Options options;
    options.policy.allowedUids = {::getuid()};
    options.policy.adminGroup.clear();
    options.requestTimeoutSeconds = 5;
    options.idleTimeoutSeconds = 0;
    std::vector<platform::helper::Server::Command> commands;
    commands.push_back({privhelper::kCreateServiceCommand,
                        privhelper::rightForCommand(privhelper::kCreateServiceCommand),
                        [this](const platform::helper::PeerCredentials& peer, const fnd::Value& request,
                               fnd::Value& reply) {
                          return privhelper::DoCreateService(peer, request, reply, &environment);
                        }});
    server = std::make_unique<platform::helper::Server>(options, std::move(commands));
  }
  std::string storePath;
  privhelper::CreateServiceEnvironment environment;
  std::unique_ptr<platform::helper::Server> server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Helper helper;
  // The whole request must fit the socket's buffer, since nobody reads the other end meanwhile.
  if (size > 96 * 1024) return 0;
  // Every run starts on an empty store.
  ::unlink(helper.storePath.c_str());
  helper.environment.store = std::make_shared<platform::NetworkServiceStore>(helper.storePath);
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  int buffer = 512 * 1024;
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  std::vector<uint8_t> sent(platform::helper::kAuthorizationBlobSize, 0);
  sent.insert(sent.end(), data, data + size);
  size_t written = 0;
  while (written < sent.size()) {
    ssize_t n = ::write(ends[0], sent.data() + written, sent.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::shutdown(ends[0], SHUT_WR);
  helper.server->serveConnection(ends[1]);
  ::close(ends[1]);
  // The reply must be a well-framed dictionary holding the error key.
  fnd::Value reply;
  if (platform::helper::readMessage(ends[0], reply) != platform::helper::kStatusOK) __builtin_trap();
  if (!reply[platform::helper::kErrorKey].isInteger()) __builtin_trap();
  ::close(ends[0]);
  return 0;
}
