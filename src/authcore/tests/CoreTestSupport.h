// Helpers for the crypto-core tests: child processes as outside oracles (openssl, python3), hex
// text, a deterministic byte source, files, and the numbers of keys OpenSSL makes.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Hex.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"

namespace coretest {

using Bytes = std::vector<unsigned char>;

using ProcessResult = testsupport::ProcessResult;

// Runs a program with an argument vector (never a shell); input on its standard input.
inline ProcessResult RunProcess(const std::vector<std::string> &argv, const std::string &input = "") {
  return testsupport::runProcess(argv, input);
}

inline std::string Hex(const unsigned char *data, size_t length) { return testsupport::hex(data, length); }
inline std::string Hex(const Bytes &data) { return testsupport::hex(data.data(), data.size()); }
inline Bytes FromHex(const std::string &text) { return testsupport::fromHex(text); }

inline Bytes ToBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A number parameter of a key (OSSL_PKEY_PARAM_*), big-endian without leading zeros; empty when the
// key has none of that name.
inline Bytes BnParam(EVP_PKEY *key, const char *name) {
  BIGNUM *bn = nullptr;
  if (!key || !EVP_PKEY_get_bn_param(key, name, &bn)) return {};
  Bytes out(static_cast<size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.data());
  BN_free(bn);
  return out;
}

// Deterministic pseudo-random bytes for test inputs.
class Generator {
public:
  explicit Generator(uint32_t seed) : engine_(seed) {}
  Bytes Next(size_t length) {
    Bytes out(length);
    for (auto &b : out) b = static_cast<unsigned char>(engine_());
    return out;
  }
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(engine_() % bound); }

private:
  std::mt19937 engine_;
};

// Writes `data` to a new file (0600, links not followed); the path.
inline std::string WriteBytes(const std::string &path, const Bytes &data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("open failed");
  if (!data.empty() && write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    close(fd);
    throw std::runtime_error("write failed");
  }
  close(fd);
  return path;
}

inline Bytes ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// openssl with both providers loaded, so that the legacy ciphers and digests are available.
inline ProcessResult OpenSsl(std::vector<std::string> argv, const Bytes &input) {
  argv.insert(argv.begin(), "openssl");
  argv.insert(argv.begin() + 2, {"-provider", "legacy", "-provider", "default"});
  return RunProcess(argv, std::string(input.begin(), input.end()));
}

}  // namespace coretest
