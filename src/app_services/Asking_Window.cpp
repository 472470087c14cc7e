/*
 * Decides which window a question belongs to, ties new windows to it, and runs file panels on that
 * basis. The open and save calls both go through Run_File_Panel, which attaches the panel to the
 * asking window before exec() shows it. A cancelled panel and an empty choice both come back as
 * nullopt.
 */
#include "app_services/Asking_Window.h"

#include <QApplication>
#include <QFileDialog>

#include "app_services/NQLWindowController.h"

namespace app {

QWidget* Asking_Window() {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
  if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
  return nullptr;
}

void Belong_To(QWidget* window, QWidget* asker) {
  if (!window || !asker) return;
  // The asker may be a widget deep inside a window, so its top-level window becomes the owner. In
  // Qt, setParent also hides the widget, which is why this has to run before the window is shown.
  QWidget* owner = asker->window();
  // A widget with a parent and a window type stays a top-level window, transient for the parent.
  window->setParent(owner, window->isWindow() ? window->windowFlags() : Qt::WindowFlags(Qt::Dialog));
  Set_Window_Level(window, Get_Window_Level(owner));
}

namespace {

std::optional<std::string> Run_File_Panel(QFileDialog::AcceptMode mode, const std::string& folder,
                                          const QString& filter) {
  QFileDialog panel(nullptr, QString(), QString::fromStdString(folder), filter);
  Belong_To(&panel, Asking_Window());
  panel.setAcceptMode(mode);
  // ExistingFile refuses a name that is not on disk, while AnyFile lets a save name a new file.
  panel.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = panel.selectedFiles().first();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

}  // namespace

std::optional<std::string> Run_Open_Panel(const std::string& folder, const QString& filter) {
  return Run_File_Panel(QFileDialog::AcceptOpen, folder, filter);
}

std::optional<std::string> Run_Save_Panel(const std::string& folder, const QString& filter) {
  return Run_File_Panel(QFileDialog::AcceptSave, folder, filter);
}

}  // namespace app
