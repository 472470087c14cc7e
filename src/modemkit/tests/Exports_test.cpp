/*
 * Checks which symbols the built library makes visible to programs that load it. The library is
 * opened with dlopen and names are looked up with dlsym, while nm lists the whole dynamic symbol
 * table. The reference is the set of operations marked MODEMKIT_API, which declared_operations
 * reads from the header's text at run time. The tests therefore need the built bundle, the source
 * tree and nm, the first two found through environment variables.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "modemkit/Modemkit.h"
#include "support/Subprocess.h"

namespace {

// Without the environment variable the path is taken relative to the working directory.
std::string library_path() {
  const char* bundle = std::getenv("AIRDECK_BUNDLE_DIR");
  return std::string(bundle ? bundle : ".") + "/Contents/Frameworks/libmodemkit.so";
}

// The operations that the header declares for export.
std::set<std::string> declared_operations() {
  // If the header cannot be opened, the text is empty and so is the set; the checks against the
  // set then fail rather than pass unnoticed.
  const char* src = std::getenv("AIRDECK_TEST_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/src/modemkit/Modemkit.h");
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::set<std::string> names;
  // Matches the macro, a return type of one word, then white space or a star, the name and an
  // opening bracket. For "MODEMKIT_API int Startup(" the captured name is Startup. A return type
  // of two words, such as "unsigned int", does not match, and an operation declared that way would
  // be reported as a stray export.
  std::regex decl(R"(MODEMKIT_API\s+[A-Za-z0-9_]+(?:\s+|\s*\*\s*)([A-Za-z_][A-Za-z0-9_]*)\s*\()");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), decl); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1]);
  return names;
}

// Every operation that the 3G device controller calls.
const char* const kControllerOperations[] = {
    "Startup", "Shutdown", "SetCallbackFunction", "ClearCallbackFunction", "GetSDKVersion", "GetDeviceProperties",
    "GetDeviceStatus", "GetNetworkServiceInfo", "GetConnectionInfo", "GetOMAState", "IsOMADMCapable",
    "IsOMADMEnabled", "StartOMAOperation", "AbortOMAOperation", "StartAutomaticActivation",
    "StartAutomaticActivationEx", "SetActivationData", "IsModemActivated", "LockDevice", "GetProfile",
    "UpdateProfile", "EnableMIPProfile", "IsMIPProfileEnabled", "SelectActiveMIPProfile", "GetActiveMIPProfile",
    "GetMIPPrefMode", "GetLastMIPError", "GetMIPRetryInterval", "GetMIPQCOptimizedDormantHandoff",
    "GetMIPBisMNHAAuthenticatorCalculation", "GetMIPReRegistrationRecentTrafficPolicy",
    "GetMIPRegistrationRetries", "GetMIPPreLifetimeExpiryReRegistration", "GetPrefMode", "GetRoamPref",
    "SetPrefModeEx", "SetRoamPrefEx", "SetDeviceRadioStateOnline", "SetDeviceRadioStateLPM",
    "SetDeviceRadioOffline", "ResetDevice", "ResetDeviceToFactoryDefaults", "WriteAKey", "WritePRLDataEx",
    "WriteERIData", "GetPRIVersion", "GetPRIChecksum", "GetActivationDate", "GetRefurbishDate",
    "GetRefurbishStatus", "GetDataSentCount", "GetDataReceiveCount", "GetDominantPN", "GetHDRSessionState",
    "GetLEDStatus", "SetLEDStatus", "EnableDiagnostics", "SetFieldTesting", "IsGPSFeatureSupported",
    "IsGPSInterfaceEnabled", "EnableGPSInterface", "StartGPSStreamEx", "EndGPSStream", "GetLastPositionFix",
    "SetGpsServerIPAddress", "SetGpsServerPortNumber", "SetGpsSessionLockMode"};

}  // namespace

TEST(Exports, EveryOperationTheControllerCallsIsExported) {
  // RTLD_NOW resolves undefined functions at load time, so a missing dependency fails here with a
  // message instead of at a later call. RTLD_LOCAL keeps the library's symbols out of the lookup
  // for other libraries.
  void* h = ::dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << ::dlerror();
  std::set<std::string> declared = declared_operations();
  for (const char* name : kControllerOperations) {
    EXPECT_NE(::dlsym(h, name), nullptr) << name;
    // Being exported is not enough: a name must also be in the header, or callers would have no
    // declaration to compile against.
    EXPECT_EQ(declared.count(name), 1u) << name << " is not declared in the header";
  }
  ::dlclose(h);
}

// The dynamic symbol table holds the declared operations and nothing else: no C++ symbol, not even
// the runtime's template instances, and every declared operation is there.
TEST(Exports, DynamicSymbolsAreExactlyTheDeclaredOperations) {
  std::set<std::string> declared = declared_operations();
  // Catches a header that was not found or a pattern that stopped matching, before the comparison
  // below turns it into a long list of stray exports.
  ASSERT_GT(declared.size(), 100u);
  // The -D option reads the dynamic table, the one that the loader uses, and --defined-only leaves
  // out the symbols that the library imports.
  auto r = testsupport::runProcess({"nm", "-D", "--defined-only", library_path()});
  ASSERT_TRUE(r.ok()) << r.err;
  std::set<std::string> exported;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string a, b, c;
    fields >> a >> b >> c;
    // A line normally has an address, a type letter and a name, so the name is the third field.
    // When the address is absent there are only two fields and the name is the second.
    std::string name = c.empty() ? b : c;
    if (!name.empty()) exported.insert(name);
  }
  // The sets are compared in both directions, so that a failure names the exact symbol and says
  // whether it is stray or missing.
  for (const auto& name : exported) EXPECT_EQ(declared.count(name), 1u) << "stray export " << name;
  for (const auto& name : declared) EXPECT_EQ(exported.count(name), 1u) << "missing export " << name;
}

TEST(Exports, OnlyTheCInterfaceIsVisible) {
  void* h = ::dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << ::dlerror();
  // These lookups use names written out here, so they still hold if an operation disappears from
  // the header and the library together, which the comparison of the two sets would not notice.
  for (const char* name : {"Startup", "Shutdown", "SetCallbackFunction", "ClearCallbackFunction", "IsLoaderStarted",
                           "GetCarrierID", "SWP16", "SWP32", "SWP64", "ReceivedCorlindSDKDestroyReadThreadSignal"})
    EXPECT_NE(::dlsym(h, name), nullptr) << name;
  for (const char* name :
       {"GetDeviceProperties", "GetDeviceStatus", "GetNetworkServiceInfo", "GetConnectionInfo", "ResetDevice",
        "SetDeviceRadioStateOnline", "GetProfile", "UpdateProfile", "SetMIPKeys", "GetMIPRetryInterval",
        "LockDevice", "WriteAKey", "WritePRLDataEx", "ResetDeviceToFactoryDefaults", "StartAutomaticActivation",
        "StartManualActivation", "StartOMAOperation", "IsOMADMEnabled", "StartGPSStreamEx", "EndGPSStream",
        "GetLastPositionFix", "SetGpsSessionLockMode", "SendSimpleSMSMessage", "GetSMSIndexList", "GetSMS",
        "DeleteSMS", "SetMassStorageMode", "UseDMInterface", "SendHDLCDMRequest", "GetVendorFeature",
        "detectDeviceAndUnmountMedia"})
    EXPECT_NE(::dlsym(h, name), nullptr) << name;
  // The I/O-registry helpers behind the ejection take the Mac's registry types and have no
  // counterpart here; the card's own matcher takes C++ types and stays inside.
  for (const char* name : {"CreateDeviceInterfacesDictionary", "UnmountStorageMedia",
                           "ejectMediaIfDeviceMatchesSerialPort", "wms_ts_decode_CDMA_tl", "b_packb", "DiagStartGPS",
                           "EnableFieldTesting", "Full_Map", "_ZN8platform14StorageDevices6systemEv",
                           "_ZN8platform19DecodeMountInfoPathERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"})
    EXPECT_EQ(::dlsym(h, name), nullptr) << name;
  // Functions are looked up under both the plain and the mangled C++ name. A function with C++
  // linkage is exported under its mangled name only, so the plain lookup alone would return null
  // even if it had leaked out.
  for (const char* name : {"Diag_NV_Read", "_Z12Diag_NV_ReadP8NV_Block", "crc_16_l_calc", "_Z13crc_16_l_calcPKhj",
                           "Process_Diag_Response", "_Z21Process_Diag_ResponsePKhj", "FD", "g_MobModel"})
    EXPECT_EQ(::dlsym(h, name), nullptr) << name;
  // dlsym returns an untyped pointer, so the casts must agree with the header's signatures;
  // neither the compiler nor the loader checks them.
  auto set = reinterpret_cast<int (*)(uint32_t, Modemkit_Callback)>(::dlsym(h, "SetCallbackFunction"));
  auto started = reinterpret_cast<int (*)()>(::dlsym(h, "IsLoaderStarted"));
  ASSERT_NE(set, nullptr);
  // A lambda without captures converts to the plain function pointer that the callback type needs.
  // Startup has not been called in this test, and 212 is the answer expected in that state.
  EXPECT_EQ(set(4, [](Modemkit_Callback_Record*) {}), 212);
  // Loading the library and the call to SetCallbackFunction must not start anything by themselves.
  EXPECT_EQ(started(), 0);
  ::dlclose(h);
}
