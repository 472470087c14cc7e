// The framework's random source: every random byte of authcore (TLS randoms, pre-master secret,
// Diffie-Hellman private values, RSA padding, inner-method challenges) comes from the operating
// system's cryptographically secure generator through these functions.
#pragma once

#include <cstddef>
#include <cstdint>

struct CryptProv;

struct RngState {
  CryptProv *provider;  // the provider handle the state was made for
};

// A state for the provider, or null after logging "malloc error".
RngState *rng_create(CryptProv *provider);
// Fills the buffer; 0 on success, a non-zero error number when the generator fails (or for a null
// state, or a null buffer with a non-zero length: 22).
int rng_generate(RngState *state, unsigned char *buffer, uint32_t length);
void rng_free(RngState *state);
// Creates a state, generates, frees; 0, or -1 after logging "-- rng_random".
int rng_random(CryptProv *provider, unsigned char *buffer, uint32_t length);

// Replaces the operating system's generator (tests only; null restores it). The function fills the
// buffer and answers 0, or an error number.
typedef int (*RngSourceFunction)(unsigned char *buffer, size_t length);
void rng_set_source_for_tests(RngSourceFunction source);
