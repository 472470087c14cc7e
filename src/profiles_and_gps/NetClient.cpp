/*
 * Connects the program to the GPS data server over the D-Bus session bus, as caller and as callee.
 * init_With_Name finds the server's owner, publishes a Bus_Object under a path of its own and
 * registers that path with a client name; the other server calls depend on this having succeeded.
 * Outgoing calls block the caller until a reply or the timeout. Incoming messages are accepted by
 * Bus_Object, posted to the main run loop and passed from there to the ClientWinManager. All
 * clients in the process share one named bus connection.
 */
#include "profiles_and_gps/NetClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVirtualObject>

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>

#include "controller_api/Controller_Services.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/ClientWinManager.h"

namespace pgs {
namespace {

constexpr const char* k_Bus_Connection_Name = "airdeck.gps-data-stream";
constexpr int k_Call_Timeout_Ms = 5000;
// Numbers the object paths, giving "/NetClient/1", "/NetClient/2" and so on, so that several
// clients can share the connection.
std::atomic<int> g_next_Client{1};

// Reuses the named connection while it is up and otherwise asks for one. The result may be
// unconnected, so init_With_Name checks it before use.
QDBusConnection Bus() {
  QDBusConnection existing(QString::fromLatin1(k_Bus_Connection_Name));
  if (existing.isConnected()) return existing;
  // The address is read on every connection (the bus library keeps the first one it saw for its
  // own session-bus lookups), so a restarted session bus is found again.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address)
    return QDBusConnection::connectToBus(QString::fromLocal8Bit(address), QString::fromLatin1(k_Bus_Connection_Name));
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(k_Bus_Connection_Name));
}

bool Is_Local_Host(const std::string& server) { return server.empty() || fnd::equalsIgnoringCase(server, "localhost"); }

}  // namespace

// The client's object on the bus. Calls may arrive on the bus library's own thread: only the
// server the client registered with is answered, and work is handed to the main run loop.
struct NetClient::Bus_Object : public QDBusVirtualObject {
  Bus_Object(NetClient* owner, std::string serverOwner)
      : owner_(owner), serverOwner_(QString::fromStdString(std::move(serverOwner))), alive_(owner->alive_) {}

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // The sender arrives as a unique bus name, and serverOwner_ holds the unique name found by
    // init_With_Name, so the two compare directly. The check comes first so that other senders are
    // refused whatever they call. Returning true means the message has been answered.
    if (message.service() != serverOwner_) {
      connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("only the GPS data server may call")));
      return true;
    }
    if (message.interface() != QLatin1String(k_GPS_Client_Interface)) return false;
    if (message.member() == QLatin1String("is_Still_Present")) {
      connection.send(message.createReply(QVariant(true)));
      return true;
    }
    if (message.member() == QLatin1String("Send_Message") && message.arguments().size() == 2) {
      std::string text = message.arguments()[0].toString().toStdString();
      std::string from = message.arguments()[1].toString().toStdString();
      // The reply goes out before the work is queued, so it confirms receipt only and the server
      // does not wait for the main loop.
      connection.send(message.createReply());
      std::weak_ptr<bool> alive = alive_;
      NetClient* owner = owner_;
      fnd::RunLoop::main().post([alive, owner, text, from] {
        // The task may run after the client is gone; the weak pointer then no longer locks and the
        // raw owner pointer is not touched. This holds as long as clients are destroyed on the
        // main thread.
        if (alive.lock()) owner->Send_Message_from(text, from);
      });
      return true;
    }
    return false;
  }
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"com.ostrowave.cell.NetClientProto\">"
        "<method name=\"is_Still_Present\"><arg type=\"b\" direction=\"out\"/></method>"
        "<method name=\"Send_Message\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/></method>"
        "</interface>");
  }

  NetClient* owner_;
  QString serverOwner_;
  std::weak_ptr<bool> alive_;
};

NetClient::NetClient() : m_mgr(std::make_unique<ClientWinManager>(this)) {}

// Resetting alive_ first turns messages still queued into no-ops. The object is taken off the bus
// before the member is destroyed, so the bus library is not left with a dangling pointer.
NetClient::~NetClient() {
  alive_.reset();
  if (connected_) {
    bool ignored = false;
    Call_Server_Bool("Unregister_Client_By_Name", {m_clientName}, &ignored);
  }
  if (busObject_) Bus().unregisterObject(QString::fromStdString(objectPath_));
}

// Only looks at an existing connection and never opens one; the result is empty when there is
// none.
std::string NetClient::Bus_Unique_Name() {
  QDBusConnection existing(QString::fromLatin1(k_Bus_Connection_Name));
  return existing.isConnected() ? existing.baseService().toStdString() : std::string();
}

void NetClient::Disconnect_From_Bus() { QDBusConnection::disconnectFromBus(QString::fromLatin1(k_Bus_Connection_Name)); }

