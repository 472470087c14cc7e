// The crypto wrapper of authcore: ciphers and digests by CryptoAPI algorithm identifier, HMAC-SHA-1,
// the random source and the logger.
#pragma once

#include "authcore/CertServiceEmulation.h"
#include "authcore/Cryptor.h"
#include "authcore/Hasher.h"
#include "authcore/Log.h"
#include "authcore/RandomSource.h"
