#pragma once
// Runs python3 (standard library only) as an outside oracle for the tests: the script gets
// `input` on standard input and its standard output is answered. Argument vector, no shell.

#include <optional>
#include <string>
#include <vector>

#include "support/Subprocess.h"

namespace oracle {

inline std::optional<std::string> runPython(const std::string& script, const std::string& input,
                                            const std::vector<std::string>& extraEnv = {}) {
  auto r = testsupport::runProcess({"python3", "-c", script}, input, extraEnv);
  if (!r.ok()) return std::nullopt;
  return r.out;
}

}  // namespace oracle
