// Network_Settings_Opener (see Network_Settings_Opener.h).

#include "application/Network_Settings_Opener.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "application/Desktop_Opener.h"
#include "controller_api/Controller_Services.h"

namespace application {

namespace {

// Finds an installed network settings program and starts it detached. The candidates are tried in
// table order, so that order is the preference: Command takes the first one with a path, Open
// starts it, and Program_Names lists them all for messages. A new desktop is supported by adding a
// row to the table.
struct Candidate {
  const char* program;
  std::vector<std::string> arguments;
};

const std::vector<Candidate>& Candidates() {
  static const std::vector<Candidate> candidates = {
      {"gnome-control-center", {"network"}},
      {"systemsettings", {"kcm_networkmanagement"}},
      {"systemsettings5", {"kcm_networkmanagement"}},
      {"nm-connection-editor", {}},
  };
  return candidates;
}

}  // namespace

std::optional<std::vector<std::string>> Network_Settings_Opener::Command() {
  for (const Candidate& c : Candidates()) {
    std::optional<std::string> path = Desktop_Opener::Program_Path(c.program);
    if (!path) continue;
    // The full path is the first element and the arguments follow, for example the path of
    // gnome-control-center and then "network". The result is therefore never empty, which Open
    // relies on when it calls front().
    std::vector<std::string> command = {*path};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    return command;
  }
  return std::nullopt;
}

std::string Network_Settings_Opener::Program_Names() {
  std::string names;
  for (const Candidate& c : Candidates()) names += (names.empty() ? "" : ", ") + std::string(c.program);
  return names;
}

bool Network_Settings_Opener::Open() {
  std::optional<std::vector<std::string>> command = Command();
  if (!command) {
    app::Controller_Log("Cannot open the network settings : none of " + Program_Names() + " is installed");
    return false;
  }
  QStringList arguments;
  // Starts at 1 because element 0 is the program, which startDetached takes separately.
  for (std::size_t i = 1; i < command->size(); ++i) arguments << QString::fromStdString((*command)[i]);
  std::string line = "Opening the network settings :";
  for (const std::string& part : *command) line += " " + part;
  app::Controller_Log(line);
  // True means only that the process was started; what it does afterwards is not followed.
  if (QProcess::startDetached(QString::fromStdString(command->front()), arguments)) return true;
  app::Controller_Log("Cannot open the network settings : " + command->front() + " could not be started");
  return false;
}

}  // namespace application
