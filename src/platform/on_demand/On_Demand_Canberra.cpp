// libcanberra's functions as the sound player calls them, reaching the library through an
// On_Demand_Library: the program is not linked against libcanberra (and its sound file decoders),
// which is loaded at the first sound.
//
// ca_context_play takes its properties as key and value strings ending with a null key; they are
// handed on as a property list to ca_context_play_full without a finish callback, as the library
// itself does.

#include <canberra.h>

#include <cstdarg>

#include "platform/On_Demand_Library.h"

namespace {

platform::On_Demand_Library& Canberra() {
  static platform::On_Demand_Library library("libcanberra.so.0");
  return library;
}

template <class Function>
Function Canberra_Function(const char* name) {
  return Canberra().Function_Named<Function>(name);
}

}  // namespace

extern "C" {

int ca_context_create(ca_context** context) {
  static const auto f = Canberra_Function<int (*)(ca_context**)>("ca_context_create");
  return f ? f(context) : CA_ERROR_NOTAVAILABLE;
}

int ca_context_open(ca_context* context) {
  static const auto f = Canberra_Function<int (*)(ca_context*)>("ca_context_open");
  return f ? f(context) : CA_ERROR_NOTAVAILABLE;
}

int ca_context_destroy(ca_context* context) {
  static const auto f = Canberra_Function<int (*)(ca_context*)>("ca_context_destroy");
  return f ? f(context) : CA_ERROR_NOTAVAILABLE;
}

int ca_context_play(ca_context* context, uint32_t id, ...) {
  static const auto create = Canberra_Function<int (*)(ca_proplist**)>("ca_proplist_create");
  static const auto sets = Canberra_Function<int (*)(ca_proplist*, const char*, const char*)>("ca_proplist_sets");
  static const auto destroy = Canberra_Function<int (*)(ca_proplist*)>("ca_proplist_destroy");
  static const auto play = Canberra_Function<int (*)(ca_context*, uint32_t, ca_proplist*, ca_finish_callback_t, void*)>(
      "ca_context_play_full");
  if (!create || !sets || !destroy || !play) return CA_ERROR_NOTAVAILABLE;
  ca_proplist* properties = nullptr;
  int result = create(&properties);
  if (result != CA_SUCCESS) return result;
  va_list arguments;
  va_start(arguments, id);
  while (const char* key = va_arg(arguments, const char*)) {
    const char* value = va_arg(arguments, const char*);
    if (!value) {
      result = CA_ERROR_INVALID;
      break;
    }
    result = sets(properties, key, value);
    if (result != CA_SUCCESS) break;
  }
  va_end(arguments);
  if (result == CA_SUCCESS) result = play(context, id, properties, nullptr, nullptr);
  destroy(properties);
  return result;
}

const char* ca_strerror(int code) {
  static const auto f = Canberra_Function<const char* (*)(int)>("ca_strerror");
  return f ? f(code) : "libcanberra is not available";
}

}  // extern "C"
