#pragma once
// The connection object of one dial (`mConnection`: the system's network connection for the
// device's network service). The dialing code makes it; the base class only stops it, reads its
// status and statistics, and lets it go when the disconnect is finished.
//
// Main thread only.

#include <string>

#include "foundation/Value.h"

namespace devices {

class DeviceNetworkConnection {
 public:
  virtual ~DeviceNetworkConnection() = default;

  // Stops the connection, forcing it down even when other users share it. Answers 0, or the
  // system error code (an errno value) of a failed stop.
  virtual int stop() = 0;
  // The text of an error code that stop() answered, as the connection itself words it.
  virtual std::string errorText(int error) = 0;
  // The extended status: a dictionary of entities ("PPP" with "Status", "LastCause", ...).
  virtual fnd::Value extendedStatus() = 0;
  // The statistics: a dictionary with a "PPP" dictionary of "BytesIn", "BytesOut", "PacketsIn",
  // "PacketsOut".
  virtual fnd::Value statistics() = 0;
  // Stops delivering status to the run loop it was scheduled on (done before it is released).
  virtual void unscheduleFromRunLoop() = 0;
};

}  // namespace devices
