/*
 * Gives tests a disposable machine and small tools to inspect it. A test first creates a
 * Private_Root, which redirects the environment into a fresh folder, then may install a main
 * bundle built from the standard property values, and only then runs the code that looks these
 * places up. Outside programs run through one function that the Python helper builds on. The file
 * helpers report trouble through plain results and not through exceptions of their own.
 */
#include "support/Test_Support.h"

#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"
#include "support/Hex.h"
#include "support/Subprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace sal_test {

namespace {
std::string Temp_Base() {
  const char* b = std::getenv("AIRDECK_TEST_BINARY_DIR");
  // An unset or empty variable falls back to /tmp. The folder may already exist from another test,
  // so the result of mkdir is not looked at.
  std::string base = b && *b ? std::string(b) + "/test-home" : std::string("/tmp");
  ::mkdir(base.c_str(), 0755);
  return base;
}
}  // namespace

Program_Result Run_Program(const std::vector<std::string>& argv, const fnd::Bytes& input) {
  Program_Result result;
  testsupport::ProcessResult r = testsupport::runProcess(argv, fnd::stringOf(input));
  // A program that could not be started leaves the defaults: exit status -1 and no output.
  if (!r.started) return result;
  result.output = fnd::bytesOf(r.out);
  result.exit_Status = r.exitCode;
  return result;
}

std::string Hex(const fnd::Bytes& bytes) { return testsupport::hex(bytes.data(), bytes.size()); }

fnd::Bytes From_Hex(const std::string& hex) { return testsupport::fromHex(hex); }

Private_Root::Private_Root() : folder_("sal", Temp_Base()) {
  const std::string& path = folder_.path();
  // Only these two folders are made; the XDG paths are just named, so code under test has to
  // create what it uses there.
  std::string root = path + "/root", home = path + "/home";
  ::mkdir(root.c_str(), 0755);
  ::mkdir(home.c_str(), 0755);
  ::setenv("AIRDECK_ROOT", root.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (path + "/run").c_str(), 1);
}

// Folders are made one level at a time, so the parent of the path must already exist.
void Install_Main_Bundle(const std::string& path, const fnd::Value::Dictionary& info) {
  ::mkdir(path.c_str(), 0755);
  ::mkdir((path + "/Contents").c_str(), 0755);
  ::mkdir((path + "/Contents/Resources").c_str(), 0755);
  fnd::plist::writeFile(path + "/Contents/Info.plist", fnd::Value(info));
  fnd::Bundle::setMainBundlePath(path);
}

// Returns a new dictionary on each call, so a test can alter entries before installing it.
fnd::Value::Dictionary Standard_Info() {
  fnd::Value::Dictionary info;
  info["CFBundleExecutable"] = fnd::Value("airdeck");
  info["CFBundleIdentifier"] = fnd::Value("com.ostrowave.cell.mac.faroline.connectionmanager");
  info["CFBundleDevelopmentRegion"] = fnd::Value("English");
  info["Product_Eternal_Preferred_Client"] = fnd::Value("airdeck");
  info["ZV_UniqueFilename"] = fnd::Value("airdeck_ostrowave");
  info["ZV_VenderName"] = fnd::Value("ostrowave");
  info["Bundle_Internal_Version"] = fnd::Value("1.2");
  return info;
}

std::string Python(const std::string& script, const std::vector<std::string>& args, const fnd::Bytes& input) {
  std::vector<std::string> argv = {"python3", "-c", script};
  // With -c, the script finds these arguments from sys.argv[1] on.
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = Run_Program(argv, input);
  // Also covers a python3 that could not start, whose status is -1.
  if (r.exit_Status != 0) return "<python failed>";
  return fnd::stringOf(r.output);
}

// A file that cannot be opened reads as an empty string; Exists() tells the two cases apart.
std::string Read_Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Write_Text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace sal_test
