#pragma once
// ClientWinManager: the conversations of one GPS data stream client, one TalkSession per peer,
// made on first use and kept for the client's life. Main thread only.

#include <map>
#include <memory>
#include <string>

namespace pgs {

class NetClient;
class TalkSession;

class ClientWinManager {
 public:
  // `initWithProxy:`: the client that sends for the sessions (not owned; it owns this manager).
  explicit ClientWinManager(NetClient* proxy);
  ~ClientWinManager();
  ClientWinManager(const ClientWinManager&) = delete;
  ClientWinManager& operator=(const ClientWinManager&) = delete;

  // `newConversationWith:withMessage:`: the peer's session, made on first use and placed with the
  // window offset given by the number after ": " in `message` (0 when there is none).
  TalkSession& newConversationWith(const std::string& peer, const std::string& message);
  // `Send_Message:from:`: hands `message` to the session of `from`.
  void Send_Message_from(const std::string& message, const std::string& from);

  // The session of `peer`, or nullptr.
  TalkSession* Session_For(const std::string& peer) const;

 private:
  std::map<std::string, std::unique_ptr<TalkSession>> m_obj_map;
  NetClient* m_proxy;
};

}  // namespace pgs
