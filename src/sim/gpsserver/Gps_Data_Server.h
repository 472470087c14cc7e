#pragma once
// A small local GPS data server on the D-Bus session bus, standing in for the outside server that
// the GPS data stream client talks to. It owns the well-known name "com.ostrowave.cell.gpsserver"
// and serves the object "/gpsserver" with the interface "com.ostrowave.cell.NetServerProto":
//
//   Register_Client_By_Name(o client, s name) -> b   the caller's object `client` (interface
//        "com.ostrowave.cell.NetClientProto") registers under `name`; false when a client that is
//        still on the bus already holds the name
//   Unregister_Client_By_Name(s name)                only the client that registered it
//   Detect_Active_By_Client_Name(s name) -> b        the name is registered and its client is still
//                                                    on the bus
//   Send_Message(s message, s from, s to) -> b       delivers `message` to `to` by calling its
//        Send_Message(s message, s from); false when `to` is not active or `from` is not a name
//        the caller registered
//
// Feeds are built-in clients that are always present: a message sent to a feed is answered with
// the feed's position lines ("Latitude: ...\nLongitude: ..."), sent from the feed to the asker.
// A refusing server turns every registration down (to exercise the client's retries).

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>

#include <map>
#include <mutex>
#include <string>

namespace gpssim {

inline constexpr const char* kServiceName = "com.ostrowave.cell.gpsserver";
inline constexpr const char* kServerPath = "/gpsserver";
inline constexpr const char* kServerInterface = "com.ostrowave.cell.NetServerProto";
inline constexpr const char* kClientInterface = "com.ostrowave.cell.NetClientProto";

class Gps_Data_Server : public QDBusVirtualObject {
 public:
  explicit Gps_Data_Server(QDBusConnection connection);
  // Registers the object and takes the well-known name; false when either fails.
  bool Start();

  void Add_Feed(const std::string& name, const std::string& positionLines);
  void Set_Refuse_Registrations(bool refuse) { refuse_ = refuse; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
  QString introspect(const QString& path) const override;

 private:
  struct Client {
    QString busName;  // empty for a feed
    QString path;
    std::string feedLines;
  };
  bool Is_Active_Locked(const std::string& name) const;
  void Deliver(const Client& to, const QString& message, const QString& from);

  QDBusConnection connection_;
  mutable std::mutex mutex_;
  std::map<std::string, Client> clients_;
  bool refuse_ = false;
  int registrations_ = 0;
};

}  // namespace gpssim
