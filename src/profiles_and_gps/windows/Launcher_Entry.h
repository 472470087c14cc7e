#pragma once
// Launcher_Entry: the accessors of one launcher entry of the settings lists "Regular Applications"
// and "GPS Applications" that the launcher editors write and the launch drawer reads.
//
// "GPS Icon" holds the path of an image file, the form the drawer reads; an image that reaches an
// entry without a file (dropped from another program) is written as a PNG file to the user's
// launcher icon folder first (Store_Icon_Image).

#include <QImage>
#include <optional>
#include <string>

#include "foundation/Value.h"

namespace pgs {

class Launcher_Entry {
 public:
  Launcher_Entry() = delete;

  static constexpr const char* kRegular_Applications = "Regular Applications";
  static constexpr const char* kGPS_Applications = "GPS Applications";
  static constexpr const char* kProfileName = "GPS Localized Profile Name";
  static constexpr const char* kApplicationName = "GPS Application Name";
  static constexpr const char* kApplicationPath = "GPS Application Path";
  static constexpr const char* kParams = "GPS Params";
  static constexpr const char* kIcon = "GPS Icon";
  static constexpr const char* kBarPosition = "GPS Application Bar Position";
  static constexpr const char* kBarTooltip = "GPS Application Bar Tooltip";
  static constexpr const char* kLaunchType = "GPS Launch Type";
  static constexpr const char* kMonitorAction = "GPS Monitor Action";
  static constexpr const char* kConnectDelay = "GPS Connect Delay";
  static constexpr const char* kMonitorCycle = "GPS Monitor Cycle";
  static constexpr const char* kReadOnly = "Read Only";
  static constexpr const char* kGPSProfileName = "GPS Profile Name";

  // `getToolbarPosition`: "GPS Application Bar Position", 0 when absent.
  static long getToolbarPosition(const fnd::Value& entry);
  // `getTooltip`: "GPS Application Bar Tooltip", "" when absent.
  static std::string getTooltip(const fnd::Value& entry);
  // `getCurrentIcon`: the image of "GPS Icon"; else, for the application bundle at
  // "GPS Application Path", the image its "CFBundleIconFile" names in its resource folder (tried as
  // named, then with ".icns" appended); a null image when nothing loads.
  static QImage getCurrentIcon(const fnd::Value& entry);
  // Whether the entry is built in ("Read Only" "true").
  static bool isReadOnly(const fnd::Value& entry);
  // A text value, "" when absent.
  static std::string text(const fnd::Value& entry, const char* key);
  // Writes `image` as a PNG file into the user's launcher icon folder; its path, or nullopt when
  // it could not be written.
  static std::optional<std::string> Store_Icon_Image(const QImage& image);
};

}  // namespace pgs
