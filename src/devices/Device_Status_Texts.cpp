/*
 * Works out what the window shows for one device and pushes it through a Device_Status_Host, which
 * also answers many of the questions asked on the way. A push first lets the device check its
 * connection state, then treats it as not ready or ready. Not-ready cases push straight to the
 * host, while ready cases fill a record of button, graphic, LED, connectivity and icon that is
 * pushed in one go. The status text follows after that, once a leftover placeholder is filled.
 * Default answers of the host are defined here too, and a separate helper stores roaming records
 * read from comma-separated lines.
 */
#include "devices/Device_Status_Texts.h"

#include <fmt/format.h>

#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/Strings.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

// What one branch shows; unset parts are not pushed.
struct Outputs {
  std::string text;
  // Separates "set the button to no action" from "leave the button alone", since None is a real
  // value to push.
  bool setButton = false;
  Connect_Button_Action action = Connect_Button_Action::None;
  std::optional<int> graphic;  // already remapped or raw
  std::optional<int> led;
  std::optional<bool> connectivity;
  // When false, connectivity is pushed with a null device even though one exists, as the resetting
  // cases do.
  bool connectivityWithDevice = true;
  bool locked = false;
  std::optional<int> icon;
};

std::string replaced(std::string text, const std::string& token, const std::string& value) {
  fnd::replaceAll(text, token, value);
  return text;
}

}  // namespace

// --- host defaults

bool Device_Status_Host::airplaneModeSetting() { return sal::NQLSettings::getAirplaneMode() != 0; }

fnd::Value Device_Status_Host::findProfileForTechnology(const std::string& catagory, bool ignoreMode) {
  if (auto* profiles = ProfileManagerServices::shared()) return profiles->findProfileForTechnology(catagory, ignoreMode);
  return fnd::Value();
}

// The number answered here is the technology that showDeviceStatus() passes with its pushes. CDMA
// and GSM share 2, WiMAX is 1, and a null device or unknown category gives 0.
int Device_Status_Host::Determine_Service(DeviceController* device) {
  if (!device) return 0;
  const std::string c = device->getHardwareCatagory();
  if (c == kCatagoryCDMA || c == kCatagoryGSM) return 2;
  if (c == kCatagoryWiMAX) return 1;
  if (c == "WiFi") return 4;
  if (c == "Ethernet") return 5;
  return 0;
}

// Turns a connection state into the number of a connection-status graphic. For example 2 becomes
// 0, 4 becomes 8 and 5 becomes 99, while 3 and 6 share graphic 3.
int Device_Status_Host::remapDeviceConnectState(int state) {
  switch (state) {
    case 0: return 4;
    case 1: return 7;
    case 2: return 0;
    case 3:
    case 6: return 3;
    case 4: return 8;
    case 5: return 99;
    default:
      // An unknown state is logged and then shows the same graphic as state 2.
      app::Controller_Log(fmt::format("remapDeviceConnectState: unknown state {}", state));
      return 0;
  }
}

// After an OMA session the reset is worded as a successful activation, otherwise as a plain device
// reset.
std::string Device_Status_Host::resettingMessage() {
  return infoPlistText(resettingAfterOMA() ? "SDS_ActivationSuccessful" : "SDS_DeviceResetting");
}

bool Device_Status_Host::Is_Skin_Choice_Product_Ostrowave() {
  auto* c = app::Controller_Role<app::Controller_Device_Services>();
  // Without a controller in that role the answer is false, so callers take the path of the other
  // skins.
  return c && c->Is_Skin_Choice_Product_Ostrowave();
}

std::string Device_Status_Host::infoPlistText(const std::string& key) { return DeviceTexts::infoPlistText(key); }

std::string Device_Status_Host::multilanguageText(const std::string& key) { return app::Controller_Text(key); }

std::string Device_Status_Host::vendorText(const std::string& key) {
  if (auto* c = app::Controller_Role<app::Controller_Device_Services>())
    return c->Get_Multilanguage_String_Insert_Vender_Name(key);
  return "#####";
}

std::string Device_Status_Host::networkServiceName() {
  return DeviceTexts::infoDictionaryString("ZV_NetworkServiceName").value_or("Unknown");
}

// --- the push

