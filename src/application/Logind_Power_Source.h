#pragma once
// Logind_Power_Source: the system's power messages from systemd-logind over D-Bus. While
// registered it holds a "delay" inhibitor lock for sleep, so the system waits (up to logind's
// InhibitDelayMaxSec) for the application's answer; PrepareForSleep(true) arrives as
// kIOMessageSystemWillSleep, and allowing the change releases the lock. PrepareForSleep(false)
// arrives as kIOMessageSystemHasPoweredOn and takes a new lock for the next sleep. Linux cannot
// refuse a sleep: cancelling releases the lock as well (the controller never cancels).
//
// The bus is the system bus unless a connection is given (tests use a private bus with logind's
// mock). Main thread, with Qt's event loop running (the Qt bridge in the program).

#include <QDBusConnection>
#include <QObject>
#include <cstdint>

#include "application/Power_Source.h"

namespace application {

class Logind_Power_Source : public QObject, public Power_Source {
  Q_OBJECT
 public:
  explicit Logind_Power_Source(QDBusConnection bus = QDBusConnection::systemBus());
  ~Logind_Power_Source() override;

  bool Register(Deliver deliver) override;
  void Deregister() override;
  bool Allow_Power_Change(std::uint32_t argument) override;
  bool Cancel_Power_Change(std::uint32_t argument) override { return Allow_Power_Change(argument); }

  // Whether the delay lock is held now.
  bool Holds_Inhibitor() const { return inhibitor_Fd >= 0; }

 private Q_SLOTS:
  void PrepareForSleep(bool start);

 private:
  bool Take_Inhibitor();
  void Release_Inhibitor();

  QDBusConnection bus;
  Deliver deliver;
  bool registered = false;
  int inhibitor_Fd = -1;
  std::uint32_t sleep_Request = 0;
};

}  // namespace application
