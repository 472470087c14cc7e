#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "modemkit/Modemkit.h"

namespace {

std::string library_path() {
  const char* bundle = std::getenv("AIRDECK_BUNDLE_DIR");
  return std::string(bundle ? bundle : ".") + "/Contents/Frameworks/libmodemkit.so";
}

}  // namespace

TEST(Exports, OnlyTheCInterfaceIsVisible) {
  void* h = ::dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << ::dlerror();
  for (const char* name : {"Startup", "Shutdown", "SetCallbackFunction", "ClearCallbackFunction", "IsLoaderStarted",
                           "GetCarrierID", "SWP16", "SWP32", "SWP64", "ReceivedCorlindSDKDestroyReadThreadSignal"})
    EXPECT_NE(::dlsym(h, name), nullptr) << name;
  for (const char* name :
       {"GetDeviceProperties", "GetDeviceStatus", "GetNetworkServiceInfo", "GetConnectionInfo", "ResetDevice",
        "SetDeviceRadioStateOnline", "GetProfile", "UpdateProfile", "SetMIPKeys", "GetMIPRetryInterval",
        "LockDevice", "WriteAKey", "WritePRLDataEx", "ResetDeviceToFactoryDefaults", "StartAutomaticActivation",
        "StartManualActivation", "StartOMAOperation", "IsOMADMEnabled", "StartGPSStreamEx", "EndGPSStream",
        "GetLastPositionFix", "SetGpsSessionLockMode", "SendSimpleSMSMessage", "GetSMSIndexList", "GetSMS",
        "DeleteSMS", "SetMassStorageMode", "UseDMInterface", "SendHDLCDMRequest", "GetVendorFeature"})
    EXPECT_NE(::dlsym(h, name), nullptr) << name;
  for (const char* name : {"detectDeviceAndUnmountMedia", "wms_ts_decode_CDMA_tl", "b_packb", "DiagStartGPS",
                           "EnableFieldTesting", "Full_Map", "_ZN8platform14StorageDevices6systemEv",
                           "_ZN8platform19DecodeMountInfoPathERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"})
    EXPECT_EQ(::dlsym(h, name), nullptr) << name;
  for (const char* name : {"Diag_NV_Read", "_Z12Diag_NV_ReadP8NV_Block", "crc_16_l_calc", "_Z13crc_16_l_calcPKhj",
                           "Process_Diag_Response", "_Z21Process_Diag_ResponsePKhj", "FD", "g_MobModel"})
    EXPECT_EQ(::dlsym(h, name), nullptr) << name;
  auto set = reinterpret_cast<int (*)(uint32_t, Modemkit_Callback)>(::dlsym(h, "SetCallbackFunction"));
  auto started = reinterpret_cast<int (*)()>(::dlsym(h, "IsLoaderStarted"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set(4, [](Modemkit_Callback_Record*) {}), 212);
  EXPECT_EQ(started(), 0);
  ::dlclose(h);
}
