/*
 * Routes each message to its peer's TalkSession through one find-or-create step, so that opening a
 * conversation and delivering a message share the same session.
 */
#include "profiles_and_gps/ClientWinManager.h"

#include "foundation/Strings.h"
#include "profiles_and_gps/TalkSession.h"

namespace pgs {

ClientWinManager::ClientWinManager(NetClient* proxy) : m_proxy(proxy) {}

ClientWinManager::~ClientWinManager() = default;

TalkSession& ClientWinManager::newConversationWith(const std::string& peer, const std::string& message) {
  auto it = m_obj_map.find(peer);
  if (it != m_obj_map.end()) return *it->second;
  auto session = std::make_unique<TalkSession>(peer, m_proxy);
  int offset = 0;
  size_t separator = message.find(": ");
  // Only the message that creates the session places its window: "Ann: 40" gives offset 40, while
  // later messages return above with their numbers unread.
  if (separator != std::string::npos) offset = fnd::intValue(std::string_view(message).substr(separator + 2));
  session->Setup_Window(offset);
  return *m_obj_map.emplace(peer, std::move(session)).first->second;
}

void ClientWinManager::Send_Message_from(const std::string& message, const std::string& from) {
  newConversationWith(from, message).receiveMessage(message);
}

TalkSession* ClientWinManager::Session_For(const std::string& peer) const {
  auto it = m_obj_map.find(peer);
  return it == m_obj_map.end() ? nullptr : it->second.get();
}

}  // namespace pgs
