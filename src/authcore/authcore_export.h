// Visibility of authcore's exported C interface. Everything not marked stays hidden in the shared
// library; the static twin used by the tests sees every symbol.
#pragma once

#if defined(AUTHCORE_STATIC_FOR_TESTS)
#define AUTHCORE_EXPORT
#else
#define AUTHCORE_EXPORT __attribute__((visibility("default")))
#endif

#define AUTHCORE_HIDDEN __attribute__((visibility("hidden")))
