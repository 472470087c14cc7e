// NQLDeviceManager: creation and set-up, the vendor table, lookups over it, plain accessors, the
// feature tables and the ERI list.

#include "devices/NQLDeviceManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceAlerts.h"
#include "devices/DeviceController.h"
#include "devices/DeviceControllerFactory.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/Device_Manager_Window.h"
#include "devices/GPSManagerServices.h"
#include "devices/HardwareNodeServices.h"
#include "devices/NQLHardwareNode.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/Bytes.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

NQLDeviceManager* gDeviceManager = nullptr;

struct Vender_Row {
  std::uint16_t vendor;
  const char* className;
  const char* uniqueID;
};
constexpr Vender_Row kVenderTable[] = {
    {0x198F, "WiMAXDeviceController", "Moto_4G"},
    {0x19D2, "WiMAXDeviceController", "ZTE_4G"},
    {0x0489, "WiMAXDeviceController", "FoxCom_4G"},
    {0x1199, "SierraDeviceController", "Sierra_3G"},
};

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

app::Controller_Device_Manager_Services* role() { return app::Controller_Role<app::Controller_Device_Manager_Services>(); }

std::optional<std::string> feature(const std::string& path) {
  if (app::Controller_Services* c = app::tarvelCMAppDelegate()) return c->Get_Feature(path);
  return std::nullopt;
}

std::optional<std::string> resourcePath(const std::string& name) {
  if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle())
    return redirect->Get_Resource_Path(std::nullopt, name);
  app::Resource_Path bundleOnly;
  return bundleOnly.Get_Resource_Path(std::nullopt, name);
}

// The fixed names of `convertWindowsDeviceNamesToMac:deviceModel:`.
constexpr const char* kWindowsDeviceName = "Sierra Wireless AirCard";
constexpr const char* kWindowsDeviceModel = "AC597E";
constexpr const char* kMacDeviceModel = "AirCard 597E";

}  // namespace

// ----------------------------------------------------------------------------- creation

NQLDeviceManager::NQLDeviceManager(fnd::RunLoop* loop)
    : mLoop(loop ? loop : &fnd::RunLoop::main()), mTickOrigin(mLoop->now()), mAliveToken(std::make_shared<int>(0)) {}

NQLDeviceManager::~NQLDeviceManager() {
  fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
  if (mSleepObserver) center.removeObserver(mSleepObserver);
  if (mWakeObserver) center.removeObserver(mWakeObserver);
  mAliveToken.reset();
  for (auto& weak : mDelayedCalls)
    if (auto t = weak.lock()) t->invalidate();
  for (std::shared_ptr<fnd::Timer>* t : {&mSearchMessageToggleTimer, &mStartAutoConnectTimer, &mDisplayOMAMessageTimeout})
    if (*t) (*t)->invalidate();
  // The controllers outlive no manager: they forget it before they go.
  for (auto& [vendor, c] : mSupportedVenderDictionary)
    if (c && c->delegate() == this) c->setDelegate(nullptr);
  if (HardwareTreeServices::shared() == this) HardwareTreeServices::setShared(nullptr);
}

NQLDeviceManager& NQLDeviceManager::sharedDeviceManager() {
  if (!gDeviceManager) {
    gDeviceManager = new NQLDeviceManager(&fnd::RunLoop::main());
    HardwareTreeServices::setShared(gDeviceManager);
    gDeviceManager->initDeviceManager();
  }
  return *gDeviceManager;
}

bool NQLDeviceManager::sharedExists() { return gDeviceManager != nullptr; }

void NQLDeviceManager::releaseShared() {
  delete gDeviceManager;
  gDeviceManager = nullptr;
}

