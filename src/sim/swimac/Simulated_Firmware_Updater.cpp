// sierra_firmware_updater: the firmware updater of the simulated Sierra card, as the update server
// delivers it for the card. It opens the card through the stand-in SDK, reports its progress on
// standard output, writes the new firmware into the card (which keeps it across processes) and
// exits 0; it refuses a card that is busy with another program's session (exit 2) or that it cannot
// write (exit 4).
//
// What it does is set beside it: a property list with the updater's own path and ".plist"
// appended, keys (all optional) "New Firmware Version" (text; default below), "Exit Code" (number:
// fail with it after the progress, without writing), "Hang Seconds" (number: stop answering for
// that long halfway) and "Step Seconds" (number, default 0.25: the pause between progress steps).
// Launched without arguments.

#include <limits.h>
#include <plist/plist.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "sim/swimac/SimulatedSierraCard.h"
#include "sim/swimac/SwiApi.h"

namespace {

constexpr const char* kDefault_New_Version = "p2005700 [Mar 02 2010 09:12:00]";

struct Settings {
  std::string new_Version = kDefault_New_Version;
  int exit_Code = 0;
  double hang_Seconds = 0;
  double step_Seconds = 0.25;
};

std::string Own_Path(const char* argv0) {
  char buffer[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string(argv0 ? argv0 : "");
}

Settings Read_Settings(const std::string& path) {
  Settings settings;
  std::ifstream in(path, std::ios::binary);
  if (!in) return settings;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return settings;
  if (plist_get_node_type(root) == PLIST_DICT) {
    if (plist_t v = plist_dict_get_item(root, "New Firmware Version"); v && plist_get_node_type(v) == PLIST_STRING) {
      char* text = nullptr;
      plist_get_string_val(v, &text);
      if (text) settings.new_Version = text;
      ::free(text);
    }
    auto number = [&](const char* key) -> std::optional<double> {
      plist_t v = plist_dict_get_item(root, key);
      if (!v) return std::nullopt;
      if (plist_get_node_type(v) == PLIST_UINT) {
        uint64_t n = 0;
        plist_get_uint_val(v, &n);
        return static_cast<double>(n);
      }
      if (plist_get_node_type(v) == PLIST_REAL) {
        double d = 0;
        plist_get_real_val(v, &d);
        return d;
      }
      return std::nullopt;
    };
    if (auto v = number("Exit Code")) settings.exit_Code = static_cast<int>(*v);
    if (auto v = number("Hang Seconds")) settings.hang_Seconds = *v;
    if (auto v = number("Step Seconds")) settings.step_Seconds = *v;
  }
  plist_free(root);
  return settings;
}

void Progress(int percent, const std::string& text) {
  std::printf("PROGRESS %d %s\n", percent, text.c_str());
  std::fflush(stdout);
}

void Pause(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

int main(int, char** argv) {
  const Settings settings = Read_Settings(Own_Path(argv[0]) + ".plist");
  Progress(0, "Opening the card");
  unsigned char port[608] = {};
  if (SwiApiOpen(18, port, "/dev/cu.sierra-firmware-update") != SWI_RCODE_OK) {
    std::printf("ERROR the card cannot be opened\n");
    return 2;
  }
  char old_Version[128] = {};
  SwiGetFirmwareVersion(old_Version, sizeof(old_Version), 1000);
  Progress(10, std::string("Current firmware ") + old_Version);
  for (int percent = 20; percent <= 90; percent += 10) {
    Pause(settings.step_Seconds);
    if (percent == 50) Pause(settings.hang_Seconds);
    Progress(percent, "Writing firmware");
  }
  if (settings.exit_Code != 0) {
    SwiApiClose();
    std::printf("ERROR the card refused the firmware (%d)\n", settings.exit_Code);
    return settings.exit_Code;
  }
  const bool written = sim::swimac::SimulatedSierraCard::instance().flashFirmware(settings.new_Version);
  SwiApiClose();
  if (!written) {
    std::printf("ERROR the firmware could not be written\n");
    return 4;
  }
  Progress(100, "Firmware " + settings.new_Version + " written");
  return 0;
}
