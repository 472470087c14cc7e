/*
 * Puts a recording controller and a throwaway resource bundle in place for a test. Both act on
 * program-wide state: their constructors install the app delegate, the log observer and the main
 * bundle path, and their destructors clear these again, so code under test sees them only while
 * the objects live. Tests set the controller's public fields to choose its answers and read its
 * vectors to see what was logged or asked. The bundle's write helpers make the folders they need
 * and return the full path of the file.
 */
#pragma once
// Shared helpers of the skin engine's tests: a controller that answers the skin role and records
// every log line, a private resource bundle on disk for descriptions and art, and small builders.

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Skin_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/Bundle.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Animation_List.h"
#include "skin/Skin_Log.h"

namespace skintest {

// A controller with this build's skin answers unless a test changes them, recording the lines of
// both log channels.
class Fake_Controller : public app::Controller_Services_Defaults, public app::Controller_Skin_Services_Defaults {
 public:
  Fake_Controller() {
    // The delegate pointer and the lambda below both keep this object's address, so a controller
    // has to stay where it was constructed.
    app::Set_Tarvel_CM_App_Delegate(this);
    skin::Set_Skin_Log_Observer([this](skin::Skin_Log_Channel ch, const std::string& line) {
      (ch == skin::Skin_Log_Channel::Debug ? debug : console).push_back(line);
    });
  }
  ~Fake_Controller() override {
    // The observer goes first, while the vectors it appends to still exist; a line logged after
    // their destruction would otherwise be pushed into dead memory.
    skin::Set_Skin_Log_Observer(nullptr);
    app::Set_Tarvel_CM_App_Delegate(nullptr);
  }

  bool Logged(const std::string& line) const { return Count(line) > 0; }
  // Counts whole-line matches over both channels together: a line logged twice to debug and once
  // to console gives 3.
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto* list : {&debug, &console})
      for (const auto& l : *list) n += l == line;
    return n;
  }
  // Matches any substring, so an empty part is found as soon as one line has been logged.
  bool Logged_Containing(const std::string& part) const {
    for (const auto* list : {&debug, &console})
      for (const auto& l : *list)
        if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // Controller_Skin_Services
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return classic; }
  bool Is_Skin_Choice_Using_Techfilters() override { return techfilters; }
  bool Is_Skin_Choice_Needing_Shift_Of_Every_Item() override { return shift; }
  bool Get_Load_Skin_Using_Pixl_Shift_Required(double* x, double* y) override {
    // The offsets are written even when the answer is false; a caller wanting only one of them may
    // pass null for the other.
    if (x) *x = 19.0;
    if (y) *y = 0.0;
    return shift;
  }
  std::int64_t Get_Desired_GUI_Skin_Choice() override { return skin_Choice; }
  bool Is_Skin_Choice_In_Miniview_Now() override { return miniview_Now; }
  void Set_Loaded_Skin_Is_Miniview(bool v) override { loaded_Miniview = v; }
  bool Run_Skin_Description_Alert(const std::string& message, const std::string& info) override {
    alerts.push_back(message);
    return alert_Answer_Continue;
  }
  skin::Interface_Skin_Loading* Get_Interface_Skin_Loading() override { return loader; }
  // Follows the loader field, so it is null until a test sets that field or Build_Tree does.
  skin::Main_Window_Skin_Slots* Get_Main_Window_Ref() override { return loader ? loader->Get_Main_Window_Ref() : nullptr; }
  std::int64_t Count_Total_Selectable_GUI_Skins() override { return skin::Count_Total_Selectable_GUI_Skins(); }
  bool Is_Window_Trusted_For_Text_Attachment(const skin::Skin_Host_View* view) override {
    return view && window_Trusted;
  }
  std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() override { return animation_List; }
  bool Get_Is_Showing_Wifi_Connect_Panels() override { return showing_Wifi; }
  bool Is_Skin_Choice_Product_2_28_Tarvel() override { return tarvel_228; }

  std::vector<std::string> debug, console, alerts;
  bool window_Trusted = true, showing_Wifi = false, tarvel_228 = false;
  std::shared_ptr<skin::Skin_Animation_List> animation_List = std::make_shared<skin::Skin_Animation_List>();
  // loaded_Miniview starts true, so a call that sets it to false leaves a visible change.
  bool classic = false, techfilters = false, shift = false, miniview_Now = false, loaded_Miniview = true;
  bool alert_Answer_Continue = true;
  std::int64_t skin_Choice = 0;
  // Not owned; whoever sets it keeps the loader alive while the controller can be asked for it.
  skin::Interface_Skin_Loading* loader = nullptr;
};

// A private application bundle whose resources the tests fill; it is the main bundle while it
// lives.
class Temp_Bundle {
 public:
  Temp_Bundle() {
    const char* home = std::getenv("HOME");
    std::filesystem::path base = home ? home : "/tmp";
    std::filesystem::create_directories(base);
    std::string templ = (base / "skin-bundle-XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy of
    // the template.
    buf.push_back('\0');
    root = ::mkdtemp(buf.data());
    bundle = root + "/Test.app";
    std::filesystem::create_directories(Resources());
    fnd::Bundle::setMainBundlePath(bundle);
  }
  ~Temp_Bundle() {
    fnd::Bundle::setMainBundlePath("");
    // With an error code, remove_all reports a failed removal without throwing; an exception
    // leaving a destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string Resources() const { return bundle + "/Contents/Resources"; }
  // Writes `text` at resources/partial.
  std::string Write(const std::string& partial, const std::string& text) const {
    // Pass a relative path such as "Skins/T/bg.png": joining an absolute one would discard the
    // Resources folder.
    std::filesystem::path p = std::filesystem::path(Resources()) / partial;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // Writes an image at resources/partial (format from the extension).
  std::string Write_Image(const std::string& partial, const QImage& image) const {
    std::filesystem::path p = std::filesystem::path(Resources()) / partial;
    std::filesystem::create_directories(p.parent_path());
    image.save(QString::fromStdString(p.string()));
    return p.string();
  }
  std::string root, bundle;
};

// A w × h image of one colour without alpha.
inline QImage Solid(int w, int h, QColor c) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(c);
  return image;
}

}  // namespace skintest