std::shared_ptr<fnd::Timer> NQLDeviceManager::performAfterDelay(double delay, std::function<void()> fn,
                                                                fnd::ModeSet modes) {
  std::weak_ptr<int> alive = mAliveToken;
  auto timer = mLoop->performAfterDelay(delay, [alive, fn = std::move(fn)] {
    if (!alive.expired()) fn();
  }, modes);
  mDelayedCalls.erase(std::remove_if(mDelayedCalls.begin(), mDelayedCalls.end(),
                                     [](const std::weak_ptr<fnd::Timer>& w) {
                                       auto t = w.lock();
                                       return !t || !t->isValid();
                                     }),
                      mDelayedCalls.end());
  mDelayedCalls.push_back(timer);
  return timer;
}

void NQLDeviceManager::performOnMainThread(std::function<void()> fn) {
  std::weak_ptr<int> alive = mAliveToken;
  mLoop->post([alive, fn = std::move(fn)] {
    if (!alive.expired()) fn();
  });
}

void NQLDeviceManager::log(const std::string& line) const { app::Controller_Log(line); }

std::string NQLDeviceManager::localized(const std::string& key, const std::string& fallback) {
  std::string text = app::Controller_Text(key);
  if (text.empty() || text == "#####" || text == key) return fallback;
  return text;
}

int NQLDeviceManager::alert(const std::string& message, const std::string& info, bool allowIgnore, bool allowCancel,
                            const std::string& defaultButton, const std::string& otherButton) {
  auto alerts = DeviceAlerts::shared();
  if (!alerts) return 0;
  return alerts->displayAlert(message, info, allowIgnore, allowCancel, defaultButton, otherButton);
}

ProfileManagerServices* NQLDeviceManager::profileManager() const {
  return mProfilesGiven ? mProfileManager : ProfileManagerServices::shared();
}

bool NQLDeviceManager::autoConnectPreference() const { return sal::NQLSettings::isPreferenceSet("Auto Connect", false); }

// ----------------------------------------------------------------------------- set-up

void NQLDeviceManager::initDeviceManager() {
  initSupportedVenders();
  loadERIList();
  mAirplaneMode = static_cast<int>(sal::NQLSettings::getAirplaneMode());
  if (!mTreeGiven) mHardwareDataSource = &Device_Manager_Tree::sharedHardwareDataSource();
    // The manager always starts with auto connect on.
  sal::NQLSettings::setPreference("Auto Connect", true);
  setAutoConnect(autoConnectPreference());
  fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
  if (!mSleepObserver)
    mSleepObserver = center.addObserver(this, NSWorkspaceWillSleepNotification, nullptr,
                                        [this](const fnd::Notification&) { machineWillSleep(); });
  if (!mWakeObserver)
    mWakeObserver = center.addObserver(this, NSWorkspaceDidWakeNotification, nullptr,
                                       [this](const fnd::Notification&) { machineDidWake(); });
  if (!mViewGiven)
    if (auto* r = role()) mUIDelegate = r->Get_Device_Manager_Window();
  if (mUIDelegate) mUIDelegate->initSkinStates();
  loadMinSignalStrength();
  loadCiNRLookupTable();
  loadRSSILookupTable();
  setBlockingOpenSdkAnimation(true);
  if (auto* gps = GPSManagerServices::shared()) gps->setCurrentGPSDevice(nullptr);
}

void NQLDeviceManager::initSupportedVenders() {
  mSupportedVenderDictionary.clear();
  mVenderClassNames.clear();
  for (const Vender_Row& row : kVenderTable) {
    std::shared_ptr<DeviceController> c = DeviceControllerFactory::make(row.className, mLoop);
    if (!c) {
      log(fmt::format("Device controller class {} cannot be made: USB vendor x{:04x} stays unsupported",
                      row.className, row.vendor));
      continue;
    }
    c->setDelegate(this);
    c->setUniqueID(std::string(row.uniqueID));
    mSupportedVenderDictionary[row.vendor] = std::move(c);
    mVenderClassNames[row.vendor] = row.className;
  }
}

// ----------------------------------------------------------------------------- vendor table

