/*
 * Relays text messages between named clients over D-Bus, with one table that leads from a client's
 * name to its bus connection and object path. Calls come in through handleMessage, which reads and
 * changes the table under mutex_ and sends the reply; messages go out as calls on the receiving
 * client's own object. A feed is an entry without a bus name, added from within the process, that
 * answers its sender with fixed lines. Clients can reach the server once Start has succeeded.
 */
#include "sim/gpsserver/Gps_Data_Server.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace gpssim {

Gps_Data_Server::Gps_Data_Server(QDBusConnection connection) : connection_(std::move(connection)) {}

bool Gps_Data_Server::Start() {
  // The object is registered before the name is claimed, so whoever finds the service on the bus
  // finds its object too.
  if (!connection_.registerVirtualObject(QString::fromLatin1(kServerPath), this, QDBusConnection::SingleNode))
    return false;
  return connection_.registerService(QString::fromLatin1(kServiceName));
}

// The empty bus name is what marks an entry as a feed. An entry already under that name is
// replaced.
void Gps_Data_Server::Add_Feed(const std::string& name, const std::string& positionLines) {
  std::lock_guard lock(mutex_);
  clients_[name] = Client{{}, {}, positionLines};
}

// The caller must hold mutex_. A feed is active by definition. For a client the bus is asked, with
// a wait of at most five seconds, and an error or no answer counts as inactive; so a name whose
// client went without unregistering can be taken again.
bool Gps_Data_Server::Is_Active_Locked(const std::string& name) const {
  auto it = clients_.find(name);
  if (it == clients_.end()) return false;
  if (it->second.busName.isEmpty()) return true;
  // The bus daemon knows whether the client's connection is still there.
  QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner");
  ask << it->second.busName;
  QDBusMessage answer = connection_.call(ask, QDBus::Block, 5000);
  return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
         answer.arguments().first().toBool();
}

void Gps_Data_Server::Deliver(const Client& to, const QString& message, const QString& from) {
  QDBusMessage call = QDBusMessage::createMethodCall(to.busName, to.path, QString::fromLatin1(kClientInterface),
                                                     QStringLiteral("Send_Message"));
  call << message << from;
  connection_.send(call);
}

// False hands the message back to Qt as not handled. That is also the fate of a known member with
// the wrong number of arguments, as the count is part of each test.
bool Gps_Data_Server::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.interface() != QLatin1String(kServerInterface)) return false;
  const QString member = message.member();
  const QList<QVariant> args = message.arguments();
  const QString caller = message.service();
  std::unique_lock lock(mutex_);

  if (member == QLatin1String("Register_Client_By_Name") && args.size() == 2) {
    // Counted before the decision, so refused attempts count too.
    ++registrations_;
    std::string name = args[1].toString().toStdString();
    QString path = args[0].value<QDBusObjectPath>().path();
    // The bus is asked last, and only when the cheaper tests pass.
    bool accepted = !refuse_ && !name.empty() && !Is_Active_Locked(name);
    if (accepted) clients_[name] = Client{caller, path, {}};
    connection.send(message.createReply(QVariant(accepted)));
    return true;
  }
  if (member == QLatin1String("Unregister_Client_By_Name") && args.size() == 1) {
    auto it = clients_.find(args[0].toString().toStdString());
    // Only the connection that registered a name can remove it. The reply is the same either way,
    // so the caller is not told.
    if (it != clients_.end() && it->second.busName == caller) clients_.erase(it);
    connection.send(message.createReply());
    return true;
  }
  if (member == QLatin1String("Detect_Active_By_Client_Name") && args.size() == 1) {
    bool active = Is_Active_Locked(args[0].toString().toStdString());
    connection.send(message.createReply(QVariant(active)));
    return true;
  }
  if (member == QLatin1String("Send_Message") && args.size() == 3) {
    const QString text = args[0].toString(), from = args[1].toString(), to = args[2].toString();
    auto sender = clients_.find(from.toStdString());
    // A client can send only under a name that its own connection registered.
    bool fromCaller = sender != clients_.end() && sender->second.busName == caller;
    bool delivered = false;
    if (fromCaller && Is_Active_Locked(to.toStdString())) {
      const Client& target = clients_.at(to.toStdString());
      if (target.busName.isEmpty()) {
        // A feed answers every message with its position lines.
        Deliver(sender->second, QString::fromStdString(target.feedLines), to);
      } else {
        Deliver(target, text, from);
      }
      // True means that the target was active and the call was sent on; Deliver does not wait to
      // learn what became of it.
      delivered = true;
    }
    connection.send(message.createReply(QVariant(delivered)));
    return true;
  }
  if (member == QLatin1String("Registration_Count") && args.isEmpty()) {
    connection.send(message.createReply(QVariant(registrations_)));
    return true;
  }
  return false;
}

// Written by hand, so it has to be kept in step with the members and argument counts that
// handleMessage tests.
QString Gps_Data_Server::introspect(const QString&) const {
  return QStringLiteral(
      "<interface name=\"com.ostrowave.cell.NetServerProto\">"
      "<method name=\"Register_Client_By_Name\"><arg type=\"o\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"b\" direction=\"out\"/></method>"
      "<method name=\"Unregister_Client_By_Name\"><arg type=\"s\" direction=\"in\"/></method>"
      "<method name=\"Detect_Active_By_Client_Name\"><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"b\" direction=\"out\"/></method>"
      "<method name=\"Send_Message\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"s\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/></method>"
      "<method name=\"Registration_Count\"><arg type=\"i\" direction=\"out\"/></method>"
      "</interface>");
}

}  // namespace gpssim
