/*
 * Keeps a NetClient registered with a server under the user's name, along with the friend lists
 * shown for it. awakeFromNib loads the preferences, makes the first attempt and starts a repeating
 * timer that tries again while the client is not assumed connected. Each attempt replaces
 * m_client, and a successful one recomputes the available friends from it. Changes to the names or
 * friends are written straight to the preferences file.
 */
#include "profiles_and_gps/ClientDisplayMgr.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <exception>

#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "profiles_and_gps/ClientWinManager.h"
#include "profiles_and_gps/NetClient.h"
#include "profiles_and_gps/Profiles_And_Gps_UI.h"
#include "settings_and_logs/Main_Bundle_Info.h"

namespace pgs {
namespace {

constexpr double k_Reconnect_Seconds = 10.0;
// Counts the first attempt too: one before the loop and at most nine inside it.
constexpr int k_Register_Tries = 10;

std::string Product_Name() {
  if (auto name = sal::Main_Bundle_Info_String("CFBundleName")) return *name;
  return "airdeck";
}

// The user's explanation of a failed registration, by error code.
std::string Failure_Text(int error, const std::string& server, const std::string& client) {
  // An empty server name gets its own wording, as there is no address to show. Code -3, a name
  // already taken, reaches the user only after all the retries in Reconnect_To_Server have failed
  // with it.
  if (server.empty()) {
    switch (error) {
      case -3:
        return fmt::format(
            "Couldn't attach to the service because it already has a client using your name '{}' attached. "
            "Change your name in the prefences.",
            client);
      case -2:
        return "Couldn't attach to the service.  Either no server is running, or no service is running.";
      case -4:
        return "Couldn't attach to the service because the initial setup data timed out.";
      default:
        return "Couldn't attach to the service, due to unknown error, perhaps no service is running.";
    }
  }
  switch (error) {
    case -3:
      return fmt::format(
          "Couldn't log onto the server at '{}' because it already has a client using your name '{}' attached. "
          "Change your name in the prefences.",
          server, client);
    case -2:
      return fmt::format("Couldn't log onto the server at '{}'.  Either no server is running, or no service is running.",
                         server);
    case -4:
      return fmt::format("Couldn't log onto the server at '{}' because the initial setup data timed out.", server);
    default:
      return fmt::format("Couldn't log onto the server at '{}', due to unknown error, perhaps no service is running.",
                         server);
  }
}

}  // namespace

ClientDisplayMgr::ClientDisplayMgr() = default;

ClientDisplayMgr::~ClientDisplayMgr() {
  // The timer's callback holds a bare `this`, so it must not fire once the object is gone.
  if (slowTimer_) slowTimer_->invalidate();
}

std::string ClientDisplayMgr::Preferences_Path() {
  return fnd::UserDefaults::preferencesDirectory() + "/ZiroRarizov Client.plist";
}

void ClientDisplayMgr::Read_Prefs() {
  // The defaults are set first and each key of the file replaces its own, so a missing file, an
  // unreadable one or a key of the wrong type leaves the default standing.
  m_clientName = Product_Name();
  m_serverName = "localhost";
  m_friends = {m_clientName};
  fnd::Value prefs;
  if (!fnd::files::exists(Preferences_Path()) || !fnd::plist::readFile(Preferences_Path(), prefs)) return;
  if (const std::string* client = prefs["Client"].string()) m_clientName = *client;
  if (const std::string* server = prefs["Server"].string()) m_serverName = *server;
  if (const auto* friends = prefs["Friends"].array()) {
    // An array in the file replaces the default friend even when it is empty; entries that are not
    // strings are skipped.
    m_friends.clear();
    for (const auto& f : *friends)
      if (const std::string* s = f.string()) m_friends.push_back(*s);
  }
}

void ClientDisplayMgr::writePrefs() {
  fnd::Value::Array friends;
  for (const auto& f : m_friends) friends.emplace_back(f);
  fnd::Value prefs = fnd::Value::dictionaryOf(
      {{"Client", m_clientName}, {"Server", m_serverName}, {"Friends", fnd::Value(std::move(friends))}});
  // The folder must exist before the write. Modes 0700 and 0600 keep the names private to the
  // user, and a failed write is only logged, so the values in memory still hold.
  fnd::files::createDirectories(fnd::UserDefaults::preferencesDirectory(), 0700);
  if (!fnd::plist::writeFile(Preferences_Path(), prefs, fnd::plist::Format::Xml, 0600))
    app::Controller_Log("writePrefs : the preferences file could not be written : " + Preferences_Path());
}

void ClientDisplayMgr::awakeFromNib() {
  // Comes before the first attempt, which needs the names. The check on slowTimer_ below keeps a
  // second call from starting a second timer.
  Read_Prefs();
  Reconnect_To_Server();
  if (!slowTimer_)
    slowTimer_ = fnd::RunLoop::main().scheduleTimer(k_Reconnect_Seconds, true, [this](fnd::Timer&) { Slow_Timer_Entry(); });
}

void ClientDisplayMgr::Slow_Timer_Entry() {
  if (m_client && m_client->is_Server_Assumed_Connected()) return;
  // An exception is logged and goes no further than this callback. m_client is then null, so the
  // next tick tries again.
  try {
    Reconnect_To_Server();
  } catch (const std::exception& e) {
    app::Controller_Log(fmt::format("Reconnect_To_Server failed : Error = {}, {}", "std::exception", e.what()));
  }
}

void ClientDisplayMgr::Reconnect_To_Server() {
  int error = -1;
  // The old client is let go before the new one registers, so the two never compete for the same
  // name.
  m_client.reset();
  auto client = std::make_unique<NetClient>();
  bool registered = client->init_With_Name(m_clientName, m_serverName, &error);
  // Only a name collision is worth another try at once; other errors wait for the timer.
  for (int tries = 1; !registered && error == -3 && tries < k_Register_Tries; ++tries) {
    // The name is replaced by the date and time just once per object; later rounds try that same
    // name again with a new client.
    if (!collision_Proof_Name_Generated) {
      m_clientName = Copy_Current_Date_String();
      collision_Proof_Name_Generated = true;
    }
    client = std::make_unique<NetClient>();
    // Reset so that a -3 from the round before cannot keep the loop going.
    error = -1;
    registered = client->init_With_Name(m_clientName, m_serverName, &error);
  }
  // Kept even when registration failed; the timer asks this object whether it is connected.
  m_client = std::move(client);
  if (!registered) app::Controller_Log("Still cannot connect and register with service.");
  friendsWindowTitle_ = registered ? "GPS" : "Waiting for server connection...";
  if (registered) {
    updateAvailableFriendList();
  } else {
    Profiles_And_Gps_UI::shared().displayAlert("Couldn't Connect With Server", Failure_Text(error, m_serverName, m_clientName));
  }
}

// Leaves the running connection alone: the new names are used at the next reconnect.
void ClientDisplayMgr::updatePrefs(const std::string& clientName, const std::string& serverName) {
  m_clientName = clientName;
  m_serverName = serverName;
  writePrefs();
}

void ClientDisplayMgr::finishedAddingFriend(const std::string& name) {
  // The list must change before the two updates, since the available friends are worked out from
  // it. A name already present is added again.
  m_friends.push_back(name);
  writePrefs();
  updateFriendList();
  updateAvailableFriendList();
}

void ClientDisplayMgr::removeFriend(long selectedRow) {
  // The row is an index into m_friends; one outside it, such as -1, changes nothing.
  if (selectedRow < 0 || static_cast<size_t>(selectedRow) >= m_friends.size()) return;
  m_friends.erase(m_friends.begin() + selectedRow);
  writePrefs();
  updateFriendList();
  updateAvailableFriendList();
}

void ClientDisplayMgr::updateAvailableFriendList() {
  // Without a client the list becomes empty and does not keep names from an earlier connection.
  m_availableFriends = m_client ? m_client->Copy_Present_Clients(m_friends) : std::vector<std::string>{};
  app::Controller_Log(fmt::format("Available friends: {}", m_availableFriends.size()));
}

void ClientDisplayMgr::openMessageWin(long selectedRow) {
  // Here the row counts in the available friends, not in m_friends as in removeFriend.
  if (!m_client || selectedRow < 0 || static_cast<size_t>(selectedRow) >= m_availableFriends.size()) return;
  m_client->Window_Manager().Send_Message_from("", m_availableFriends[static_cast<size_t>(selectedRow)]);
}

std::string ClientDisplayMgr::Copy_Current_Date_String() {
  double now = fnd::RunLoop::main().now().since1970();
  // Splits the time into whole seconds and the rest: 12.5 gives 12 seconds and 500 milliseconds.
  // The remainder by 1000 keeps the last field at three digits.
  std::time_t seconds = static_cast<std::time_t>(std::floor(now));
  int milliseconds = static_cast<int>((now - std::floor(now)) * 1000.0) % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}.{:03d}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
}

}  // namespace pgs
