// Helpers for the crypto-core tests: child processes as outside oracles (openssl, python3), hex
// text, a deterministic byte source and a private scratch folder.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A private scratch folder (0700), removed with its contents.
class ScratchDir {
public:
  ScratchDir() {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/authcore-core-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string &name) const { return path_ + "/" + name; }
  std::string Write(const std::string &name, const Bytes &data) const {
    std::string p = File(name);
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("open failed");
    if (!data.empty() && write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
      throw std::runtime_error("write failed");
    close(fd);
    return p;
  }
  Bytes Read(const std::string &name) const {
    std::ifstream in(File(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

private:
  std::string path_;
};

// openssl with both providers loaded, so that the legacy ciphers and digests are available.
inline ProcessResult OpenSsl(std::vector<std::string> argv, const Bytes &input) {
  argv.insert(argv.begin(), "openssl");
  argv.insert(argv.begin() + 2, {"-provider", "legacy", "-provider", "default"});
  return RunProcess(argv, std::string(input.begin(), input.end()));
}

}  // namespace coretest
