#pragma once
// Helpers shared by this area's tests: outside programs as oracles (argument vectors, no shell) and
// a private machine root and home for each test, so tests of one executable can run in parallel.

#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Value.h"
#include "support/TempFolder.h"

namespace sal_test {

struct Program_Result {
  int exit_Status = -1;  // -1 when the program could not run or did not exit normally
  fnd::Bytes output;     // what it wrote to standard output
};

// Runs `argv` (argv[0] searched in PATH) with `input` on standard input.
Program_Result Run_Program(const std::vector<std::string>& argv, const fnd::Bytes& input = {});

std::string Hex(const fnd::Bytes& bytes);
fnd::Bytes From_Hex(const std::string& hex);

// Creates a fresh folder and points AIRDECK_ROOT, HOME and the XDG variables below it; removes it
// and restores nothing on destruction (each test process owns its environment).
class Private_Root {
 public:
  Private_Root();
  const std::string& Path() const { return folder_.path(); }

 private:
  testsupport::TempFolder folder_;
};

// Makes a bundle folder at `path` with `info` as its Info.plist and makes it the main bundle.
void Install_Main_Bundle(const std::string& path, const fnd::Value::Dictionary& info);
// The product's Info.plist values this area reads (CFBundleExecutable "airdeck" and so on).
fnd::Value::Dictionary Standard_Info();

// Python 3 with a script and arguments; standard output as text.
std::string Python(const std::string& script, const std::vector<std::string>& args = {}, const fnd::Bytes& input = {});

std::string Read_Text(const std::string& path);
void Write_Text(const std::string& path, const std::string& text);
bool Exists(const std::string& path);

}  // namespace sal_test