std::string Device_Status_Texts::omaPhaseKey(std::int64_t phase, bool& running) {
  // Set first so that each early return leaves a defined value. The caller offers the cancel
  // button only when this comes back true.
  running = false;
  if (phase == 0) {
    app::Console_Log("SERIOUS WARNING : OMA phase should never be none when device performingOMA flag is set!");
    return "";
  }
  if (phase == 1) return "SDS_OMA_Operation_Cancelled";
  // This range shares one text, which is why the table below starts at 8.
  if (phase >= 2 && phase <= 7) {
    running = true;
    return "SDS_UpdatingOMA_Ostro";
  }
  struct Entry {
    int phase;
    const char* key;
    bool running;
  } const table[] = {{8, "SDS_UpdatingOMA_PRL_Starting", true},   {9, "SDS_UpdatingOMA_PRL", true},
                     {10, "SDS_UpdatingOMA_PRL_Success", false},  {11, "SDS_UpdatingOMA_PRL_Failure", false},
                     {12, "SDS_UpdatingOMA_PRL_NoAvailable", false}, {13, "SDS_UpdatingOMA_FUMO_Starting", true},
                     {15, "SDS_UpdatingOMA_FUMO_Starting", true}, {14, "SDS_UpdatingOMA_FUMO", true},
                     {16, "SDS_UpdatingOMA_FUMO", true},          {17, "SDS_UpdatingOMA_FUMO_Reporting", true},
                     {18, "SDS_UpdatingOMA_FUMO_Success", false}, {19, "SDS_UpdatingOMA_FUMO_Failure", false},
                     {20, "SDS_UpdatingOMA_FUMO_NoAvailable", false}};
  for (const Entry& e : table)
    if (e.phase == phase) {
      running = e.running;
      return e.key;
    }
  // An unknown phase gives no text but counts as running, so the session can still be cancelled.
  // Phase 0 also gives no text, yet counts as not running.
  app::Console_Log("SERIOUS WARNING : Unknown OMA phase!");
  running = true;
  return "";
}

