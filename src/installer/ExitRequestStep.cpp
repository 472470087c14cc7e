/*
 * Matches the workspace's application list against a fixed set of bundle identifiers and turns the
 * result into label text, button states and pane moves on the host. The list is read afresh for
 * every question; the pane keeps only the text last shown, in mLabelAppNames. Watching for
 * launches begins in willEnterPane and ends in willExitPane, and handleAppNotification reacts in
 * between.
 */
#include "installer/ExitRequestStep.h"

#include <algorithm>

#include "foundation/StringsTable.h"

namespace installer {
namespace {

std::string& resourceFolder() {
  static std::string folder;
  return folder;
}

// Falls back when no folder is set or the table does not load. The table is loaded on every call,
// so a folder set later takes effect with the next one.
std::string localized(const std::string& key, const std::string& fallback) {
  if (resourceFolder().empty()) return fallback;
  auto table = fnd::StringsTable::load(resourceFolder() + "/English.lproj/ExitRequestStep.strings");
  if (!table) return fallback;
  return table->value(key, fallback);
}

}  // namespace

void ExitRequestStep::setResourceFolder(std::string folder) { resourceFolder() = std::move(folder); }

const std::vector<std::string>& ExitRequestStep::bundleIdentifiersToQuit() {
  static const std::vector<std::string> ids = {
      "com.ostrowave.cell.mac.faroline.connectionmanager",
      "com.faroline.cell.mac.dravon.faroline",
      "com.ZEPHRA.cell.mac.faroline.connectionmanager",
      "com.faroline.cell.mac.faroline",
      "com.faroline.cell.mac.fwc.faroline",
      "com.faroline.cell.mac.ql.faroline",
      "com.harrowgate.bc.cell.mac.faroline.connectionmanager",
      "com.harrowgate.cell.mac.faroline.connectionmanager",
      "com.amberline.cell.mac.faroline.connectionmanager",
      "com.faroline.cell.mac.kestrel.faroline",
  };
  return ids;
}

std::vector<std::string> ExitRequestStep::namesOfAppsStillRunning() {
  const auto& ids = bundleIdentifiersToQuit();
  std::vector<std::string> names;
  for (const Launched_Application& app : workspace_.launchedApplications())
    if (std::find(ids.begin(), ids.end(), app.bundleIdentifier) != ids.end()) names.push_back(app.NSApplicationName);
  return names;
}

void ExitRequestStep::updateUI() { showNames(namesOfAppsStillRunning()); }

void ExitRequestStep::showNames(const std::vector<std::string>& names) {
  std::string joined;
  // The line break goes before each name but the first, so "A" and "B" become "A\nB" and an empty
  // list leaves the label empty.
  for (size_t i = 0; i < names.size(); ++i) joined += (i ? "\n" : "") + names[i];
  mLabelAppNames = joined;
  host_.setNextEnabled(names.empty());
  host_.setPreviousEnabled(true);
}

void ExitRequestStep::handleAppNotification() {
  // The list is read once, so the label shown and the decision to move on rest on the same state.
  std::vector<std::string> names = namesOfAppsStillRunning();
  showNames(names);
  if (names.empty()) host_.gotoNextPane();
}

void ExitRequestStep::advancePaneInDirection(int direction) {
  if (direction == kInstallerDirectionForward) host_.gotoNextPane();
  else host_.gotoPreviousPane();
}

std::string ExitRequestStep::title() const { return localized("PaneTitle", "PaneTitle"); }

void ExitRequestStep::willEnterPane(int direction) {
  host_.observeApplications(true);
  updateUI();
}

void ExitRequestStep::didEnterPane(int direction) {
  // Coming back from a later pane passes straight through to the previous one, whether or not an
  // edition runs.
  if (direction == kInstallerDirectionBackward) {
    advancePaneInDirection(kInstallerDirectionBackward);
    updateUI();
    return;
  }
  if (!namesOfAppsStillRunning().empty()) {
    updateUI();
    return;
  }
  // Reached with no edition left: forward (0) goes on to the next pane, while an undefined
  // direction such as 5 goes to the previous one.
  advancePaneInDirection(direction);
  updateUI();
}

bool ExitRequestStep::shouldExitPane(int direction) {
  if (direction != kInstallerDirectionForward) return true;
  // Asks the workspace again instead of relying on the button state, which may lag behind a launch
  // not yet notified.
  return namesOfAppsStillRunning().empty();
}

void ExitRequestStep::willExitPane(int direction) { host_.observeApplications(false); }

}  // namespace installer
