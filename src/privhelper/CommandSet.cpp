/*
 * Defines the command table and the helpers that clients and the install tool build on it. Table
 * walks stop at the null name, so new entries go before the last one.
 */
#include "privhelper/CommandSet.h"

#include <cstring>

#include "platform/Paths.h"

namespace privhelper {

const BASCommandSpec kBASAuthorizationCommandSet[] = {
    {kCreateServiceCommand, "com.ostrowave.cell.mac.faroline.connectionmanager.CreateService",
     kRuleAuthenticateAsAdmin, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

std::string rightForCommand(const std::string& commandName) {
  // A matching entry needs a non-null rightName, because it becomes a std::string here.
  for (const BASCommandSpec* c = kBASAuthorizationCommandSet; c->commandName; ++c)
    if (commandName == c->commandName) return c->rightName;
  return std::string();
}

std::string serviceIDFromResult(const std::string& resultData) {
  const size_t markerLength = std::strlen(kServiceIDMarker);
  size_t first = resultData.find(kServiceIDMarker);
  if (first == std::string::npos) return std::string();
  size_t start = first + markerLength;
  // Searching starts past the first marker so that it is not found again. In "ID:
  // XXZZXXVVabcXXZZXXVV", first is 4, start 12 and second 15, which gives "abc".
  size_t second = resultData.find(kServiceIDMarker, start);
  if (second == std::string::npos) return std::string();
  return resultData.substr(start, second - start);
}

fnd::Value helperToolJob(const std::string& bundleID) {
  // Mode 438 is octal 0666, read and write for everybody.
  fnd::Value socket = fnd::Value::dictionaryOf({{"SockFamily", "Unix"},
                                                {"SockType", "Stream"},
                                                {"SockPathName", platform::Paths::helperSocket(bundleID)},
                                                {"SockPathMode", 438}});
  // The install tool compares a job file's Label with the bundle identifier.
  return fnd::Value::dictionaryOf(
      {{"Label", bundleID},
       {"Disabled", true},
       {"OnDemand", true},
       {"ProgramArguments", fnd::Value::arrayOf({platform::Paths::privilegedHelperTool(bundleID)})},
       {"ServiceIPC", true},
       {"Sockets", fnd::Value::dictionaryOf({{"MasterSocket", socket}})}});
}

}  // namespace privhelper
