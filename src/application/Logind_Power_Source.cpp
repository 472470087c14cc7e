// Logind_Power_Source: PrepareForSleep and the delay inhibitor of systemd-logind.

#include "application/Logind_Power_Source.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include "application/TarvelCMAppDelegate.h"

namespace application {

namespace {
// Turns logind's PrepareForSleep signal into sleep and wake messages for the deliver callback, and
// holds a delay lock so that the system waits for an answer before it sleeps. Register connects
// the signal and takes the lock. Each sleep delivers a new request number, Allow_Power_Change with
// that number lets the lock go, and the wake takes it again. Deregister, which the destructor also
// runs, undoes both.
const char* const kService = "org.freedesktop.login1";
const char* const kPath = "/org/freedesktop/login1";
const char* const kManager = "org.freedesktop.login1.Manager";
}  // namespace

Logind_Power_Source::Logind_Power_Source(QDBusConnection bus_) : bus(std::move(bus_)) {}

Logind_Power_Source::~Logind_Power_Source() { Deregister(); }

bool Logind_Power_Source::Register(Deliver deliver_) {
  if (registered) return true;
  if (!bus.isConnected()) return false;
  deliver = std::move(deliver_);
  if (!bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kManager),
                   QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool))))
    return false;
  // Set before the lock is taken because Deregister returns at once while this is false; a failed
  // lock would then leave the signal connected.
  registered = true;
  if (!Take_Inhibitor()) {
    Deregister();
    return false;
  }
  return true;
}

void Logind_Power_Source::Deregister() {
  if (!registered) return;
  bus.disconnect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kManager),
                 QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
  Release_Inhibitor();
  registered = false;
  deliver = nullptr;
}

bool Logind_Power_Source::Take_Inhibitor() {
  if (inhibitor_Fd >= 0) return true;
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kManager), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep") << QStringLiteral("airdeck")
       << QStringLiteral("Checking the modem connections before sleep") << QStringLiteral("delay");
  // Blocks the calling thread for at most 5000 milliseconds.
  QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
  if (!reply.isValid() || !reply.value().isValid()) return false;
  // The descriptor object closes its own copy; keep a duplicate as the lock.
  inhibitor_Fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
  return inhibitor_Fd >= 0;
}

void Logind_Power_Source::Release_Inhibitor() {
  // Logind counts the lock as held while its descriptor is open, so closing it is the release.
  if (inhibitor_Fd >= 0) ::close(inhibitor_Fd);
  inhibitor_Fd = -1;
}

bool Logind_Power_Source::Allow_Power_Change(std::uint32_t argument) {
  if (!registered) return false;
  // Only the newest number releases the lock: once request 5 is out, a late answer to 4 returns
  // true but leaves it held.
  if (argument == sleep_Request) Release_Inhibitor();
  return true;
}

void Logind_Power_Source::PrepareForSleep(bool start) {
  if (!registered || !deliver) return;
  if (start) {
    deliver(kIOMessageSystemWillSleep, ++sleep_Request);
  } else {
    // Taken before the callback runs, so the next sleep is delayed again; the wake is delivered
    // even if this fails, with the number of the sleep it ends.
    Take_Inhibitor();
    deliver(kIOMessageSystemHasPoweredOn, sleep_Request);
  }
}

}  // namespace application
