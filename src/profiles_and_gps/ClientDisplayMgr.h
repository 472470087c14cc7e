#pragma once
// ClientDisplayMgr: the GPS data stream client as the main window starts it (`startGPSClient`).
// It reads its preferences ("ZiroRarizov Client.plist" in the user's Preferences folder: "Client"
// the client name, "Server" the server's host, "Friends" the names to look for; defaults: the
// application's product name, "localhost", and the client name alone), registers with the server
// (retrying under a date-time name when its name is taken, at most 10 tries in all), lists the
// friends that are present, and keeps trying to reconnect every 10 s while it is not registered.
//
// The preferences, friends, add-friend and conversation windows show this object's state (the
// friends window's title, the present friends, the friend list) and call its actions; they are
// built with the GPS windows. Main thread only; the 10 s timer runs on the main run loop.

#include <memory>
#include <string>
#include <vector>

#include "foundation/RunLoop.h"

namespace pgs {

class NetClient;

class ClientDisplayMgr {
 public:
  ClientDisplayMgr();
  ~ClientDisplayMgr();
  ClientDisplayMgr(const ClientDisplayMgr&) = delete;
  ClientDisplayMgr& operator=(const ClientDisplayMgr&) = delete;

  // The start-up: preferences, connection, the present list, the 10 s reconnect timer.
  void awakeFromNib();
  // The 10 s timer: reconnects while not registered.
  void Slow_Timer_Entry();
  void Reconnect_To_Server();

  // Preferences.
  void writePrefs();
  // `updatePrefs:`: takes the preferences window's client and server names, writes and closes it.
  void updatePrefs(const std::string& clientName, const std::string& serverName);
  // Friends: `finishedAddingFriend:` with the name typed in the add-friend sheet, `removeFriend:`
  // with the selected row of the friend list.
  void finishedAddingFriend(const std::string& name);
  void cancelAddingFriend() {}
  void removeFriend(long selectedRow);
  void updateAvailableFriendList();
  void updateFriendList() {}
  // `openMessageWin:` with the selected row of the present list: opens the conversation with that
  // friend by delivering an empty message from it.
  void openMessageWin(long selectedRow);

  // "%04d-%02d-%02d %02d:%02d:%02d.%03d" of the local date and time with milliseconds.
  static std::string Copy_Current_Date_String();
  // The preferences file.
  static std::string Preferences_Path();

  // State the windows show.
  NetClient* Client() const { return m_client.get(); }
  const std::string& Client_Name() const { return m_clientName; }
  const std::string& Server_Name() const { return m_serverName; }
  const std::vector<std::string>& Friends() const { return m_friends; }
  const std::vector<std::string>& Available_Friends() const { return m_availableFriends; }
  const std::string& Friends_Window_Title() const { return friendsWindowTitle_; }
  bool Collision_Proof_Name_Generated() const { return collision_Proof_Name_Generated; }

 private:
  void Read_Prefs();

  std::string m_serverName;
  std::string m_clientName;
  std::unique_ptr<NetClient> m_client;
  std::vector<std::string> m_friends;
  std::vector<std::string> m_availableFriends;
  bool collision_Proof_Name_Generated = false;
  std::string friendsWindowTitle_;
  std::shared_ptr<fnd::Timer> slowTimer_;
};

}  // namespace pgs
