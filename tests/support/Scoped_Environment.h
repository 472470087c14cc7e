#pragma once
// One environment variable set for as long as the object lives, and put back as it was (its old
// value, or unset) when it goes. Header-only and free of the project's own libraries, so every
// area's tests can use it.

#include <stdlib.h>

#include <optional>
#include <string>

namespace testsupport {

class Scoped_Environment_Variable {
 public:
  Scoped_Environment_Variable(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) before_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~Scoped_Environment_Variable() {
    if (before_) ::setenv(name_.c_str(), before_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  Scoped_Environment_Variable(const Scoped_Environment_Variable&) = delete;
  Scoped_Environment_Variable& operator=(const Scoped_Environment_Variable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace testsupport
