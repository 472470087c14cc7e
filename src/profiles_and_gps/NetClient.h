#pragma once
// NetClient: one registration with the local GPS data server. The server publishes itself on the
// D-Bus session bus under the name "com.ostrowave.cell.gpsserver" (object "/gpsserver", interface
// "com.ostrowave.cell.NetServerProto"); the client registers under its client name together with
// an object of its own ("/NetClient/<n>", interface "com.ostrowave.cell.NetClientProto") through
// which the server calls back: is_Still_Present() and Send_Message(message, from).
//
// Calls that arrive for the client are accepted only from the server the client registered with,
// and are handed to the main thread's run loop before anything is touched. The registration is
// withdrawn when the client goes away. Main thread only.
//
// Error codes of init_With_Name: -2 no server (not running, or a host other than the local one),
// -3 the name is already taken by a client that is still attached.

#include <memory>
#include <string>
#include <vector>

namespace pgs {

class ClientWinManager;

inline constexpr const char* k_GPS_Server_Service = "com.ostrowave.cell.gpsserver";
inline constexpr const char* k_GPS_Server_Path = "/gpsserver";
inline constexpr const char* k_GPS_Server_Interface = "com.ostrowave.cell.NetServerProto";
inline constexpr const char* k_GPS_Client_Interface = "com.ostrowave.cell.NetClientProto";

class NetClient {
 public:
  NetClient();
  ~NetClient();
  NetClient(const NetClient&) = delete;
  NetClient& operator=(const NetClient&) = delete;

  // `init_With_Name:server:error_Result:`: connects to the server on `server` ("localhost", any
  // case, or the empty name: this machine) and registers `name`. `error_Result` is set to -2 (only
  // when it still holds -1) or -3 on failure. True when registered.
  bool init_With_Name(const std::string& name, const std::string& server, int* error_Result);
  // YES while a server proxy is held.
  bool is_Server_Assumed_Connected() const { return connected_; }
  // The names of `names` that the server reports active.
  std::vector<std::string> Copy_Present_Clients(const std::vector<std::string>& names);
  // Sends `message` to `peer` through the server; true when the server delivered it.
  bool Send_Message_to(const std::string& message, const std::string& peer);

  // What the server calls.
  bool is_Still_Present() const { return true; }
  void Send_Message_from(const std::string& message, const std::string& from);

  const std::string& Client_Name() const { return m_clientName; }
  // The client's object on the bus and the bus connection's unique name (empty before a
  // connection was made).
  const std::string& Object_Path() const { return objectPath_; }
  static std::string Bus_Unique_Name();
  ClientWinManager& Window_Manager() { return *m_mgr; }

  // The bus connection the clients use (the session bus under a name of its own), and its end
  // (tests, and the end of the program).
  static void Disconnect_From_Bus();

 private:
  struct Bus_Object;
  bool Call_Server_Bool(const char* method, const std::vector<std::string>& args, bool* answer);

  std::unique_ptr<ClientWinManager> m_mgr;
  std::string m_clientName;
  std::string objectPath_;
  std::string serverOwner_;  // unique bus name of the server registered with
  bool connected_ = false;
  std::unique_ptr<Bus_Object> busObject_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pgs
