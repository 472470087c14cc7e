// Window_Backpanel: the connect buttons: binding them to the device manager's connect and
// disconnect actions, their art state, and the device manager's connect and disconnect notices.
#include "controller_api/Controller_Main_Window_Services.h"
#include "main_window/Window_Backpanel.h"

namespace main_window {

namespace {
// These keys are bound for technologies 2 and 3, the last of them lying outside the gprs groups,
// so the no-device button gets the same action as the others.
const char* const kCellModemConnectKeys[] = {
    "imagebutton:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwifi::connectedwifi:gprs Connect",
    "imagebutton:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax::connectedwimax:gprs Connect",
    "imagebutton:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal::normal:gprs Connect",
    "imagebutton:GV==_nodevice grouping:technology grouping:nodevice grouping:nodevice Connect",
};
const char* const kWimaxConnectKeys[] = {
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:GR$$_GPRSRadioState:GV==_off::off:"
    "wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:GR$$_GPRSRadioState:GV==_on::on:"
    "wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedwifi:GR$$_GPRSRadioState:GV==_off::off:"
    "wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedwifi:GR$$_GPRSRadioState:GV==_on::on:"
    "wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_off::off:"
    "wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:"
    "wimaxui Connect",
};
}  // namespace

// Builds the function a button runs. It captures this and looks at mDeviceManager when pressed,
// not when bound, so buttons may be bound before a manager is set and follow a later change of
// manager. The window must outlive the bindings made from it. Other actions give an empty
// function.
std::function<void()> Window_Backpanel::Action_For(devices::Connect_Button_Action action) {
  switch (action) {
    case devices::Connect_Button_Action::UserConnect:
      return [this] { if (mDeviceManager) mDeviceManager->userConnect(); };
    case devices::Connect_Button_Action::UserDisconnect:
      return [this] { if (mDeviceManager) mDeviceManager->userDisconnect(); };
    default:
      return {};
  }
}

void Window_Backpanel::Connect_Action_And_Target_For_Connect_Button_Grouping(devices::DeviceController*,
                                                                             devices::Connect_Button_Action action,
                                                                             int technology) {
  // A message for the technology whose panel is hidden is dropped before anything is bound, so the
  // bindings already in place stay as they are.
  if (Should_Block_Message_To_Hidden_Technology(technology)) return;
  Connect_Action_And_Target_For_Precise_Technology(action, technology);
  // The classic connect button and the version-2 Mobile button are bound only in the other
  // editions; this edition's skin has neither.
}

void Window_Backpanel::Connect_Action_And_Target_For_Precise_Technology(devices::Connect_Button_Action action,
                                                                        int technology) {
  if (!skin_Surface || !Editions().Is_Skin_Choice_Product_Ostrowave()) return;
  // Technologies 2 and 3 share the modem keys and 1 has its own list; other values bind nothing.
  if (technology == 2 || technology == 3) {
    // All keys of the list are bound in one pass because each names the button under a different
    // group state; a key left out would keep its former action when its group shows.
    for (const char* k : kCellModemConnectKeys) skin_Surface->Connect_Target_In_Panel_With_Optional_Actions(Action_For(action), k);
  } else if (technology == 1) {
    for (const char* k : kWimaxConnectKeys) skin_Surface->Connect_Target_In_Panel_With_Optional_Actions(Action_For(action), k);
  }
}

void Window_Backpanel::Change_Connection_Status_13_State_Graphics(int state, int technology) {
  // A negative state becomes 0 before the unsigned conversion, so -1 does not turn into
  // 4294967295.
  std::uint32_t s = state < 0 ? 0u : static_cast<std::uint32_t>(state);
  if (Editions().Is_Skin_Choice_Using_Filterred_Skin_Objects()) {
    if (mDeviceManager) {
      devices::DeviceController* current = mDeviceManager->currentDevice();
      int cs = current ? mDeviceManager->connectionState(current) : 0;
      // The current device's connection state overrides the caller's: with 1, 8 or 9 the button
      // gets 8. For example, a call with state 3 while the device is at 9 draws 8, and with the
      // device at 2 it draws 3.
      if (current && (cs == 1 || cs == 8 || cs == 9)) s = 8;
    }
    Set_New_Connect_State_For_Cached_Gui(s, technology);
  }
}

void Window_Backpanel::Inform_GUI_Modem_Attempting_Connect() {
  // Outside the Classic edition a probable WiMAX scan ends the notice here, so neither the resync
  // nor the timer boost below takes place.
  if (!Editions().Is_Skin_Choice_Product_Classic_Tarvel() && mDeviceManager &&
      mDeviceManager->Is_Wimax_Technology_Probably_Scanning())
    return;
  if (!Editions().Is_Skin_Choice_Product_Classic_Tarvel()) Connect_Button_Released_Resync_Interface_Skin();
  if (auto* c = Controller()) c->Speedup_Boost_All_Timers_Ten_Seconds();
}

void Window_Backpanel::Inform_GUI_Modem_Attempting_Disconnect() {
  // Unlike the connect notice, this one does not ask about scanning, so a disconnect resyncs the
  // buttons even during a scan.
  if (!Editions().Is_Skin_Choice_Product_Classic_Tarvel()) Connect_Button_Released_Resync_Interface_Skin();
  if (auto* c = Controller()) c->Speedup_Boost_All_Timers_Ten_Seconds();
}

void Window_Backpanel::Inform_GUI_Update_PRL_Result(int result) {
  if (auto* c = Controller()) c->Set_Prl_Update_Recent_Result(result, true);
}

}  // namespace main_window