DeviceController* NQLDeviceManager::controllerForVender(std::uint16_t vendor) const {
  auto it = mSupportedVenderDictionary.find(vendor);
  return it == mSupportedVenderDictionary.end() ? nullptr : it->second.get();
}

std::vector<DeviceController*> NQLDeviceManager::supportedVenderControllers() {
  std::vector<DeviceController*> out;
  for (auto& [vendor, c] : mSupportedVenderDictionary) out.push_back(c.get());
  return out;
}

bool NQLDeviceManager::isVenderSupported(std::uint16_t vendor, std::uint16_t productID) {
  DeviceController* c = controllerForVender(vendor);
  return c && c->isProductSupported(productID);
}

bool NQLDeviceManager::isVenderWiMAX(std::uint16_t vendor) {
  auto it = mVenderClassNames.find(vendor);
  return it != mVenderClassNames.end() && it->second == "WiMAXDeviceController" && controllerForVender(vendor);
}

bool NQLDeviceManager::isManufacturerSupported(const std::string& name) {
  for (DeviceController* c : supportedVenderControllers()) {
    const std::string& prefix = c->shortManufactererName();
    if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

bool NQLDeviceManager::convertWindowsDeviceNamesToMac(std::string& name, std::string& model) {
  if (name.empty() || model.empty()) return false;
  if (!equalsIgnoringCase(name, kWindowsDeviceName) || !equalsIgnoringCase(model, kWindowsDeviceModel)) return false;
  model = kMacDeviceModel;
  return true;
}

std::optional<fnd::Value> NQLDeviceManager::loadBundleDictionary(const std::string& name) {
  auto path = resourcePath(name);
  if (!path) return std::nullopt;
  fnd::Value dictionary;
  if (!fnd::plist::readFile(*path, dictionary).ok || !dictionary.isDictionary()) return std::nullopt;
  return dictionary;
}

bool NQLDeviceManager::deviceUpdatesViaOMA(std::uint16_t vendor, std::uint16_t productID) {
  if (!mDeviceNameTranslationForOMAUpdates) mDeviceNameTranslationForOMAUpdates = loadBundleDictionary("DeviceUpdatesViaOMA.plist");
  if (!mDeviceNameTranslationForOMAUpdates) return false;
  const std::string key = fmt::format("{:04X}.{:04X}", vendor, productID);
  log(fmt::format("deviceUpdatesViaOMA Key: {}", key));
  const std::string* name = (*mDeviceNameTranslationForOMAUpdates)[key].string();
  if (!name) return false;
  log(fmt::format("deviceUpdatesViaOMA Translated Name: {}", *name));
  if (feature(fnd::substitute("fm ::group ::feature :>id :=WWAN ::setting :>id :=DeviceUpdatesViaOMA ::%@", {*name}))) {
    log(fmt::format("Device supports updates for firmware and PRL over OMA: {}, [{}]", *name, key));
    return true;
  }
  if (feature(fnd::substitute("fm ::group ::feature :>id :=WWAN ::setting :>id :=PrlUpdatesViaOMA ::%@", {*name}))) {
    log(fmt::format("Device supports updates for PRL (and possibly firmware) over OMA: {}, [{}]", *name, key));
    return true;
  }
  if (feature(fnd::substitute("fm ::group ::feature :>id :=WWAN ::setting :>id :=FwUpdatesViaOMA ::%@", {*name}))) {
    log(fmt::format("Device supports updates for firmware-only over OMA: {}, [{}]", *name, key));
    return true;
  }
  return false;
}

bool NQLDeviceManager::deviceSupportsDSA(std::uint16_t vendor, std::uint16_t productID) {
  if (!mDeviceNameTranslationForDSA) mDeviceNameTranslationForDSA = loadBundleDictionary("DeviceSelfActivation.plist");
  if (!mDeviceNameTranslationForDSA) return false;
  const std::string key = fmt::format("{:04X}.{:04X}", vendor, productID);
  log(fmt::format("deviceSupportsDSA Key: {}", key));
  const std::string* name = (*mDeviceNameTranslationForDSA)[key].string();
  if (!name) return false;
  log(fmt::format("deviceSupportsDSA Translated Name: {}", *name));
  if (feature(fnd::substitute("fm ::group ::feature :>id :=DSA ::setting :>id :=ActivationSupportedDevices ::value :>id :=%@",
                              {*name}))) {
    log(fmt::format("Device supports DSA: {}, [{}]", *name, key));
    return true;
  }
  return false;
}

std::string NQLDeviceManager::hardwareKeyForTechnologyIcon(int technology) {
  switch (technology) {
    case 1: return "WiMAX";
    case 2: return "CDMA Devices";
    case 3: return "GSM Devices";
    case 4: return "WiFi";
    case 5: return "Ethernet";
    default: return "Other";
  }
}

int NQLDeviceManager::Determine_Service(DeviceController* device) {
  if (!device) return mLastTechnology;
  const std::string catagory = device->getHardwareCatagory();
  int technology = 0;
  if (equalsIgnoringCase(catagory, "CDMA Devices") || equalsIgnoringCase(catagory, "GSM Devices")) technology = 2;
  else if (equalsIgnoringCase(catagory, "WiMAX")) technology = 1;
  else if (equalsIgnoringCase(catagory, "WiFi")) technology = 4;
  else if (equalsIgnoringCase(catagory, "Ethernet")) technology = 5;
  if (technology != mLastTechnology && device == mCurrentDevice) mLastTechnology = technology;
  return technology;
}

// ----------------------------------------------------------------------------- feature tables

void NQLDeviceManager::loadMinSignalStrength() {
  mMinSignalStrength = -105;
  if (auto v = feature("fm ::group ::feature :>id :=WiMax ::setting :>id :=DualMode.Cdma.MinRssi ::value"))
    mMinSignalStrength = fnd::intValue(*v);
}

void NQLDeviceManager::loadCiNRLookupTable() {
  if (!cinrLookupTable_) {
    cinrLookupTable_.emplace();
    if (auto* r = role()) {
      for (const std::string& text : r->Get_Feature_Node_Texts("fm ::group ::feature :>id :=WiMAX ::setting :>id :=CINRLookupTable")) {
        auto fields = split(text, ",");
        cinrLookupTable_->push_back(fields.empty() || fields[0].empty() ? "0" : fields[0]);
      }
    }
  }
  if (mCurrentDevice) mCurrentDevice->loadCiNRTable();
}

void NQLDeviceManager::loadRSSILookupTable() {
  rssiLookupTable_.clear();
  if (auto* r = role()) {
    for (const std::string& text : r->Get_Feature_Node_Texts("fm ::group ::feature :>id :=WiMAX ::setting :>id :=RSSILookupTable")) {
      auto fields = split(text, ",");
      rssiLookupTable_.push_back(fields.size() < 2 || fields[1].empty() ? "0" : fields[1]);
    }
  }
  if (mCurrentDevice) mCurrentDevice->loadRSSITable();
}

fnd::Value NQLDeviceManager::cinrLookupTable() {
  fnd::Value::Array out;
  if (cinrLookupTable_)
    for (const std::string& s : *cinrLookupTable_) out.emplace_back(s);
  return fnd::Value(std::move(out));
}

fnd::Value NQLDeviceManager::rssiLookupTable() {
  fnd::Value::Array out;
  for (const std::string& s : rssiLookupTable_) out.emplace_back(s);
  return fnd::Value(std::move(out));
}

void NQLDeviceManager::loadERIList() {
  clearLastERI();
  mERIDictionary.clear();
  mHasERIList = false;
  auto path = resourcePath("ERIList.txt");
  if (!path) return;
  fnd::Bytes bytes;
  if (!fnd::files::readFile(*path, bytes).ok) return;
  mHasERIList = true;
  const std::string text(bytes.begin(), bytes.end());
  for (const std::string& line : split(text, "\r\n")) {
    auto fields = split(line, ",");
    if (fields.size() == 5) mERIDictionary[fields[0]] = fields;
  }
}

// ----------------------------------------------------------------------------- queries

DeviceController* NQLDeviceManager::currentReadyDevice() {
  DeviceController* d = mCurrentDevice;
  if (!d || !d->isSDKStarted() || d->firmwareVersion() == "Unknown") return nullptr;
  if (HardwareNodeServices* node = d->getNodeForDevice()) {
    auto* hardware = dynamic_cast<NQLHardwareNode*>(node);
    if (hardware && hardware->itemInUse() == 0) return nullptr;
  }
  return d;
}

std::vector<DeviceController*> NQLDeviceManager::attachedDeviceArray() {
  std::vector<DeviceController*> out;
  for (DeviceController* c : supportedVenderControllers())
    if (c->isDeviceAttached()) out.push_back(c);
  return out;
}

int NQLDeviceManager::countAttachedDevices() { return static_cast<int>(attachedDeviceArray().size()); }

DeviceController* NQLDeviceManager::findAttachedDeviceForTechnology(const std::string& catagory, bool ignoringNodes) {
  for (DeviceController* c : supportedVenderControllers()) {
    if (c->getHardwareCatagory() != catagory) continue;
    if (c->isSDKStarted() || c->isSleeping()) return c;
    if (!ignoringNodes) {
      auto* node = dynamic_cast<NQLHardwareNode*>(c->getNodeForDevice());
      if (node && node->isItemAttached()) return c;
    }
  }
  return nullptr;
}

DeviceController* NQLDeviceManager::findAttachedDualModeDeviceForTechnology(const std::string& catagory) {
  for (DeviceController* c : supportedVenderControllers()) {
    if (c->getHardwareCatagory() != catagory || !c->supportsDualMode()) continue;
    auto* node = dynamic_cast<NQLHardwareNode*>(c->getNodeForDevice());
    if (node && node->isItemAttached()) return c;
  }
  return nullptr;
}

DeviceController* NQLDeviceManager::findConnectedDeviceForTechnology(const std::string& catagory) {
  for (DeviceController* c : supportedVenderControllers())
    if (c->getHardwareCatagory() == catagory && c->isConnected()) return c;
  return nullptr;
}

DeviceController* NQLDeviceManager::findSiblingDevice(DeviceController* device) {
  for (DeviceController* c : supportedVenderControllers())
    if (c->siblingDeviceController() == device) return c;
  return nullptr;
}

DeviceController* NQLDeviceManager::findDualModeDeviceForDeviceUsingProductID(std::uint32_t productID,
                                                                              bool ignoringLock) {
  for (DeviceController* c : supportedVenderControllers()) {
    bool dual = ignoringLock ? c->supportsDualModeWhileUnlocked() : c->supportsDualMode();
    if (dual && static_cast<std::uint32_t>(c->siblingProductID()) == productID) return c;
  }
  return nullptr;
}

DeviceController* NQLDeviceManager::findDualModeDeviceForDeviceUsingMacAddress(const std::string& address) {
  log(fmt::format("Try To Find Dual Mode Device Using Mac Address: {}", address));
  for (DeviceController* c : supportedVenderControllers())
    if (c->supportsDualMode() && c->siblingMACAddress() == address) return c;
  return nullptr;
}

DeviceController* NQLDeviceManager::findDeviceWithInterfaceKey(const std::optional<std::string>& key) {
  if (!key) return nullptr;
  for (DeviceController* c : supportedVenderControllers())
    if (c->isDeviceAttached() && c->savedServiceID() == key) return c;
  for (DeviceController* c : supportedVenderControllers())
    if (c->manufacturer() == *key) return c;
  return nullptr;
}

namespace {
bool isWWAN(const std::string& catagory) { return catagory == "CDMA Devices" || catagory == "GSM Devices"; }
}  // namespace

bool NQLDeviceManager::Is_Any_Wimax_Technology_Dual_Mode() {
  for (DeviceController* c : supportedVenderControllers())
    if (c->isSDKStarted() && c->getHardwareCatagory() == "WiMAX" && c->supportsDualMode()) return true;
  return false;
}

bool NQLDeviceManager::Is_Any_Wwan_Technology_Dual_Mode() {
  for (DeviceController* c : supportedVenderControllers())
    if (c->isSDKStarted() && isWWAN(c->getHardwareCatagory()) && c->supportsDualMode()) return true;
  return false;
}

bool NQLDeviceManager::Is_Any_Wimax_Technology_Truly_Connected() {
  for (DeviceController* c : supportedVenderControllers())
    if (c->isSDKStarted() && c->getHardwareCatagory() == "WiMAX" && c->isConnected()) return true;
  return false;
}

bool NQLDeviceManager::Is_Any_WWAN_Technology_Truly_Connected() {
  for (DeviceController* c : supportedVenderControllers())
    if (c->isSDKStarted() && isWWAN(c->getHardwareCatagory()) && c->isConnected()) return true;
  return false;
}

bool NQLDeviceManager::Is_Any_WWAN_Or_Wimax_Technology_Truly_Connected() {
  return Is_Any_Wimax_Technology_Truly_Connected() || Is_Any_WWAN_Technology_Truly_Connected();
}

bool NQLDeviceManager::Is_WWAN_Technology_Probably_Connected() {
  if (!mHardwareDataSource) return false;
  return mHardwareDataSource->getInterfaceStatus("CDMA Devices") > 5 ||
         mHardwareDataSource->getInterfaceStatus("GSM Devices") > 5;
}

bool NQLDeviceManager::Is_Wimax_Technology_Probably_Connected() {
  return mHardwareDataSource && mHardwareDataSource->getInterfaceStatus("WiMAX") > 5;
}

bool NQLDeviceManager::Is_WWAN_Or_Wimax_Technology_Probably_Connected() {
  return Is_WWAN_Technology_Probably_Connected() || Is_Wimax_Technology_Probably_Connected();
}

bool NQLDeviceManager::Is_WWAN_Or_Wimax_Technology_User_Locked() {
  for (DeviceController* c : supportedVenderControllers()) {
    const std::string cat = c->getHardwareCatagory();
    if (c->isSDKStarted() && (isWWAN(cat) || cat == "WiMAX") && (c->isModemLocked() || c->willModemBeLocked()))
      return true;
  }
  return false;
}

void NQLDeviceManager::Is_Any_Attached_Technology_Workmode_0_1_Or_2(bool* has_Workmode_0, bool* has_Workmode_1,
                                                                    bool* has_Workmode_2) {
  bool w0 = false, w1 = false, w2 = false;
  for (DeviceController* c : supportedVenderControllers()) {
    if (!c->isSDKStarted()) continue;
    int mode = c->workMode();
    if (mode == 0) w0 = true;
    else if (mode == 1) w1 = true;
    else if (mode == 2 || mode == -1) w2 = true;
    if (w0 && w1 && w2) break;
  }
  if (has_Workmode_0) *has_Workmode_0 = w0;
  if (has_Workmode_1) *has_Workmode_1 = w1;
  if (has_Workmode_2) *has_Workmode_2 = w2;
}

bool NQLDeviceManager::Is_Wimax_Technology_Probably_Scanning() { return m_status_Wimax == 3 || m_status_Wimax == 5; }

bool NQLDeviceManager::Modified_Is_Wimax_Technology_Probably_Scanning() {
  DeviceController* ready = currentReadyDevice();
  if (ready && ready->getConnectionState() == kStateIdle) return false;
  return Is_Wimax_Technology_Probably_Scanning();
}

bool NQLDeviceManager::Is_Probably_Showing_4G_Panel_Items() {
  return mUIDelegate && mUIDelegate->Is_Probably_Showing_4G_Panel_Items();
}

// ----------------------------------------------------------------------------- accessors

void NQLDeviceManager::setWaitForWiMAXDevice(bool wait) {
  if (wait != mWaitForWiMAXDevice) log(fmt::format("setWaitForWiMAXDevice: {}", wait ? 1 : 0));
  mWaitForWiMAXDevice = wait;
  if (!wait && mHardwareDataSource) mHardwareDataSource->interfaceChanged(std::nullopt, false);
}

void NQLDeviceManager::setWaitFor3gDevice(bool wait) {
  if (wait != mWaitFor3gDevice) log(fmt::format("setWaitFor3gDevice: {}", wait ? 1 : 0));
  mWaitFor3gDevice = wait;
}

void NQLDeviceManager::setSwitchingTo3g(bool switching) {
  if (switching != mSwitchingTo3gInvoked) log(fmt::format("setSwitchingTo3g: {}", switching ? 1 : 0));
  mSwitchingTo3gInvoked = switching;
}

void NQLDeviceManager::setBlockingOpenSdkAnimation(bool on) {
  mBlockingOpenSdkAnimation = mDeviceResetting ? true : on;
  log(fmt::format("Block Animation State: {}", mBlockingOpenSdkAnimation ? 1 : 0));
}

void NQLDeviceManager::set3gFallback(bool on) {
  m3gFallbackEnabled = on;
  log(fmt::format("3G fallback state: {}", on ? 1 : 0));
}

bool NQLDeviceManager::stateControlPolled() { return mCurrentDevice && mCurrentDevice->stateControlPolled(); }

void NQLDeviceManager::resetPowerBarsDebugCounts() {
  mPreviousPowerbarsDebugTotal = 0;
  mDeviatingPowerbarsDebugTotal = 0;
  mPreviousPowerbars = Powerbars_Record();
  mPreviousMaxPowerbars = Powerbars_Record();
}

void NQLDeviceManager::Inform_GUI_Modem_Attempting_Disconnect() {
  if (mUIDelegate) mUIDelegate->Inform_GUI_Modem_Attempting_Disconnect();
}

void NQLDeviceManager::Inform_GUI_Update_PRL_Result(int result) {
  if (mUIDelegate) mUIDelegate->Inform_GUI_Update_PRL_Result(result);
}

void NQLDeviceManager::Display_WWAN_Grouping_Items_Over_Wimax() {
  // The manager itself is the argument: a non-nil object, read as YES.
  if (mUIDelegate) mUIDelegate->Display_WWAN_Grouping_Items_Over_Wimax(true);
}

void NQLDeviceManager::Recognize_Possibly_New_Device_States_And_Reorg_Views() {
  if (mUIDelegate) mUIDelegate->Recognize_Possibly_New_Device_States_And_Reorg_Views();
}

void NQLDeviceManager::showInfoString(const std::string& line) {
  if (mUIDelegate) mUIDelegate->showInfoString(line);
}

void NQLDeviceManager::Acknowledge_Device_Connecting(DeviceController* device) {
  if (auto* r = role()) r->Acknowledge_Device_Connecting(true, device);
}

void NQLDeviceManager::Acknowledge_Device_Disconnecting(DeviceController* device) {
  if (auto* r = role()) r->Acknowledge_Device_Connecting(false, device);
}

void NQLDeviceManager::monitorSignalForDevice(DeviceController* device, const std::string& catagory) {
  mTechnologySignalDevices[catagory] = device;
}

DeviceController* NQLDeviceManager::signalDeviceForTechnology(const std::string& catagory) const {
  auto it = mTechnologySignalDevices.find(catagory);
  return it == mTechnologySignalDevices.end() ? nullptr : it->second;
}

void NQLDeviceManager::displayNotification() {
  if (auto* r = role()) r->showNotification("The State Machine Is Being Tested");
}

void NQLDeviceManager::Change_State_Via_Enum_For_All_Service_Panels() {
  if (mUIDelegate) mUIDelegate->Change_State_Via_Enum_For_All_Service_Panels();
}

void NQLDeviceManager::Set_GUI_States_Internet_Connectivity() {
  if (mUIDelegate) mUIDelegate->Set_GUI_States_Internet_Connectivity();
}

// ----------------------------------------------------------------------------- status host

std::optional<int> NQLDeviceManager::interfaceStatus(const std::string& catagory) {
  if (!mHardwareDataSource) return std::nullopt;
  return mHardwareDataSource->getInterfaceStatus(catagory);
}

bool NQLDeviceManager::appQuitting() {
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  return c && c->Get_App_Quitting_Now();
}

fnd::Value NQLDeviceManager::findProfileForTechnology(const std::string& catagory, bool ignoreMode) {
  return profileManager() ? profileManager()->findProfileForTechnology(catagory, ignoreMode) : fnd::Value();
}

bool NQLDeviceManager::Is_Skin_Choice_Product_Classic_Tarvel() {
  auto* r = role();
  return r && r->Is_Skin_Choice_Product_Classic_Tarvel();
}

// The edition tests the status push asks besides the controller's device-manager role: the main
// window role carries them.
bool NQLDeviceManager::Is_Skin_Choice_Product_Q_Lattice() {
  auto* r = app::Controller_Role<app::Controller_Main_Window_Services>();
  return r && r->Is_Skin_Choice_Product_Q_Lattice();
}

bool NQLDeviceManager::Is_Skin_Choice_Product_Q_Lattice_Pre_2_04() {
  // A build of the Q-Lattice edition before 2.04 is not made from this source: only a Q-Lattice
  // build could answer YES, and none of the controller's roles carries the test.
  return false;
}

bool NQLDeviceManager::Is_Skin_Choice_Product_2_28_Tarvel() {
  auto* r = app::Controller_Role<app::Controller_Main_Window_Services>();
  return r && r->Is_Skin_Choice_Product_2_28_Tarvel();
}

std::optional<std::string> NQLDeviceManager::featureFileReadyText() {
  auto* r = role();
  const app::Feature_File_Strings_Rec* cached = r ? r->Get_Feature_File_Strings_Rec() : nullptr;
  if (!cached || !cached->gPRS_Ready_Status_Result || !cached->gPRS_Ready_Status_Text) return std::nullopt;
  return cached->gPRS_Ready_Status_Text;
}

void NQLDeviceManager::Update_Connection_Status_Text(const std::string& text, int technology_Icon) {
  if (mUIDelegate) mUIDelegate->Update_Connection_Status_Text(text, technology_Icon);
}

void NQLDeviceManager::Update_Service_Status_Text(const std::string& text, int technology_Icon) {
  if (mUIDelegate) mUIDelegate->Update_Service_Status_Text(text, technology_Icon);
}

void NQLDeviceManager::Connect_Action_And_Target_For_Connect_Button_Grouping(DeviceController* target,
                                                                             Connect_Button_Action action,
                                                                             int technology_Icon) {
  if (mUIDelegate) mUIDelegate->Connect_Action_And_Target_For_Connect_Button_Grouping(target, action, technology_Icon);
}

void NQLDeviceManager::Change_Connection_Status_13_State_Graphics(int state, int technology_Icon) {
  if (mUIDelegate) mUIDelegate->Change_Connection_Status_13_State_Graphics(state, technology_Icon);
}

void NQLDeviceManager::Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(int state) {
  if (mUIDelegate) mUIDelegate->Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(state);
}

void NQLDeviceManager::Set_GUI_States_Internet_Connectivity_Possible(bool possible, DeviceController* device) {
  if (mUIDelegate) mUIDelegate->Set_GUI_States_Internet_Connectivity_Possible(possible, device);
}

void NQLDeviceManager::Change_State_Indicating_Idle_Device_Locked(int technology_Icon) {
  if (mUIDelegate) mUIDelegate->Change_State_Indicating_Idle_Device_Locked(technology_Icon);
}

}  // namespace devices
