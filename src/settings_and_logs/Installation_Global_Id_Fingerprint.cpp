/*
 * Makes, stores and reads back an installation identifier, and works out a packed system version.
 * The constructor checks the shared registry file; unless that holds four identifier words and an
 * install date, a new identifier is hashed from the machine's serial text and the current time and
 * written there. Writer and reader share the key texts and the low-byte-first order, so they must
 * change together. The version questions stand apart: the first one fills a cached number that
 * later ones on the same object reuse.
 */
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cstring>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/Value.h"
#include "platform/Paths.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "settings_and_logs/Main_Bundle_Info.h"
#include "settings_and_logs/Md5.h"
#include "settings_and_logs/Registry_Files.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {
namespace {

// Key w holds identifier bytes 4w to 4w+3. If a text changes, a file already written no longer
// counts as complete and a new identifier is made.
constexpr const char* kWordKeys[4] = {"Serial Number Authorization 1", "Serial Number Authorization 2",
                                      "Serial Number Authorization 3", "Serial Number Authorization 4"};

// Only the end is trimmed. A file with nothing left after that counts as unreadable, so the caller
// goes on to its next file.
std::optional<std::string> Read_Small_Text(const std::string& path) {
  fnd::Bytes bytes;
  if (!fnd::files::readFile(path, bytes, 4096)) return std::nullopt;
  std::string text = fnd::stringOf(bytes);
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

// UTF-16 code units of a UTF-8 text.
std::u16string Utf16_Of(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = fnd::nextCodePoint(text, i);
    if (cp >= 0x10000) {
      // From 0x10000 up two units are needed: U+1F600 less 0x10000 is 0xF600, which gives 0xD800 +
      // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// A version text part as two decimal digits, one per 4 bits (40 and above give 0x40).
std::uint32_t Bcd_Of(unsigned part) {
  // The cap keeps a part inside one byte: 11 gives 0x11, 39 gives 0x39, 255 gives 0x40.
  if (part >= 40) return 0x40;
  return ((part / 10) << 4) | (part % 10);
}

}  // namespace

std::optional<std::string> Copy_OS_Serial_Number_CF() {
  for (const auto& file : platform::Paths::machineSerialNumberFiles())
    if (auto serial = Read_Small_Text(file)) return serial;
  return std::nullopt;
}

Installation_Global_Id_Fingerprint::Installation_Global_Id_Fingerprint() {
  Create_Installation_Guid_Fingerprint_File_If_Needed();
}

std::string Installation_Global_Id_Fingerprint::CCS_Test_Instance_Url() {
  if (auto url = Main_Bundle_Info_String("CCS_Test_Instance_URL"); url && !url->empty()) return *url;
  return "https://ccs-qa.ostrowave.example/GetCCS";
}

std::optional<std::string> Installation_Global_Id_Fingerprint::Copy_OS_Serial_Number() {
  return Copy_OS_Serial_Number_CF();
}

// Two rounds of MD5: the first covers the serial, the second the masked first digest followed by
// the moment. The same serial and moment therefore repeat the identifier.
Installation_Global_Id_Fingerprint::Identifier Installation_Global_Id_Fingerprint::Guid_From_Serial(
    const std::string& serial, fnd::Date now) {
  std::u16string units = Utf16_Of(serial);
  size_t n = std::min<size_t>(units.size(), 256);
  fnd::Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) {
    std::uint16_t c = units[i];
    // Each of the first 256 units folds to one byte, the inverted low byte mixed with the high
    // byte: 0x0041 gives 0xBE, 0x0141 gives 0xBE ^ 0x01 = 0xBF.
    bytes[i] = static_cast<std::uint8_t>((~c) ^ (c >> 8));
  }
  Md5_Digest d = Md5_Of(bytes);
  // 0xA5 keeps bits 7, 5, 2 and 0 of each byte, so 64 of the digest's 128 bits reach the second
  // round.
  for (auto& b : d) b &= 0xA5;
  Md5_Context context;
  Initialize_Md5(context);
  Update_Md5(context, d.data(), d.size());
  double seconds = now.sinceReference();
  std::uint64_t bits;
  std::memcpy(&bits, &seconds, sizeof bits);
  std::uint8_t le[8];
  // The bytes of the double are taken by shifts, low byte first, so the hash input does not depend
  // on the host's byte order.
  for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Update_Md5(context, le, sizeof le);
  Identifier out{};
  Finalize_Md5(out.data(), context);
  return out;
}

bool Installation_Global_Id_Fingerprint::Generate_128_Bit_System_Anonymous_GUID(std::uint8_t* guid,
                                                                               std::optional<fnd::Date> now) {
  if (!Md5_Self_Test())
    Log_Error(
        "************ WARNING ! : MD5 library built with wrong endian, or some other issue. Not legitimate MD5");
  auto serial = Copy_OS_Serial_Number();
  if (!serial) {
    Log_Error("WARNING : Mac OS refused to emit its default arbitrary randomized system GUID");
    // With this fixed text in place of a serial, only the moment makes identifiers differ between
    // machines.
    serial = "12345678";
  }
  Identifier id = Guid_From_Serial(*serial, now ? *now : fnd::Date::now());
  if (guid) std::memcpy(guid, id.data(), id.size());
  return true;
}

std::string Installation_Global_Id_Fingerprint::Guid_Text(const Identifier& b) {
  std::string text;
  for (size_t i = 0; i < 16; ++i) {
    text += fmt::format("{:02X}", b[i]);
    if (i == 3 || i == 5 || i == 7 || i == 9) text += "-";
  }
  return text;
}

bool Installation_Global_Id_Fingerprint::Create_Installation_Guid_Fingerprint_File_If_Needed() {
  if (Check_Guid_Fingerprint_Exists()) return true;
  Identifier id{};
  Generate_128_Bit_System_Anonymous_GUID(id.data());
  if (!Create_New_System_App_Registry_File_With_Serial(id)) {
    Log_Error(
        "Create_Installation_Guid_Fingerprint_File_If_Needed : Create_New_System_App_Registry_File_With_Serial failed");
    return false;
  }
  return true;
}

bool Installation_Global_Id_Fingerprint::Create_New_System_App_Registry_File_With_Serial(const Identifier& serial) {
  std::string path;
  if (!Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_File_And_Get_Path(
          &path, Global_Shared_Registry_Helper_Code::kApplicationSupport))
    return false;
  Store_New_Guid_Fingerprint_File(serial, path);
  return true;
}

bool Installation_Global_Id_Fingerprint::Store_New_Guid_Fingerprint_File(const Identifier& serial,
                                                                        const std::string& file_Path) {
  std::string now = Global_Shared_Registry_Helper_Code::Copy_Current_Date_String();
  if (now.empty()) return false;
  fnd::Value d{fnd::Value::Dictionary{}};
  d.set("Serial Number Version", 1);
  for (int w = 0; w < 4; ++w) {
    // Low byte first: bytes 01 02 03 04 become 0x04030201. Going from an unsigned 32-bit word to
    // 64 bits keeps a word with its top bit set positive: 0xFF000000 is stored as 4278190080.
    std::uint32_t word = std::uint32_t(serial[4 * w]) | (std::uint32_t(serial[4 * w + 1]) << 8) |
                         (std::uint32_t(serial[4 * w + 2]) << 16) | (std::uint32_t(serial[4 * w + 3]) << 24);
    d.set(kWordKeys[w], static_cast<std::int64_t>(word));
  }
  d.set("CCS QA Test Mode Active", false);
  d.set("User Claimed Install Date", now);
  d.set("CCS Override URL Active", false);
  d.set("CCS Override URL", CCS_Test_Instance_Url());
  // When the first write fails, the file is removed so that the second and last attempt starts
  // without it.
  if (registry::Write_Dictionary(file_Path, d, registry::kSharedRegistryMode)) return true;
  Log_Error(fnd::substitute(
      "*** Error : Store_New_Guid_Fingerprint_File : Writing key plist failed, erasing and retrying : path = %@",
      file_Path));
  Log_Error("***");
  ::unlink(file_Path.c_str());
  if (registry::Write_Dictionary(file_Path, d, registry::kSharedRegistryMode)) return true;
  Log_Error("*** Error : Store_New_Guid_Fingerprint_File : Writing key plist failed");
  Log_Error("***");
  return false;
}

bool Installation_Global_Id_Fingerprint::Check_Guid_Fingerprint_Exists_Get_Path(std::string* path) {
  return Global_Shared_Registry_Helper_Code::Check_Shared_File_Exists_Get_Path(
      path, Global_Shared_Registry_Helper_Code::kApplicationSupport, false);
}

// The path check comes first so that an absent file answers false before the reader logs it as
// missing. With three null outputs the reader serves purely as a test.
bool Installation_Global_Id_Fingerprint::Check_Guid_Fingerprint_Exists() {
  std::string path;
  if (!Check_Guid_Fingerprint_Exists_Get_Path(&path)) return false;
  return Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(nullptr, nullptr, nullptr);
}

// The date is handed out independently of the identifier: a file with the date but only three
// words sets claimed_Date, does not set guid and returns false.
bool Installation_Global_Id_Fingerprint::Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(
    std::optional<std::string>* guid, std::optional<std::string>* claimed_Date, std::optional<fnd::Date>* genuine_Date) {
  registry::Empty_Out_String(guid, "012");
  registry::Empty_Out_String(claimed_Date, "013");
  registry::Empty_Out_Date(genuine_Date, "014");
  std::string path;
  std::optional<fnd::Value> d;
  if (Check_Guid_Fingerprint_Exists_Get_Path(&path)) d = registry::Read_Dictionary(path);
  if (!d) {
    Log_Error("Shared registry file missing");
    return false;
  }
  Identifier bytes{};
  int present = 0;
  for (int w = 0; w < 4; ++w) {
    const fnd::Value* v = d->find(kWordKeys[w]);
    // A word that is absent or not a number leaves present below 4, so an identifier with zero
    // bytes in the gap is not given out.
    if (!v || !v->isNumber()) continue;
    auto word = static_cast<std::uint32_t>(v->toInteger());
    for (int i = 0; i < 4; ++i) bytes[4 * w + i] = static_cast<std::uint8_t>(word >> (8 * i));
    ++present;
  }
  if (present == 4 && guid) *guid = Guid_Text(bytes);
  const std::string* date = (*d)["User Claimed Install Date"].string();
  if (date && claimed_Date) *claimed_Date = *date;
  return present == 4 && date;
}

bool Installation_Global_Id_Fingerprint::Append_Genuine_Network_Server_Date_To_Guid_Fingerprint_File_If_Needed() {
  Check_Guid_Fingerprint_Exists();
  return true;
}

// Unpacks the version code first and asks for the product version text only where the code may
// fall short. Code 0x1049 gives 0x100409, and the text 10.4.11 then raises it to 0x100411. A text
// that is unreadable, malformed or does not fit leaves the value from the code.
std::uint32_t Installation_Global_Id_Fingerprint::Work_Out_System_Version(
    double app_Kit_Version, std::optional<std::uint32_t> version_Code,
    const std::function<std::optional<std::string>()>& read_Product_Version) {
  if (static_cast<long>(app_Kit_Version) < 743) return 0x100203;
  std::uint32_t code = version_Code.value_or(0);
  // An absent or low code is taken as 0x1050, which unpacks to 0x100500 and needs no text.
  if (!version_Code || code <= 0x102F) code = 0x1050;
  // Spreads the digits over three bytes: 0x1095 becomes 0x100905.
  std::uint32_t g = ((code >> 8) & 0xFF) << 16 | ((code >> 4) & 0xF) << 8 | (code & 0xF);
  // The code has one hexadecimal digit for the last number, so it cannot express 11. The text is
  // consulted for four codes ending in 9 and for a last digit that is not decimal.
  const bool refine = code == 0x1049 || code == 0x1059 || code == 0x1069 || code == 0x1079 || (code & 0xF) > 9;
  if (!refine) return g;
  const char* final_Warning = "WARNING : code ought to parse system version completely but is not";
  auto text = read_Product_Version ? read_Product_Version() : std::nullopt;
  if (!text) {
    Log_Error(final_Warning);
    return g;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text->find('.', start);
    parts.push_back(text->substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (parts.size() > 4) {
    Log_Error(fnd::substitute("WARNING : code ought to parse system version completely. Actual = %@", *text));
    Log_Error(final_Warning);
    return g;
  }
  std::uint32_t p = 0;
  for (const auto& part : parts) {
    // Three digits at most keep std::stoul in range. 256 marks an unusable part, so an empty part,
    // a letter or a number above 255 ends the parsing.
    bool digits = !part.empty() && part.size() <= 3 &&
                  part.find_first_not_of("0123456789") == std::string::npos;
    unsigned value = digits ? static_cast<unsigned>(std::stoul(part)) : 256;
    if (value > 255) {
      Log_Error(fnd::substitute(
          "WARNING : code ought to parse system version completely, but could not. Actual = %@", *text));
      Log_Error(final_Warning);
      return g;
    }
    p = (p << 8) | Bcd_Of(value);
  }
  // Two parts give a small number, 10.4 being 0x1004, so such a text ends here with the warning.
  if (p <= g) {
    if (p < g) Log_Error(final_Warning);
    return g;
  }
  if ((p & 0x7FFF0000u) == (g & 0x7FFF0000u)) return p;
  Log_Error(fnd::substitute("WARNING : code ought to parse system version completely, but did not. Actual = %@", *text));
  Log_Error(final_Warning);
  return g;
}

bool Installation_Global_Id_Fingerprint::Cache_System_Version() {
  // Zero stands for not yet worked out, so the work is done once per object. The arguments below
  // give 0x100905.
  if (cached_System_Version_Dotted_Rev != 0) return true;
  // This build runs on a current system: the application kit and the version code report the
  // newest system the program knows (10.9.5), so every "or later" test holds.
  cached_System_Version_Dotted_Rev = Work_Out_System_Version(1265.0, 0x1095, [] {
    fnd::Value plist;
    std::string path = platform::Paths::mapMacPath("/System/Library/CoreServices/SystemVersion.plist");
    if (!fnd::plist::readFile(path, plist)) return std::optional<std::string>();
    if (const std::string* s = plist["ProductVersion"].string()) return std::optional<std::string>(*s);
    return std::optional<std::string>();
  });
  return true;
}

namespace {
// Drops the lowest byte: 0x100905 gives 0x1009. With one decimal digit per 4 bits the results
// still order as numbers, 0x1011 above 0x1009.
std::uint32_t Major_Minor(std::uint32_t packed) { return (packed >> 8) & 0xFFFF; }
}  // namespace

// The cached value must be filled first: at its initial 0 this test would hold and the "or later"
// ones would fail.
bool Installation_Global_Id_Fingerprint::Determine_System_10_4_X_Or_Earlier() {
  Cache_System_Version();
  return Major_Minor(cached_System_Version_Dotted_Rev) <= 0x1004;
}
bool Installation_Global_Id_Fingerprint::Determine_System_10_5_Or_Later() {
  Cache_System_Version();
  return Major_Minor(cached_System_Version_Dotted_Rev) >= 0x1005;
}
bool Installation_Global_Id_Fingerprint::Determine_System_10_6_Or_Later() {
  Cache_System_Version();
  return Major_Minor(cached_System_Version_Dotted_Rev) >= 0x1006;
}
bool Installation_Global_Id_Fingerprint::Determine_System_10_7_Or_Later() {
  Cache_System_Version();
  return Major_Minor(cached_System_Version_Dotted_Rev) >= 0x1007;
}
bool Installation_Global_Id_Fingerprint::Determine_System_10_8_Or_Later() {
  Cache_System_Version();
  return Major_Minor(cached_System_Version_Dotted_Rev) >= 0x1008;
}
bool Installation_Global_Id_Fingerprint::Determine_System_10_9_Or_Later() {
  Cache_System_Version();
  return Major_Minor(cached_System_Version_Dotted_Rev) >= 0x1009;
}

}  // namespace sal