// The return value says whether the server replied, and *answer what it said. An error or timeout
// returns false and leaves *answer unchanged; a reply without arguments counts as a false answer.
bool NetClient::Call_Server_Bool(const char* method, const std::vector<std::string>& args, bool* answer) {
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(serverOwner_), QString::fromLatin1(k_GPS_Server_Path),
                                                     QString::fromLatin1(k_GPS_Server_Interface), QString::fromLatin1(method));
  for (const auto& a : args) call << QString::fromStdString(a);
  QDBusMessage reply = Bus().call(call, QDBus::Block, k_Call_Timeout_Ms);
  if (reply.type() != QDBusMessage::ReplyMessage) return false;
  if (answer) *answer = !reply.arguments().isEmpty() && reply.arguments().first().toBool();
  return true;
}

bool NetClient::init_With_Name(const std::string& name, const std::string& server, int* error_Result) {
  app::Controller_Log("Getting connection to server...");
  m_mgr = std::make_unique<ClientWinManager>(this);
  m_clientName = name;
  connected_ = false;

  // The root proxy: the owner of the server's name on this machine's session bus.
  QDBusConnection bus = Bus();
  std::string owner;
  // Only this machine is supported: any other server name leaves owner empty and ends in the same
  // failure as a missing server.
  if (Is_Local_Host(server) && bus.isConnected() && bus.interface()) {
    QDBusReply<QString> reply = bus.interface()->serviceOwner(QString::fromLatin1(k_GPS_Server_Service));
    if (reply.isValid()) owner = reply.value().toStdString();
  }
  if (owner.empty()) {
    app::Controller_Log("couldn't connect with server");
    // -2 is written only over an initial -1, so a caller wanting this code must preset -1; the
    // refusal code -3 below is written regardless.
    if (error_Result && *error_Result == -1) *error_Result = -2;
    return false;
  }
  serverOwner_ = owner;
  // The object must be on the bus before registration, because the server is handed its path and
  // may call it at once. A repeated call keeps object and path and only updates the owner.
  if (!busObject_) {
    objectPath_ = fmt::format("/NetClient/{}", g_next_Client++);
    busObject_ = std::make_unique<Bus_Object>(this, owner);
    if (!bus.registerVirtualObject(QString::fromStdString(objectPath_), busObject_.get(), QDBusConnection::SingleNode)) {
      busObject_.reset();
      app::Controller_Log("couldn't connect with server");
      if (error_Result && *error_Result == -1) *error_Result = -2;
      return false;
    }
  } else {
    busObject_->serverOwner_ = QString::fromStdString(owner);
  }

  // Built by hand because Call_Server_Bool passes strings only, while the first argument here is
  // an object path.
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(owner), QString::fromLatin1(k_GPS_Server_Path),
                                                     QString::fromLatin1(k_GPS_Server_Interface),
                                                     QStringLiteral("Register_Client_By_Name"));
  call << QVariant::fromValue(QDBusObjectPath(QString::fromStdString(objectPath_))) << QString::fromStdString(name);
  QDBusMessage reply = bus.call(call, QDBus::Block, k_Call_Timeout_Ms);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    app::Controller_Log("couldn't connect with server");
    if (error_Result && *error_Result == -1) *error_Result = -2;
    return false;
  }
  if (!reply.arguments().first().toBool()) {
    app::Controller_Log("failed.. already a client with same name attached.");
    if (error_Result) *error_Result = -3;
    return false;
  }
  app::Controller_Log("done");
  connected_ = true;
  return true;
}

// Asks once per name, so each silent call can cost the full timeout. A failed call counts as not
// present, and the result keeps the order of names.
std::vector<std::string> NetClient::Copy_Present_Clients(const std::vector<std::string>& names) {
  std::vector<std::string> present;
  if (connected_)
    for (const auto& name : names) {
      bool active = false;
      if (Call_Server_Bool("Detect_Active_By_Client_Name", {name}, &active) && active) present.push_back(name);
    }
  app::Controller_Log(fmt::format("found {} clients", present.size()));
  return present;
}

bool NetClient::Send_Message_to(const std::string& message, const std::string& peer) {
  app::Controller_Log("NetClient::Send_Message:to");
  bool delivered = false;
  // The server receives the text, this client's name as sender, then the recipient. Without a
  // connection nothing is sent and the result is false.
  if (connected_ && !Call_Server_Bool("Send_Message", {message, m_clientName, peer}, &delivered)) delivered = false;
  app::Controller_Log(fmt::format("--finished with result: {}", delivered ? "true" : "false"));
  return delivered;
}

void NetClient::Send_Message_from(const std::string& message, const std::string& from) {
  app::Controller_Log(fmt::format("Got message \"{}\" from {}", message, from));
  m_mgr->Send_Message_from(message, from);
}

}  // namespace pgs
