/*
 * Reads launcher entries, which are dictionary values, and stores icon images as files. Text
 * lookups share one helper that turns a missing key into an empty string, so callers need no
 * separate check for absence. An icon comes from the entry's own image file or else from the
 * application's bundle, and a null image means that neither gave one. Storing an icon yields the
 * path of a PNG in the user's application support folder.
 */
#include "profiles_and_gps/windows/Launcher_Entry.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <filesystem>

#include "foundation/Bundle.h"
#include "platform/Paths.h"

namespace pgs {

std::string Launcher_Entry::text(const fnd::Value& entry, const char* key) {
  const fnd::Value* v = entry.find(key);
  return v ? v->toString() : std::string();
}

long Launcher_Entry::getToolbarPosition(const fnd::Value& entry) {
  const fnd::Value* v = entry.find(kBarPosition);
  if (!v) return 0;
  if (v->isNumber()) return static_cast<long>(v->toInteger());
  // Text is parsed from its start: "12" and "12px" both give 12, while "px", empty text or a
  // number too large for long throws and gives 0.
  try {
    return std::stol(v->toString());
  } catch (...) {
    return 0;
  }
}

std::string Launcher_Entry::getTooltip(const fnd::Value& entry) { return text(entry, kBarTooltip); }

// Only the exact text "true" counts; a missing key means editable.
bool Launcher_Entry::isReadOnly(const fnd::Value& entry) { return text(entry, kReadOnly) == "true"; }

QImage Launcher_Entry::getCurrentIcon(const fnd::Value& entry) {
  const std::string icon = text(entry, kIcon);
  if (!icon.empty()) {
    QImage image(QString::fromStdString(icon));
    if (!image.isNull()) return image;
  }
  const std::string path = text(entry, kApplicationPath);
  if (path.empty()) return {};
  fnd::Value info;
  if (!fnd::Bundle::infoDictionaryAtPath(path, info).ok) return {};
  const std::string name = info["CFBundleIconFile"].toString();
  if (name.empty()) return {};
  const std::string resources = path + "/Contents/Resources";
  QImage image(QString::fromStdString(resources + "/" + name));
  // The bundle may name its icon without the extension: "App" is tried as it stands, then as
  // "App.icns".
  if (image.isNull()) image = QImage(QString::fromStdString(resources + "/" + name + ".icns"));
  return image;
}

std::optional<std::string> Launcher_Entry::Store_Icon_Image(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  auto support = platform::Paths::searchPath(platform::SearchPathDirectory::ApplicationSupport, platform::Domain::User);
  if (!support) return std::nullopt;
  const std::string folder = *support + "/airdeck/Launcher Icons";
  std::error_code error;
  // With an error code this doesn't throw; if the folder can't be made, opening the file below
  // fails and returns nullopt.
  std::filesystem::create_directories(folder, error);
  // Named after the content, so that the same image is stored once.
  const std::string name = QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(32).toStdString();
  const std::string path = folder + "/" + name + ".png";
  // Opening for writing truncates, so storing an image again rewrites the same file instead of
  // adding one.
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return std::nullopt;
  return path;
}

}  // namespace pgs
