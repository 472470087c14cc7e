#pragma once
// The interface the bundle tests expect of their test plug-in's principal class.

#include <string>

class TestGreeter {
 public:
  virtual ~TestGreeter() = default;
  virtual std::string greet(const std::string& name) const = 0;
};
