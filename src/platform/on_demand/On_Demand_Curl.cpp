// libcurl's functions as the program calls them, reaching the library through an
// On_Demand_Library: the program is not linked against libcurl (and the two dozen libraries it
// brings), which is loaded at the first transfer.
//
// A connection manager transfers now and then (an update check, an upload of usage events), and
// sits idle for hours in between: libcurl is closed again, with the libraries it brought, once no
// easy or multi handle has been alive for kUnused_Seconds, and opened again by the next call. Every
// call into it is made inside an On_Demand_Library::Call, which keeps it open meanwhile. Its
// global set-up is ended before it is closed; the next easy or multi handle sets it up again, as
// libcurl does for a handle made without it.
//
// curl_easy_setopt and curl_multi_setopt take one value after the option, of the type the
// option's number range gives (long, object or function pointer, curl_off_t, blob pointer);
// curl_easy_getinfo takes one pointer.

#include "platform/on_demand/On_Demand_Curl.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <map>
#include <mutex>
#include <string>

#include "platform/On_Demand_Library.h"

namespace {

// Long enough for the requests of one update check or upload to find the library open, which
// otherwise costs each of them its opening (several milliseconds).
constexpr double kUnused_Seconds = 10.0;

// Global set-ups since the library was opened (the set-up is counted by libcurl and ended by as
// many clean-ups).
std::atomic<long> g_Global_Inits{0};

std::atomic<void (*)()> g_Closing_Hook{nullptr};

void End_Global_Set_Up(void* handle) {
  using Cleanup = void (*)();
  auto cleanup = reinterpret_cast<Cleanup>(::dlsym(handle, "curl_global_cleanup"));
  // One more than counted here: the set-up libcurl makes itself for the first handle made
  // without one (a clean-up beyond the last set-up does nothing).
  for (long n = g_Global_Inits.exchange(0) + 1; cleanup && n > 0; --n) cleanup();
}

void Before_Closing(void* handle) {
  if (auto hook = g_Closing_Hook.load()) hook();
  End_Global_Set_Up(handle);
}

platform::On_Demand_Library& Curl() {
  static platform::On_Demand_Library library("libcurl.so.4", nullptr, Before_Closing, kUnused_Seconds);
  return library;
}

using Call = platform::On_Demand_Library::Call;
using Cached = platform::On_Demand_Library::Cached_Function;

}  // namespace

namespace platform {

bool Curl_Library_Is_Open() { return Curl().Is_Open(); }

bool Close_Curl_Library_If_Unused() { return Curl().Close_If_Unused(); }

void Set_Curl_Closing_Hook(void (*hook)()) { g_Closing_Hook.store(hook); }

}  // namespace platform

extern "C" {

CURLcode curl_global_init(long flags) {
  static Cached cached("curl_global_init");
  Call call(Curl());
  const auto f = call.Function_Of<CURLcode (*)(long)>(cached);
  if (!f) return CURLE_FAILED_INIT;
  const CURLcode result = f(flags);
  if (result == CURLE_OK) {
    ++g_Global_Inits;
    // The set-up alone keeps nothing open: with no handle alive, the library closes after the
    // while unused, as after the last handle's end (a program that sets it up at its start and
    // transfers every few minutes does not keep it in between).
    call.Hold();
    call.Release();
  }
  return result;
}

CURL* curl_easy_init(void) {
  static Cached cached("curl_easy_init");
  Call call(Curl());
  const auto f = call.Function_Of<CURL* (*)()>(cached);
  CURL* curl = f ? f() : nullptr;
  if (curl) call.Hold();
  return curl;
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  static Cached cached("curl_easy_setopt");
  Call call(Curl());
  const auto f = call.Function_Of<CURLcode (*)(CURL*, CURLoption, ...)>(cached);
  if (!f) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = f(curl, option, va_arg(arguments, long));
  } else if (option < CURLOPTTYPE_OFF_T) {
    // Object and function pointers (CURLOPTTYPE_FUNCTIONPOINT lies between the two).
    result = f(curl, option, va_arg(arguments, void*));
  } else if (option < CURLOPTTYPE_BLOB) {
    result = f(curl, option, va_arg(arguments, curl_off_t));
  } else {
    result = f(curl, option, va_arg(arguments, void*));
  }
  va_end(arguments);
  return result;
}