void Device_Status_Texts::showDeviceStatus(DeviceController* device, Device_Status_Host& host) {
  // Comes before any state is read, so that the decisions below rest on the state after the check.
  if (device) device->checkConnectionState();
  const int tech = host.Determine_Service(device);
  auto graphic = [&](int connectState) { return host.remapDeviceConnectState(connectState); };

  bool ready = device && device->isSDKStarted();
  // In airplane mode the interface status is not consulted, so a device with a started SDK stays
  // ready and reaches the airplane-mode branch below.
  if (ready && !host.airplaneMode()) {
    std::optional<int> status = host.interfaceStatus(device->getHardwareCatagory());
    // Only a known status below 2 makes the device not ready; a host without an answer does not
    // count against it.
    ready = !status || *status >= 2;
  }

  Outputs out;
  std::string serviceName;
  // Captures the record by reference, so it pushes whatever the branches have filled in by the
  // time it is called. The text is left to the final step.
  auto push = [&](int technology) {
    // Self-activation is the one action that gets the device itself as target; the others go out
    // with a null target.
    if (out.setButton) host.Connect_Action_And_Target_For_Connect_Button_Grouping(
        out.action == Connect_Button_Action::DoDeviceSelfActivation ? device : nullptr, out.action, technology);
    if (out.graphic) host.Change_Connection_Status_13_State_Graphics(*out.graphic, technology);
    if (out.led) host.Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(*out.led);
    if (out.connectivity)
      host.Set_GUI_States_Internet_Connectivity_Possible(*out.connectivity, out.connectivityWithDevice ? device : nullptr);
    if (out.locked) host.Change_State_Indicating_Idle_Device_Locked(technology);
    if (out.icon) host.updateApplicationIcon(*out.icon);
  };

  if (!ready) {
    // A device that is already dialing keeps graphic 3 while not ready, in place of the 99 that
    // state 5 maps to.
    const bool activatedAndDialing =
        device && device->isActivated() && device->isNaiValid() && device->connectionState() == kStateConnecting;
    if (host.deviceResetting()) {
      out.text = host.resettingMessage();
      host.Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(0);
      host.Set_GUI_States_Internet_Connectivity_Possible(false, nullptr);
      // Without a device the function returns before the final text step, so the text has to be
      // pushed here, to technology 2.
      if (!device) host.Update_Connection_Status_Text(out.text, 2);
    } else if (!device || device->isShuttingDownSDK()) {
      if (host.appQuitting()) out.text = "";
      else if (host.resettingBeforeOMA() || host.resettingAfterOMA()) out.text = host.infoPlistText("SDS_DeviceResetting_Activation");
      else out.text = host.multilanguageText("SDS_NoDeviceOstrowave");
      host.Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(0);
      host.Set_GUI_States_Internet_Connectivity_Possible(false, nullptr);
      // Both technologies are cleared, because without a device the technology number is 0 and
      // names neither of them.
      for (int technology : {2, 1}) {
        host.Connect_Action_And_Target_For_Connect_Button_Grouping(nullptr, Connect_Button_Action::None, technology);
        host.Change_Connection_Status_13_State_Graphics(graphic(5), technology);
        host.Update_Service_Status_Text("", technology);
        host.Update_Connection_Status_Text(out.text, technology);
      }
      host.updateApplicationIcon(device ? device->connectionState() : 0);
    } else {
      const int state = device->connectionState();
      // SDK start-up and OMA both show the start text; otherwise the device words its own search.
      out.text = (state == kStateSDKStartup || device->performingOMA() || host.displayOMAMessage())
                     ? host.infoPlistText("SDS_StartSDK")
                     : device->searchingStatusText(false);
      host.Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(1);
      host.Set_GUI_States_Internet_Connectivity_Possible(false, device);
      host.Connect_Action_And_Target_For_Connect_Button_Grouping(nullptr, Connect_Button_Action::None, tech);
      host.Change_Connection_Status_13_State_Graphics(graphic(activatedAndDialing ? 3 : 5), tech);
      host.Update_Service_Status_Text("", tech);
    }
    // Step 4.
    host.Connect_Action_And_Target_For_Connect_Button_Grouping(nullptr, Connect_Button_Action::None, tech);
    // Repeats the graphic for all three branches above, and as the later push it decides. With an
    // OMA message showing, a dialing device ends at 99 instead of 3.
    host.Change_Connection_Status_13_State_Graphics(graphic(!host.displayOMAMessage() && activatedAndDialing ? 3 : 5), tech);
    host.Update_Service_Status_Text("", tech);
    // Everything below uses the device without a null check, so a missing one must leave here.
    if (!device) return;
  } else {
    // The service text.
    const bool activated = device->isActivated();
    const bool naiValid = device->isNaiValid();
    std::string serviceText;
    // Any one of these conditions blanks the service text: airplane mode, an OMA message, a locked
    // modem, a missing activation or an invalid NAI.
    if (!(host.airplaneMode() || host.displayOMAMessage() || device->isModemLocked() || !activated || !naiValid))
      serviceText = host.Is_Skin_Choice_Product_2_28_Tarvel() ? device->serviceType() : device->serviceTypeShortString();
    host.Update_Service_Status_Text(serviceText, tech);

    auto button = [&](Connect_Button_Action action, int connectState, bool unless3) {
      out.graphic = graphic(connectState);
      out.setButton = true;
      // The test looks at the remapped graphic, not the connect state: state 4 becomes 8 under the
      // default mapping, so the action stays, while a result of 3 would remove it.
      out.action = (unless3 && *out.graphic == 3) ? Connect_Button_Action::None : action;
    };
    auto noButton = [&](std::optional<int> connectState, std::optional<int> raw = std::nullopt) {
      out.setButton = true;
      out.action = Connect_Button_Action::None;
      // A raw graphic bypasses the mapping and wins. Callers must give one of the two, since
      // connectState is read unchecked when raw is empty.
      out.graphic = raw ? *raw : graphic(*connectState);
    };
    auto notPossible = [&](bool withDevice = true) {
      out.connectivity = false;
      out.connectivityWithDevice = withDevice;
    };

    // The first matching branch wins, so the order is the priority: reset, IOTA, self-activation
    // and OMA come before airplane mode, lock and radio off, and the connection state counts only
    // when none of them applies.
    if (host.isWaitingForReset()) {
      out.text = host.resettingMessage();
      noButton(3);
      out.led = 1;
      notPossible(false);
    } else if (device->performingIOTA()) {
      // Without OTASP support the general IOTA text is used whatever else is running. With it, a
      // PRL update is worded by whether it is done locally, and the rest reads as activating.
      const char* key = !device->supportsOTASP()        ? "SDS_UpdatingIOTA"
                        : !device->performingPRLUpdate() ? "SDS_Activating"
                        : device->isPRLUpdatingLocally() ? "SDS_UpdatingPRL_Local"
                                                         : "SDS_UpdatingPRL";
      out.text = host.vendorText(key);
      noButton(3);
      out.led = 1;
      notPossible();
    } else if (device->performingDeviceSelfActivation()) {
      out.text = host.vendorText("SDS_Activating");
      noButton(3);
      out.led = 1;
      notPossible();
    } else if (device->performingOMA() || host.displayOMAMessage()) {
      // A message the host wants displayed takes precedence over the phase the device reports.
      const std::int64_t phase =
          host.displayOMAMessage() ? static_cast<std::int64_t>(host.displayOMAMessageType()) : device->currentOMAPhase();
      bool running = false;
      const std::string key = omaPhaseKey(phase, running);
      out.text = key.empty() ? std::string() : host.infoPlistText(key);
      if (running) button(Connect_Button_Action::CancelOMA, 4, true);
      else noButton(5);
      out.led = 1;
      notPossible();
    } else if (host.airplaneModeSetting()) {
      out.text = host.infoPlistText("SDS_AirplaneMode");
      noButton(5);
      out.led = 0;
      notPossible();
    } else if (device->isModemLocked()) {
      out.text = host.infoPlistText("SDS_DeviceLocked");
      noButton(5);
      out.led = 0;
      notPossible();
      out.locked = true;
    } else if (!device->isEnabled()) {
      std::string radioOff = host.infoPlistText("SDS_DeviceRadioOff");
      if (host.isWaitingForWiMAX()) radioOff = host.multilanguageText("SDS_SwitchingTo4G");
      // Checked second, so if both waiting flags are set the 3G text replaces the 4G one.
      if (host.isWaitingFor3g()) radioOff = host.multilanguageText("SDS_SwitchingTo3G");
      out.text = device->sdkStartingString(radioOff);
      noButton(5);
      out.led = 0;
      notPossible();
      out.locked = true;
    } else {
      int state = device->connectionState();
      // Without activation or a valid NAI the real connection state is ignored, and the idle case
      // then explains what is missing.
      if (!activated || !naiValid || host.displayOMAMessage()) state = kStateIdle;
      // A stored disconnect message lives only through the two disconnect states. Any other state
      // clears it, so a later disconnect does not show an old reason.
      if (state != kStateDisconnecting && state != kStateDisconnected) host.setDisconnectStatusMessage(std::nullopt);
      switch (state) {
        case kStateIdle: {
          if (!activated && naiValid && !host.displayOMAMessage() && device->repairedDefectiveActivationFlag()) {
            const std::string stars(68, '*');
            app::Controller_Log(stars);
            app::Controller_Log("WARNING : Device briefly had defective activation status! Repaired !");
            app::Controller_Log(stars);
          }
          if (host.deviceResetting()) {
            out.text = host.resettingMessage();
            out.led = 0;
            notPossible(false);
          } else if (!activated || !naiValid || host.displayOMAMessage()) {
            if (device->isSDKStarted()) {
              out.text = host.displayOMAMessage() ? host.infoPlistText("SDS_OMA_Operation_Cancelled")
                         : (host.resettingBeforeOMA() || host.resettingAfterOMA())
                             ? host.infoPlistText("SDS_DeviceResetting_Activation")
                             : host.infoPlistText("SDS_NotActive");
            } else {
              out.text = host.appQuitting() ? "" : host.multilanguageText("SDS_NoDeviceOstrowave");
            }
            if (!activated && device->isActivatableViaDSA()) {
              out.setButton = true;
              out.action = Connect_Button_Action::DoDeviceSelfActivation;
              // Graphic 12 is set directly and does not go through the mapping.
              out.graphic = 12;
            } else {
              noButton(5);
            }
            out.led = 1;
            notPossible();
          } else if (host.quickCancelConnect()) {
            // The state is still idle here, but the window already shows connecting and offers to
            // disconnect.
            out.text = device->connectingStatusText();
            button(Connect_Button_Action::UserDisconnect, 4, true);
            out.led = 1;
            notPossible();
          } else {
            std::string idle;
            if (host.Is_Skin_Choice_Product_Ostrowave()) {
              idle = device->idleStatusText();
            } else if (host.Is_Skin_Choice_Product_Q_Lattice() && !host.Is_Skin_Choice_Product_Q_Lattice_Pre_2_04()) {
              std::optional<std::string> ready = host.featureFileReadyText();
              // The "%s" of the ready text is turned into "%@" so that the replacement below fills
              // it. With no ready text the line is just the service name.
              idle = ready ? replaced(*ready, "%s", "%@") : "%@";
            } else {
              idle = host.infoPlistText("SDS_Idle");
            }
            serviceName = host.networkServiceName();
            out.text = replaced(idle, "%@", serviceName);
            button(Connect_Button_Action::UserConnect, 2, false);
            out.led = 1;
            notPossible();
          }
          break;
        }
        case kStateConnecting:
          out.text = device->connectingStatusText();
          button(Connect_Button_Action::UserDisconnect, 4, true);
          out.led = 2;
          notPossible();
          out.icon = 1;
          break;
        case kStateConnected: {
          if (!host.Is_Skin_Choice_Product_Classic_Tarvel()) {
            out.text = host.infoPlistText("SDS_ConnectedTo");
            fnd::Value profile = device->getProfileManagerProfile();
            // The device's own profile comes first; the lookup by category is only the fallback.
            if (profile.isNull()) profile = host.findProfileForTechnology(device->getHardwareCatagory(), false);
            std::optional<std::string> name = profile["Veldra Profile Name"].getString();
            // Without a profile name the "%@" stays in the text, and the final step then fills it
            // with the product name.
            if (name) {
              if (device->isRoaming()) *name += host.infoPlistText("SDS_Roaming");
              out.text = replaced(out.text, "%@", *name);
            }
          } else {
            serviceName = host.networkServiceName();
            out.text = replaced(host.infoPlistText("SDS_Connected_Classic"), "%@", serviceName);
          }
          button(Connect_Button_Action::UserDisconnect, 0, false);
          out.led = 3;
          out.connectivity = true;
          out.icon = 2;
          break;
        }
        case kStateDisconnecting:
        case kStateDisconnected: {
          std::optional<std::string> stored = host.disconnectedStatusMessage();
          out.text = stored ? *stored
                            : host.infoPlistText(state == kStateDisconnecting ? "SDS_Disconnecting" : "SDS_Disconnected");
          // Graphic 8 is given raw; it is the number that connect state 4 maps to by default.
          noButton(std::nullopt, 8);
          out.led = 1;
          notPossible();
          out.icon = state;
          break;
        }
        case kStateSDKStartup:
        case kStateSDKShutdown:
          out.text = host.infoPlistText(state == kStateSDKStartup ? "SDS_StartSDK" : "SDS_StopSDK");
          noButton(3);
          out.led = 1;
          notPossible();
          break;
        case kStateNoDevice:
          out.text = host.deviceResetting() ? host.resettingMessage()
                     : host.appQuitting()   ? std::string()
                                            : host.multilanguageText("SDS_NoDeviceOstrowave");
          noButton(3);
          out.led = 0;
          notPossible();
          break;
        case kStateAuthentication:
        case kStateGettingIP:
          out.text = host.infoPlistText(state == kStateAuthentication ? "SDS_DeviceAuth" : "SDS_DeviceGettingIP");
          button(Connect_Button_Action::UserDisconnect, 4, true);
          out.led = 2;
          notPossible();
          break;
        case kStateSearchingForNetwork:
        case kStateNotReady:
          out.text = device->searchingStatusText(true);
          noButton(std::nullopt, 8);
          out.led = 1;
          notPossible();
          out.icon = state;
          break;
        default:
          // An unlisted state leaves text empty and sets neither LED nor icon, so those two are
          // not pushed.
          noButton(5);
          notPossible();
          break;
      }
    }
    push(tech);
  }

  // The final text step.
  std::string text = out.text;
  // Fills what the branches left open. "%@" takes the product name, and "%s" is looked at only
  // when no "%@" is present.
  if (text.find("%@") != std::string::npos) {
    text = replaced(text, "%@", device->productName().value_or("(null)"));
  } else if (text.find("%s") != std::string::npos) {
    // Reuses the name a branch has already fetched and asks the host only if there is none.
    if (serviceName.empty()) serviceName = host.networkServiceName();
    text = replaced(text, "%s", serviceName);
  }
  host.Update_Connection_Status_Text(text, tech);
  // A dual-mode device also writes the text of technology 1, which is blank unless a switch to
  // WiMAX is awaited. A device with a sibling controller blanks that of technology 2 instead.
  if (device->supportsDualMode()) {
    host.Update_Connection_Status_Text(host.isWaitingForWiMAX() ? host.multilanguageText("SDS_SwitchingTo4G") : "", 1);
  } else if (device->siblingDeviceController()) {
    host.Update_Connection_Status_Text("", 2);
  }
}

void Device_Status_Texts::recordRoamingState(const std::string& line, fnd::Value& roaming) {
  fnd::Value fields(fnd::Value::Array{});
  size_t start = 0;
  for (;;) {
    size_t comma = line.find(',', start);
    // Empty fields are kept, so "a,b,,d,e" yields five fields and a trailing comma adds an empty
    // last one.
    fields.append(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Only a line with exactly four commas is recorded; any other, including an empty line, leaves
  // the roaming value untouched.
  if (fields.size() != 5) return;
  // A value that is not yet a dictionary is replaced by an empty one, so the caller may start with
  // a null value. Records are filed under their first field.
  if (!roaming.isDictionary()) roaming = fnd::Value(fnd::Value::Dictionary{});
  roaming.set(fields[0].toString(), fields);
}

}  // namespace devices
