// The EAP framework's C interface (libauthcore.so) as the WiMAX glue calls it, reaching the
// library through an On_Demand_Library: the program is not linked against the framework (and
// Crypto++, which it brings), which is loaded when the first connection sets it up.
//
// Calls that only ask about or tear down what an earlier set-up made (is the framework set up,
// the lengths of the stored credentials, the teardowns, clearing the trust anchors) do not load
// the library: before it is loaded nothing is set up, stored or held. Calls that cannot reach the
// library answer as a failed call of the framework does (-1, or 0 for the lengths).

#include "wimax/Authcore_On_Demand.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "authcore/EapInterface.h"
#include "authcore/ServerTrust.h"
#include "authcore/UserData.h"
#include "platform/On_Demand_Library.h"
#include "sim/wimaxapi/WiMaxApi.h"

namespace {

// The log hook asked for before the framework was loaded.
std::atomic<SupplicantLogFunction> g_Wanted_Log_Hook{nullptr};

void Set_Log_Hook_If_Unset(SupplicantLogFunction* slot) {
  SupplicantLogFunction hook = g_Wanted_Log_Hook.load();
  if (slot && hook && !*slot) *slot = hook;
}

// A variable of the framework as the framework's own code reaches it: the program's copy when the
// program has one (a program linked against the framework that reads the variable itself), else
// the framework's.
void* Variable_In(void* handle, const char* name) {
  if (void* program_Copy = ::dlsym(RTLD_DEFAULT, name)) return program_Copy;
  return handle ? ::dlsym(handle, name) : nullptr;
}

// Right after the framework is opened: the log hook asked for meanwhile.
void Framework_Opened(void* handle) {
  Set_Log_Hook_If_Unset(static_cast<SupplicantLogFunction*>(Variable_In(handle, "gSupplicantLog")));
}

// The framework sits beside the chip maker's API library (the bundle's Frameworks folder): found
// there by the path that library was loaded from, not by the program's library search path (which
// a loader in between, such as a sanitizer's, does not apply).
std::string Framework_Path() {
  constexpr const char* kFramework = "libauthcore.so";
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&OpenWiMAXDevice), &info) == 0 || !info.dli_fname) return kFramework;
  const std::string api = info.dli_fname;
  const std::size_t slash = api.rfind('/');
  return slash == std::string::npos ? kFramework : api.substr(0, slash + 1) + kFramework;
}

platform::On_Demand_Library& Authcore() {
  static const std::string path = Framework_Path();
  static platform::On_Demand_Library library(path.c_str(), &Framework_Opened);
  return library;
}

template <class Function>
Function Authcore_Function(const char* name) {
  return Authcore().Function_Named<Function>(name);
}

}  // namespace

namespace wimax {

namespace {

void* Framework_Variable(const char* name) {
  void* own = Authcore().Symbol(name);
  if (!own) return nullptr;
  void* program_Copy = Variable_In(nullptr, name);
  return program_Copy ? program_Copy : own;
}

}  // namespace

PPP_EAP_INPUT** Authcore_Eap_Input() { return static_cast<PPP_EAP_INPUT**>(Framework_Variable("pEapInput")); }
unsigned char** Authcore_Eap_User_Data() { return static_cast<unsigned char**>(Framework_Variable("pEapUserData")); }
SupplicantLogFunction* Authcore_Log_Hook() { return static_cast<SupplicantLogFunction*>(Framework_Variable("gSupplicantLog")); }

void Route_Authcore_Log(SupplicantLogFunction hook) {
  g_Wanted_Log_Hook.store(hook);
  if (Authcore().Is_Loaded()) Set_Log_Hook_If_Unset(Authcore_Log_Hook());
}

}  // namespace wimax