CURLcode curl_easy_perform(CURL* curl) {
  static Cached cached("curl_easy_perform");
  Call call(Curl());
  const auto f = call.Function_Of<CURLcode (*)(CURL*)>(cached);
  return f ? f(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl) {
  static Cached cached("curl_easy_cleanup");
  Call call(Curl());
  const auto f = call.Function_Of<void (*)(CURL*)>(cached);
  if (!f || !curl) return;
  f(curl);
  call.Release();
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  static Cached cached("curl_easy_getinfo");
  Call call(Curl());
  const auto f = call.Function_Of<CURLcode (*)(CURL*, CURLINFO, ...)>(cached);
  if (!f) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, info);
  const CURLcode result = f(curl, info, va_arg(arguments, void*));
  va_end(arguments);
  return result;
}

CURLcode curl_easy_pause(CURL* curl, int bitmask) {
  static Cached cached("curl_easy_pause");
  Call call(Curl());
  const auto f = call.Function_Of<CURLcode (*)(CURL*, int)>(cached);
  return f ? f(curl, bitmask) : CURLE_FAILED_INIT;
}

// libcurl's texts live in the library: each is copied out once, so that one kept by a caller
// outlasts the library's closing.
const char* curl_easy_strerror(CURLcode code) {
  static Cached cached("curl_easy_strerror");
  static std::mutex mutex;
  static std::map<CURLcode, std::string> texts;
  Call call(Curl());
  const auto f = call.Function_Of<const char* (*)(CURLcode)>(cached);
  if (!f) return "libcurl is not available";
  std::lock_guard<std::mutex> lock(mutex);
  auto found = texts.find(code);
  if (found == texts.end()) {
    const char* text = f(code);
    found = texts.emplace(code, text ? text : "").first;
  }
  return found->second.c_str();
}

CURLM* curl_multi_init(void) {
  static Cached cached("curl_multi_init");
  Call call(Curl());
  const auto f = call.Function_Of<CURLM* (*)()>(cached);
  CURLM* multi = f ? f() : nullptr;
  if (multi) call.Hold();
  return multi;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  static Cached cached("curl_multi_add_handle");
  Call call(Curl());
  const auto f = call.Function_Of<CURLMcode (*)(CURLM*, CURL*)>(cached);
  return f ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  static Cached cached("curl_multi_remove_handle");
  Call call(Curl());
  const auto f = call.Function_Of<CURLMcode (*)(CURLM*, CURL*)>(cached);
  return f ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  static Cached cached("curl_multi_cleanup");
  Call call(Curl());
  const auto f = call.Function_Of<CURLMcode (*)(CURLM*)>(cached);
  if (!f) return CURLM_INTERNAL_ERROR;
  const CURLMcode result = f(multi);
  if (multi && result == CURLM_OK) call.Release();
  return result;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* messages_In_Queue) {
  static Cached cached("curl_multi_info_read");
  Call call(Curl());
  const auto f = call.Function_Of<CURLMsg* (*)(CURLM*, int*)>(cached);
  if (f) return f(multi, messages_In_Queue);
  if (messages_In_Queue) *messages_In_Queue = 0;
  return nullptr;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  static Cached cached("curl_multi_setopt");
  Call call(Curl());
  const auto f = call.Function_Of<CURLMcode (*)(CURLM*, CURLMoption, ...)>(cached);
  if (!f) return CURLM_INTERNAL_ERROR;
  va_list arguments;
  va_start(arguments, option);
  CURLMcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = f(multi, option, va_arg(arguments, long));
  } else if (option < CURLOPTTYPE_OFF_T) {
    result = f(multi, option, va_arg(arguments, void*));
  } else {
    result = f(multi, option, va_arg(arguments, curl_off_t));
  }
  va_end(arguments);
  return result;
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int events, int* running_Handles) {
  static Cached cached("curl_multi_socket_action");
  Call call(Curl());
  const auto f = call.Function_Of<CURLMcode (*)(CURLM*, curl_socket_t, int, int*)>(cached);
  return f ? f(multi, socket, events, running_Handles) : CURLM_INTERNAL_ERROR;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  static Cached cached("curl_slist_append");
  Call call(Curl());
  const auto f = call.Function_Of<curl_slist* (*)(curl_slist*, const char*)>(cached);
  return f ? f(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
  if (!list) return;  // nothing to free: the library is not opened for it
  static Cached cached("curl_slist_free_all");
  Call call(Curl());
  const auto f = call.Function_Of<void (*)(curl_slist*)>(cached);
  if (f) f(list);
}

}  // extern "C"
