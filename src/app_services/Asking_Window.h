#pragma once
// The window a question belongs to. An alert or a file panel opened while a dialog is up belongs to
// that dialog: it is made transient for it (so the window manager keeps it above the dialog and
// Qt centres it there) and takes the dialog's window level (a dialog kept on top has its alerts on
// top too). Without a dialog, the active window asks.

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

namespace app {

// The innermost modal window on the screen, else the active window; null when there is none.
QWidget* Asking_Window();

// Makes `window` (a top-level window not yet shown) belong to `asker` (may be null): transient for
// the asker's window, at its window level.
void Belong_To(QWidget* window, QWidget* asker);

// A file panel of the asking window: an open panel for one existing file, or a save panel, starting
// in `folder` and showing the files of `filter` ("IEF (*.IEF *.ief)"). Answers the chosen path, or
// nullopt when the user cancelled.
std::optional<std::string> Run_Open_Panel(const std::string& folder, const QString& filter);
std::optional<std::string> Run_Save_Panel(const std::string& folder, const QString& filter);

}  // namespace app