extern "C" {

uint8_t RasEapInitialized(void) {
  if (!Authcore().Is_Loaded()) return 0;
  static const auto f = Authcore_Function<uint8_t (*)()>("RasEapInitialized");
  return f ? f() : 0;
}

void EapTeardown(void) {
  if (!Authcore().Is_Loaded()) return;
  static const auto f = Authcore_Function<void (*)()>("EapTeardown");
  if (f) f();
}

void setEncryptionCallback(Authcore_Encryption_Callback callback) {
  static const auto f = Authcore_Function<void (*)(Authcore_Encryption_Callback)>("setEncryptionCallback");
  if (f) f(callback);
}

int EapInfoSetup(void) {
  static const auto f = Authcore_Function<int (*)()>("EapInfoSetup");
  return f ? f() : -1;
}

void tryToVerifyServerCertificates(uint8_t verify) {
  static const auto f = Authcore_Function<void (*)(uint8_t)>("tryToVerifyServerCertificates");
  if (f) f(verify);
}

int EapInputSetup(void) {
  static const auto f = Authcore_Function<int (*)()>("EapInputSetup");
  return f ? f() : -1;
}

void setSplitSupplicant(void) {
  static const auto f = Authcore_Function<void (*)()>("setSplitSupplicant");
  if (f) f();
}

void clearSplitSupplicant(void) {
  static const auto f = Authcore_Function<void (*)()>("clearSplitSupplicant");
  if (f) f();
}

void EapSetUserName(const wchar_t* name) {
  static const auto f = Authcore_Function<void (*)(const wchar_t*)>("EapSetUserName");
  if (f) f(name);
}

void EapSetPassword(const wchar_t* password) {
  static const auto f = Authcore_Function<void (*)(const wchar_t*)>("EapSetPassword");
  if (f) f(password);
}

int EapUserDataSetup(void) {
  static const auto f = Authcore_Function<int (*)()>("EapUserDataSetup");
  return f ? f() : -1;
}

int RasAuthcoreBeginWrapper(void) {
  static const auto f = Authcore_Function<int (*)()>("RasAuthcoreBeginWrapper");
  return f ? f() : -1;
}

int RasEapTtlsBeginWrapper(void) {
  static const auto f = Authcore_Function<int (*)()>("RasEapTtlsBeginWrapper");
  return f ? f() : -1;
}

int EapOutputSetup(void) {
  static const auto f = Authcore_Function<int (*)()>("EapOutputSetup");
  return f ? f() : -1;
}

int RasEapMakeMessageTlsWrapper(PPP_EAP_PACKET* received, PPP_EAP_PACKET* reply, uint32_t replySize) {
  static const auto f = Authcore_Function<int (*)(PPP_EAP_PACKET*, PPP_EAP_PACKET*, uint32_t)>("RasEapMakeMessageTlsWrapper");
  return f ? f(received, reply, replySize) : -1;
}

int getKeysFromAttributes(unsigned char* keyBuffer, uint32_t* length) {
  static const auto f = Authcore_Function<int (*)(unsigned char*, uint32_t*)>("getKeysFromAttributes");
  return f ? f(keyBuffer, length) : -1;
}

void setCertVerifyBuffer(const unsigned char* bytes, uint32_t length) {
  static const auto f = Authcore_Function<void (*)(const unsigned char*, uint32_t)>("setCertVerifyBuffer");
  if (f) f(bytes, length);
}

void setCertVerifyBufferLength(uint32_t length) {
  static const auto f = Authcore_Function<void (*)(uint32_t)>("setCertVerifyBufferLength");
  if (f) f(length);
}

void setCertificateVerifyBufferValid(void) {
  static const auto f = Authcore_Function<void (*)()>("setCertificateVerifyBufferValid");
  if (f) f();
}

void deallocateSplitSupplicantOutBuffer(void) {
  if (!Authcore().Is_Loaded()) return;
  static const auto f = Authcore_Function<void (*)()>("deallocateSplitSupplicantOutBuffer");
  if (f) f();
}

void deallocateSplitSupplicantInBuffer(void) {
  if (!Authcore().Is_Loaded()) return;
  static const auto f = Authcore_Function<void (*)()>("deallocateSplitSupplicantInBuffer");
  if (f) f();
}

int EapSetCert1(const unsigned char* bytes, uint32_t length) {
  static const auto f = Authcore_Function<int (*)(const unsigned char*, uint32_t)>("EapSetCert1");
  return f ? f(bytes, length) : -1;
}

int EapSetCert2(const unsigned char* bytes, uint32_t length) {
  static const auto f = Authcore_Function<int (*)(const unsigned char*, uint32_t)>("EapSetCert2");
  return f ? f(bytes, length) : -1;
}

int EapSetKey(const unsigned char* bytes, uint32_t length) {
  static const auto f = Authcore_Function<int (*)(const unsigned char*, uint32_t)>("EapSetKey");
  return f ? f(bytes, length) : -1;
}

int EapSetPassphrase(const char* passphrase) {
  static const auto f = Authcore_Function<int (*)(const char*)>("EapSetPassphrase");
  return f ? f(passphrase) : -1;
}

uint32_t EapCert1Length(void) {
  if (!Authcore().Is_Loaded()) return 0;
  static const auto f = Authcore_Function<uint32_t (*)()>("EapCert1Length");
  return f ? f() : 0;
}

uint32_t EapKeyLength(void) {
  if (!Authcore().Is_Loaded()) return 0;
  static const auto f = Authcore_Function<uint32_t (*)()>("EapKeyLength");
  return f ? f() : 0;
}

uint32_t EapPassphraseLength(void) {
  if (!Authcore().Is_Loaded()) return 0;
  static const auto f = Authcore_Function<uint32_t (*)()>("EapPassphraseLength");
  return f ? f() : 0;
}

int AuthcoreAddTrustAnchor(const unsigned char* certificate, uint32_t length) {
  static const auto f = Authcore_Function<int (*)(const unsigned char*, uint32_t)>("AuthcoreAddTrustAnchor");
  return f ? f(certificate, length) : -1;
}

void AuthcoreClearTrustAnchors(void) {
  if (!Authcore().Is_Loaded()) return;
  static const auto f = Authcore_Function<void (*)()>("AuthcoreClearTrustAnchors");
  if (f) f();
}

void FillDefaultUserData(unsigned char* blob) {
  static const auto f = Authcore_Function<void (*)(unsigned char*)>("FillDefaultUserData");
  if (f) f(blob);
}

void FillDefaultConnectionData(unsigned char* blob, uint32_t eapType) {
  static const auto f = Authcore_Function<void (*)(unsigned char*, uint32_t)>("FillDefaultConnectionData");
  if (f) f(blob, eapType);
}

}  // extern "C"
