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

namespace coretest {

using Bytes = std::vector<unsigned char>;

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadAll(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Runs a program with an argument vector (never a shell); input on its standard input.
inline ProcessResult RunProcess(const std::vector<std::string> &argv, const std::string &input = "") {
  int in = memfd_create("stdin", MFD_CLOEXEC);
  int out = memfd_create("stdout", MFD_CLOEXEC);
  int err = memfd_create("stderr", MFD_CLOEXEC);
  if (in < 0 || out < 0 || err < 0) throw std::runtime_error("memfd_create failed");
  for (size_t done = 0; done < input.size();) {
    ssize_t n = write(in, input.data() + done, input.size() - done);
    if (n <= 0) throw std::runtime_error("write failed");
    done += static_cast<size_t>(n);
  }
  lseek(in, 0, SEEK_SET);
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  ProcessResult result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  close(in);
  close(out);
  close(err);
  return result;
}

inline std::string Hex(const unsigned char *data, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 15]);
  }
  return text;
}
inline std::string Hex(const Bytes &data) { return Hex(data.data(), data.size()); }

inline Bytes FromHex(const std::string &text) {
  Bytes out;
  auto value = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int high = -1;
  for (char c : text) {
    int v = value(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<unsigned char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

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
