// libcurl's functions as the program calls them, reaching the library through an
// On_Demand_Library: the program is not linked against libcurl (and the two dozen libraries it
// brings), which is loaded at the first transfer.
//
// curl_easy_setopt and curl_multi_setopt take one value after the option, of the type the
// option's number range gives (long, object or function pointer, curl_off_t, blob pointer);
// curl_easy_getinfo takes one pointer.

#include <curl/curl.h>

#include <cstdarg>

#include "platform/On_Demand_Library.h"

namespace {

platform::On_Demand_Library& Curl() {
  static platform::On_Demand_Library library("libcurl.so.4");
  return library;
}

template <class Function>
Function Curl_Function(const char* name) {
  return Curl().Function_Named<Function>(name);
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  static const auto f = Curl_Function<CURLcode (*)(long)>("curl_global_init");
  return f ? f(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
  static const auto f = Curl_Function<CURL* (*)()>("curl_easy_init");
  return f ? f() : nullptr;
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  static const auto f = Curl_Function<CURLcode (*)(CURL*, CURLoption, ...)>("curl_easy_setopt");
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
  static const auto f = Curl_Function<CURLcode (*)(CURL*)>("curl_easy_perform");
  return f ? f(curl) : CURLE_FAILED_INIT;
}

void curl_easy_cleanup(CURL* curl) {
  static const auto f = Curl_Function<void (*)(CURL*)>("curl_easy_cleanup");
  if (f) f(curl);
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  static const auto f = Curl_Function<CURLcode (*)(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
  if (!f) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, info);
  const CURLcode result = f(curl, info, va_arg(arguments, void*));
  va_end(arguments);
  return result;
}

CURLcode curl_easy_pause(CURL* curl, int bitmask) {
  static const auto f = Curl_Function<CURLcode (*)(CURL*, int)>("curl_easy_pause");
  return f ? f(curl, bitmask) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
  static const auto f = Curl_Function<const char* (*)(CURLcode)>("curl_easy_strerror");
  return f ? f(code) : "libcurl is not available";
}

CURLM* curl_multi_init(void) {
  static const auto f = Curl_Function<CURLM* (*)()>("curl_multi_init");
  return f ? f() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  static const auto f = Curl_Function<CURLMcode (*)(CURLM*, CURL*)>("curl_multi_add_handle");
  return f ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  static const auto f = Curl_Function<CURLMcode (*)(CURLM*, CURL*)>("curl_multi_remove_handle");
  return f ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  static const auto f = Curl_Function<CURLMcode (*)(CURLM*)>("curl_multi_cleanup");
  return f ? f(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* messages_In_Queue) {
  static const auto f = Curl_Function<CURLMsg* (*)(CURLM*, int*)>("curl_multi_info_read");
  if (f) return f(multi, messages_In_Queue);
  if (messages_In_Queue) *messages_In_Queue = 0;
  return nullptr;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  static const auto f = Curl_Function<CURLMcode (*)(CURLM*, CURLMoption, ...)>("curl_multi_setopt");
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
  static const auto f = Curl_Function<CURLMcode (*)(CURLM*, curl_socket_t, int, int*)>("curl_multi_socket_action");
  return f ? f(multi, socket, events, running_Handles) : CURLM_INTERNAL_ERROR;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  static const auto f = Curl_Function<curl_slist* (*)(curl_slist*, const char*)>("curl_slist_append");
  return f ? f(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
  static const auto f = Curl_Function<void (*)(curl_slist*)>("curl_slist_free_all");
  if (f) f(list);
}

}  // extern "C"
