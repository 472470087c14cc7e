#pragma once
// Dialog_Alerts: how the GPS and device dialogs show their alerts. The program's instance shows
// them with NQLAlert; tests install one that records them and answers as scripted.
// The answer follows NQLAlert: 1 when the user chose the second (cancelling) button, else 0.

#include <memory>
#include <string>

namespace pgs {

struct Dialog_Alert {
  Dialog_Alert(std::string message_, std::string info_, bool allowIgnore_ = false, bool allowCancel_ = false,
               std::string defaultButton_ = {}, std::string otherButton_ = {})
      : message(std::move(message_)),
        info(std::move(info_)),
        allowIgnore(allowIgnore_),
        allowCancel(allowCancel_),
        defaultButton(std::move(defaultButton_)),
        otherButton(std::move(otherButton_)) {}
  std::string message;
  std::string info;
  bool allowIgnore = false;  // the do-not-show box
  bool allowCancel = false;
  std::string defaultButton;  // empty: "OK"
  std::string otherButton;    // empty: "Cancel"
};

class Dialog_Alerts {
 public:
  virtual ~Dialog_Alerts() = default;
  virtual int Show(const Dialog_Alert& alert) = 0;

  // The installed instance, else the NQLAlert one.
  static Dialog_Alerts& shared();
  // Installs `alerts` (nullptr restores the NQLAlert one).
  static void Install(std::shared_ptr<Dialog_Alerts> alerts);
};

// The NQLAlert instance.
class NQLAlert_Dialog_Alerts : public Dialog_Alerts {
 public:
  int Show(const Dialog_Alert& alert) override;
};

// Shorthand: Dialog_Alerts::shared().Show(...).
int Show_Dialog_Alert(const Dialog_Alert& alert);

}  // namespace pgs
