/*
 * Expands the "$" tokens of a launch template into device, position, search and user-supplied
 * values. Expand cuts the text into literal and value segments, which are then joined plainly,
 * joined with the values percent-encoded, or split into arguments. Token_Value recognizes and
 * evaluates one token; $combine and $3desb64 scan their argument and return to it through
 * Copy_Keyword_Converted_String, so tokens can nest. Device and position getters give an empty
 * string when their source is not ready. The cached search service and term steer the search and
 * position tokens, so they have to be set before the expansion.
 */
#include "main_window/Variable_String_Replacement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Services.h"
#include "foundation/UserDefaults.h"
#include "main_window/Drawer_Device_Source.h"
#include "main_window/Drawer_Manager.h"
#include "settings_and_logs/Encryption_Services.h"

namespace main_window {

namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

bool Equal_Ignoring_Case(const std::string& text, std::size_t start, std::string_view token) {
  // Tested first so that the loop cannot read past the end when the text stops in the middle of a
  // token name.
  if (start + token.size() > text.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // The casts matter because tolower is undefined for negative values, which a plain char
    // holding a UTF-8 byte can have.
    if (std::tolower(static_cast<unsigned char>(text[start + i])) != std::tolower(static_cast<unsigned char>(token[i])))
      return false;
  }
  return true;
}

// The position of the ")" that closes the "(" at `open`, nullopt when they never balance.
std::optional<std::size_t> Closing_Parenthesis(const std::string& text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    // The scan starts on the opening parenthesis itself, which raises the depth to 1. In "(a(b)c)"
    // the depth falls to 1 at index 4 and to 0 at index 6, which is returned. Quotes have no
    // effect, so a parenthesis inside quotes counts too.
    if (text[i] == '(') ++depth;
    else if (text[i] == ')' && --depth == 0) return i;
  }
  return std::nullopt;
}

// UTF-8 text as ISO Latin 1 bytes; a character outside Latin 1 becomes "?".
fnd::Bytes Latin1_Bytes(const std::string& text) {
  fnd::Bytes out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t code = c;
    std::size_t length = 1;
    // A two-byte character is decoded in full: C3 A9 gives (3 << 6) | 29 hex = E9. Bytes below C0,
    // and a lead byte at the very end of the text, are taken as they stand.
    if (c >= 0xC0 && c < 0xE0 && i + 1 < text.size()) {
      code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      length = 2;
    } else if (c >= 0xE0 && c < 0xF0) {
      // Longer sequences always lie beyond Latin 1, so any value above FF will do; the length
      // makes the whole character turn into a single "?".
      code = 0x100;
      length = 3;
    } else if (c >= 0xF0) {
      code = 0x100;
      length = 4;
    }
    out.push_back(code <= 0xFF ? static_cast<std::uint8_t>(code) : static_cast<std::uint8_t>('?'));
    i += length;
  }
  return out;
}

// What a token expands to. Several token names may share one kind, as those that expand to nothing
// share Removed.
enum class Kind {
  Passkey, FillerChar, Latitude, Longitude, Nai, Mdn, Combine, Des3, Prompt, Element, Removed,
  Test, Escape, NmeaPort, Make, Model, Searchtype, Coverageview, Coveragetype, Servicetype, Esn
};

// One row of the token table. With argument set, the name counts as a token only if a balanced
// parenthesized argument follows it.
struct Token {
  std::string_view name;
  Kind kind;
  bool argument;
};

// Rows are tried from the top and the first match wins, ignoring case and without looking at what
// follows the name: "$MDN5" is $mdn followed by a literal "5". No name here is a prefix of
// another; if one is added that is, the longer name has to come first.
constexpr Token kLaunch_Template_Tokens[] = {
    {"$Passkey", Kind::Passkey, false},        {"$FillerChar", Kind::FillerChar, false},
    {"$Latitude", Kind::Latitude, false},      {"$Longitude", Kind::Longitude, false},
    {"$nai", Kind::Nai, false},                {"$mdn", Kind::Mdn, false},
    {"$combine", Kind::Combine, true},         {"$3desb64", Kind::Des3, true},
    {"$prompt", Kind::Prompt, true},           {"$element", Kind::Element, true},
    {"$AppPath", Kind::Removed, false},        {"$ResourcePath", Kind::Removed, false},
    {"$AppDocs", Kind::Removed, false},        {"$AppUserDocs", Kind::Removed, false},
    {"$Test", Kind::Test, false},              {"$Fort", Kind::Removed, false},
    {"$Escape", Kind::Escape, false},          {"$NMEAPORT", Kind::NmeaPort, false},
    {"$devicemake", Kind::Make, false},        {"$devicemodel", Kind::Model, false},
    {"$Searchtype", Kind::Searchtype, false},  {"$coverageview", Kind::Coverageview, false},
    {"$coveragetype", Kind::Coveragetype, false}, {"$servicetype", Kind::Servicetype, false},
    {"$esn", Kind::Esn, false},
};

}  // namespace

// The device source is borrowed and may be null; the device and position getters test it before
// use.
Variable_String_Replacement::Variable_String_Replacement(Drawer_Device_Source* devices) : devices_(devices) {}

// ----------------------------------------------------------------------------- expansion

void Variable_String_Replacement::Expand(const std::string& text, std::vector<Segment>& out) {
  // Adjacent literal pieces are merged into one segment, while a value always stays in a segment
  // of its own. The joining methods depend on that split to tell template text from inserted text.
  auto literal = [&out](const std::string& chunk) {
    if (chunk.empty()) return;
    if (out.empty() || out.back().is_Value) out.push_back({chunk, false});
    else out.back().text += chunk;
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      literal(std::string(1, text[i]));
      ++i;
      continue;
    }
    std::size_t consumed = 1;
    std::optional<std::string> value = Token_Value(text, i, &consumed);
    // An unknown token is not an error: the "$" is kept as text and scanning goes on with the next
    // character.
    if (!value) {
      literal("$");
      ++i;
      continue;
    }
    // The null-prompt marker is stored as literal text, so it is neither percent-encoded nor
    // protected from splitting as a value would be. An empty value adds no segment.
    if (*value == kNull_Gps_Prompt) literal(*value);
    else if (!value->empty()) out.push_back({*value, true});
    // Scanning resumes after the token, so a "$" inside an inserted value is never expanded again.
    i += consumed;
  }
}

std::string Variable_String_Replacement::Parse_And_Replace_String_Tokens(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  std::vector<Segment> segments;
  Expand(*text, segments);
  std::string out;
  for (const Segment& s : segments) out += s.text;
  return out;
}

std::string Variable_String_Replacement::Parse_And_Replace_URL_Tokens(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  std::vector<Segment> segments;
  Expand(*text, segments);
  std::string out;
  // Only inserted values are encoded, since the template's own separators must survive:
  // "q=$Searchtype" with the term "a b&c" gives "q=a%20b%26c".
  for (const Segment& s : segments) out += s.is_Value ? Percent_Encode_Component(s.text) : s.text;
  return out;
}

std::vector<std::string> Variable_String_Replacement::Parse_And_Replace_Into_Arguments(
    const std::optional<std::string>& text) {
  std::vector<std::string> arguments;
  if (!text || text->empty()) return arguments;
  std::vector<Segment> segments;
  Expand(*text, segments);
  std::string current;
  bool single = false, dbl = false;
  for (const Segment& s : segments) {
    // A value joins the current argument whole. Its spaces do not split and its quotes do not open
    // or close anything: "-t $Searchtype" with the term "a b" gives "-t" and "a b".
    if (s.is_Value) {
      current += s.text;
      continue;
    }
    for (char c : s.text) {
      // Each kind of quote is ignored inside the other. The marks only switch splitting off and on
      // and remain in the argument. The state lasts across segments, so a quoted stretch may
      // contain tokens, and an unclosed quote runs to the end of the text.
      if (c == '\'' && !dbl) single = !single;
      else if (c == '"' && !single) dbl = !dbl;
      if (c == ' ' && !single && !dbl) {
        // Repeated, leading and trailing spaces produce no empty arguments.
        if (!current.empty()) arguments.push_back(current);
        current.clear();
        continue;
      }
      current += c;
    }
  }
  if (!current.empty()) arguments.push_back(current);
  return arguments;
}

// Expands the token at start for the argument scanners. Text that is no token gives back "$" with
// one character consumed, and consumption is never below 1, so a scanning loop always moves
// forward. The consumed pointer may be null.
std::string Variable_String_Replacement::Copy_Keyword_Converted_String(const std::string& text, std::size_t start,
                                                                      std::size_t* consumed) {
  std::size_t used = 1;
  std::optional<std::string> value = Token_Value(text, start, &used);
  if (!value) {
    if (consumed) *consumed = 1;
    return "$";
  }
  if (consumed) *consumed = std::max<std::size_t>(used, 1);
  return *value;
}

std::optional<std::string> Variable_String_Replacement::Token_Value(const std::string& text, std::size_t start,
                                                                   std::size_t* consumed) {
  for (const Token& token : kLaunch_Template_Tokens) {
    // A row that does not fit is passed over, and so is one whose required argument is missing or
    // unbalanced; if none fits, the result is nullopt and nothing is written to consumed.
    if (!Equal_Ignoring_Case(text, start, token.name)) continue;
    std::size_t after = start + token.name.size();
    std::string argument;
    if (token.argument) {
      std::size_t open = after;
      // One space is allowed between the name and its parenthesis, no more.
      if (open < text.size() && text[open] == ' ') ++open;
      if (open >= text.size() || text[open] != '(') continue;
      std::optional<std::size_t> close = Closing_Parenthesis(text, open);
      if (!close) continue;
      // In "$combine(a,b)x" the parentheses are at 8 and 12, so the argument is "a,b", after is 13
      // and 13 characters are consumed, leaving the "x".
      argument = text.substr(open + 1, *close - open - 1);
      after = *close + 1;
    }
    *consumed = after - start;
    switch (token.kind) {
      case Kind::Passkey: {
        // The pass key setting is read only while a $3desb64 argument is being scanned, in
        // whichever of its fields the token stands. Anywhere else the token vanishes, so the key
        // does not end up in an ordinary URL or argument.
        if (in_3des_Argument_ == 0) {
          Log("NOTE : $Passkey is given only to an enciphering key field; expanded to nothing here");
          return std::string();
        }
        return fnd::UserDefaults::standardUserDefaults().objectForKey(kPass_Key_Setting).toString();
      }
      case Kind::FillerChar: return std::string(" ");
      case Kind::Latitude: return Get_Primary_Device_Cached_Latitude();
      case Kind::Longitude: return Get_Primary_Device_Cached_Longitude();
      case Kind::Nai: return Get_Primary_Device_Nai();
      case Kind::Mdn: return Get_Primary_Device_Mdn();
      case Kind::Combine: return Process_Combine_Method_Payload(argument);
      case Kind::Des3: return Process_3des_Encryption_Method(argument);
      case Kind::Prompt: {
        std::optional<std::string> answer;
        auto* drawer = app::Controller_Drawer();
        if (drawer && drawer->Is_Skin_Choice_Product_Velm_Tarvel()) {
          answer = std::nullopt;  // the GPS application list's search field is not part of this edition
        } else {
          answer = Process_Get_User_Prompt(argument);
        }
        // A missing, empty or blank answer becomes the marker instead of an empty string, which
        // Expand recognizes by its text. Callers can thus tell a prompt without an answer from a
        // token that has no value.
        if (answer && !answer->empty() && Determine_URL_Safe(answer)) return *answer;
        return std::string(kNull_Gps_Prompt);
      }
      case Kind::Element:
      // The token is recognized and consumed so that its name does not stay in the text; for
      // $element the argument goes with it.
      case Kind::Removed: return std::string();
      case Kind::Test: return std::string("Title");
      case Kind::Escape: return std::string("Broken");
      case Kind::NmeaPort: return Get_Primary_Device_NMEA_Port();
      case Kind::Make: return Get_Primary_Device_Make();
      case Kind::Model: return Get_Primary_Device_Model();
      case Kind::Searchtype: return Get_Primary_Device_Active_Search_Term();
      // The position serves only as a test: with a cached longitude the word is "zip", otherwise
      // nothing. The getter runs in full, including its log lines.
      case Kind::Coverageview: return Get_Primary_Device_Cached_Longitude().empty() ? std::string() : std::string("zip");
      case Kind::Coveragetype: return Get_Primary_Device_Network_Preferred();
      case Kind::Servicetype: return Get_Primary_Device_Service_Type();
      case Kind::Esn: return Get_Primary_Device_Esn();
    }
  }
  return std::nullopt;
}

// ----------------------------------------------------------------------------- $combine, $3desb64, $prompt

std::string Variable_String_Replacement::Process_Combine_Method_Payload(const std::string& argument) {
  std::string out;
  // Only the first quoted part loses its quotes and only the first comma is dropped; later ones
  // are ordinary text. With an MDN of 42, "'Hi', $mdn, x" gives "Hi 42, x". Spaces outside the
  // quotes are kept.
  bool quoted_Done = false, comma_Done = false;
  for (std::size_t i = 0; i < argument.size();) {
    char c = argument[i];
    if (c == '$') {
      std::size_t used = 1;
      out += Copy_Keyword_Converted_String(argument, i, &used);
      i += used;
    } else if ((c == '"' || c == '\'') && !quoted_Done) {
      std::size_t close = argument.find(c, i + 1);
      // Without a closing quote the rest is copied as it stands, quote mark included, and no token
      // in it is expanded.
      if (close == std::string::npos) {
        out += argument.substr(i);
        break;
      }
      out += argument.substr(i + 1, close - i - 1);
      quoted_Done = true;
      i = close + 1;
    } else if (c == ',' && !comma_Done) {
      comma_Done = true;
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string Variable_String_Replacement::Process_3des_Encryption_Method(const std::string& argument) {
  // A counter and not a flag, because a $3desb64 may stand inside another one's argument, and
  // leaving the inner one must not end the outer one's state. Every way out of the loop reaches
  // the decrement below.
  ++in_3des_Argument_;
  std::string fields[3];
  int field = 0;
  bool pad_Taken = false;
  for (std::size_t i = 0; i < argument.size();) {
    // The third field takes a single item: one token, one quoted string or one character.
    // "a,b,*zz" gives "a", "b" and "*", and a space right after the second comma would itself be
    // that item.
    if (field == 2 && pad_Taken) break;
    char c = argument[i];
    if (c == '$') {
      std::size_t used = 1;
      fields[field] += Copy_Keyword_Converted_String(argument, i, &used);
      i += used;
      if (field == 2) pad_Taken = true;
    } else if (c == '"' || c == '\'') {
      std::size_t close = argument.find(c, i + 1);
      if (close == std::string::npos) {
        fields[field] += argument.substr(i);
        break;
      }
      fields[field] += argument.substr(i + 1, close - i - 1);
      i = close + 1;
      if (field == 2) pad_Taken = true;
    } else if (c == ',' && field < 2) {
      // Only the first two commas outside quotes and nested tokens separate fields. Spaces are not
      // trimmed, so a space before the key becomes part of it and fails the hex conversion.
      ++field;
      ++i;
    } else {
      fields[field] += c;
      ++i;
      if (field == 2) pad_Taken = true;
    }
  }
  --in_3des_Argument_;
  return Encrypt_And_Escape_3des(fields[0], fields[1], fields[2]);
}

std::string Variable_String_Replacement::Encrypt_And_Escape_3des(const std::string& data, const std::string& keys,
                                                                std::string const& padding) {
  // The cipher works on Latin 1 bytes, one per character, so the encrypted length follows from the
  // character count and not from the UTF-8 length.
  fnd::Bytes plain = Latin1_Bytes(data);
  char hex_Keys[2048];
  std::size_t key_Length = std::min<std::size_t>(keys.size(), sizeof(hex_Keys) - 1);
  std::memcpy(hex_Keys, keys.data(), key_Length);
  hex_Keys[key_Length] = '\0';
  // Measured again because a NUL inside the key text ends the key there.
  key_Length = std::strlen(hex_Keys);
  // At most 48 hex digits are used, which make 24 bytes, the size of a three-part 3DES key;
  // further digits are ignored.
  std::uint32_t nibbles = static_cast<std::uint32_t>(std::min<std::size_t>(key_Length, 48));
  std::uint8_t binary_Keys[25] = {};
  if (!Convert_Hex_String_to_Binary(hex_Keys, binary_Keys, nibbles)) {
    // The key is a secret: its text is never written to the log.
    Log(fmt::format("3des decrypt test faled because hex input string was not pure hex. string = ({} characters withheld)",
                    key_Length));
    // A key that is not hex gives an empty result, so the token disappears from the expanded text.
    return {};
  }
  fnd::Bytes key(binary_Keys, binary_Keys + nibbles / 2);
  fnd::Bytes cipher = sal::Encrypt_3des_With_Password_And_Pad_Byte(plain, key, padding, false, true);
  // The result is uppercase hexadecimal, two digits per byte with a leading zero where needed:
  // byte 0A becomes "0A".
  std::string hex;
  for (std::uint8_t b : cipher) hex += fmt::format("{:02X}", b);

  // Self-check, logged only.
  std::size_t hex_Length = std::min<std::size_t>(hex.size(), 2047);
  if (hex_Length != cipher.size() * 2)
    Log(fmt::format("Warning : Encrypt_And_Escape_3des converted improper amount of hex tokens. Got {}, padded source "
                    "was {}, original length was {}",
                    hex_Length, cipher.size() * 2, plain.size() * 2));
  // The extra byte keeps the buffer from being empty when there is no cipher text.
  std::vector<std::uint8_t> back(hex_Length / 2 + 1, 0);
  if (!Convert_Hex_String_to_Binary(hex.c_str(), back.data(), static_cast<std::uint32_t>(hex_Length))) {
    Log(fmt::format("3des decrypt test faled because hex input string was not pure hex. string = {}", hex));
    // The check cannot change the outcome: the hex text is returned whether it passes, fails or
    // cannot be carried out.
    return hex;
  }
  fnd::Bytes deciphered = sal::Decrypt_3des_With_Password_And_Pad_Byte(
      fnd::Bytes(back.begin(), back.begin() + static_cast<long>(hex_Length / 2)), key, padding, false, true);
  if (deciphered.size() > plain.size())
    Log(fmt::format("3DES decryption WARNING! decrypt pad-increased length of payload. Was {} bytes, now = {}",
                    plain.size(), deciphered.size()));
  bool failed = false;
  // Only the length common to both is compared, since padding may leave the deciphered data longer
  // than the source.
  for (std::size_t i = 0; i < std::min(deciphered.size(), plain.size()); ++i) {
    if (deciphered[i] != plain[i]) {
      failed = true;
      Log(fmt::format("decrypted FAILIURE! byte {}  = {:02X} should be = {:02X}", i, deciphered[i], plain[i]));
    }
  }
  Log(failed ? "3des encryption failed to de-encrypt"
             : "3des encryption, seems good. All bytes self-matched after decrypt phase");
  return hex;
}

std::string Variable_String_Replacement::Process_Get_User_Prompt(const std::string& argument) {
  auto* drawer = app::Controller_Drawer();
  if (!drawer) return {};
  // An absent answer and an empty one both come back as an empty string.
  return drawer->doModalWithString(argument).value_or(std::string());
}

bool Variable_String_Replacement::Determine_URL_Safe(const std::optional<std::string>& text) {
  if (!text) return true;
  std::size_t limit = std::min<std::size_t>(text->size(), 512);
  // One byte of 33 or more among the first 512 is enough: "  a" passes, three spaces do not. The
  // cast lets UTF-8 bytes above 127 count as visible. Absent text passes, empty text does not.
  for (std::size_t i = 0; i < limit; ++i)
    if (static_cast<unsigned char>((*text)[i]) >= 33) return true;
  return false;
}

// ----------------------------------------------------------------------------- device tokens

bool Variable_String_Replacement::Device_Available() {
  auto* drawer = app::Controller_Drawer();
  // The device getters below call this first and use devices_ without a test of their own, so the
  // null test has to stay here, ahead of the ready test.
  return drawer && drawer->Has_Current_Window_Backpanel() && devices_ && devices_->Has_Ready_Device();
}

std::string Variable_String_Replacement::Device_Value(const std::optional<std::string>& value, const char* name,
                                                     const char* operation) {
  // An absent value and an empty one are treated alike. The name goes into the success line and
  // the operation into the warning.
  if (value && !value->empty()) {
    Log(fmt::format("Get Primary Device {} returning : '{}'", name, *value));
    return *value;
  }
  Log(fmt::format("WARNING : Get Primary Device {} was EMPTY for this device !", operation));
  return {};
}

std::string Variable_String_Replacement::Get_Primary_Device_Nai() {
  if (!Device_Available()) return {};
  return Device_Value(devices_->getNai(), "getNai", "Get_Primary_Device_Nai");
}

std::string Variable_String_Replacement::Get_Primary_Device_Mdn() {
  if (!Device_Available()) return {};
  return Device_Value(devices_->MDN_Without_Dashes(), "MDNwithDashes", "Get_Primary_Device_Mdn");
}

std::string Variable_String_Replacement::Get_Primary_Device_Esn() {
  if (!Device_Available()) return {};
  std::optional<std::string> value = devices_->MEID();
  // The MEID is preferred; the ESN is asked for only when the MEID is absent or reads "Unknown". A
  // leading "0x" is cut from the ESN alone, so "0x80AB" becomes "80AB".
  if (!value || *value == "Unknown") {
    value = devices_->ESN();
    if (value && value->size() >= 2 && (*value)[0] == '0' && ((*value)[1] == 'x' || (*value)[1] == 'X'))
      value = value->substr(2);
  }
  return Device_Value(value, "ESN", "Get_Primary_Device_Esn");
}

std::string Variable_String_Replacement::Get_Primary_Device_Make() {
  if (!Device_Available()) return {};
  return Device_Value(devices_->manufacturer(), "manufacturer", "Get_Primary_Device_Make");
}

std::string Variable_String_Replacement::Get_Primary_Device_Model() {
  if (!Device_Available()) return {};
  return Device_Value(devices_->deviceModel(), "deviceModel", "Get_Primary_Device_Model");
}

std::string Variable_String_Replacement::Get_Primary_Device_NMEA_Port() {
  if (!Device_Available()) return {};
  return Device_Value(devices_->sharedNMEAPort(), "NMEA Port", "Get_Primary_Device_NMEA_Port");
}

std::string Variable_String_Replacement::Get_Primary_Device_Network_Preferred() {
  if (!Device_Available()) return {};
  // Returned without Device_Value, so an absent network type gives an empty string and no warning
  // in the log.
  return devices_->getPreferredNetworkType().value_or(std::string());
}

std::string Variable_String_Replacement::Get_Primary_Device_Service_Type() { return "data"; }

std::string Variable_String_Replacement::Get_Primary_Device_Active_Search_Term() {
  auto* drawer = app::Controller_Drawer();
  if (!drawer || !drawer->Has_Current_Window_Backpanel()) return {};
  // A term is given only for a cached service from 0 to 3. Unlike the device getters, this needs
  // an open back panel but no ready device.
  if (cached_Recent_GPS_Search_Service_Valid && cached_Recent_GPS_Search_Service < 4 && !cached_GPS_Search_Term.empty()) {
    Log(fmt::format("Get_Primary_Device_Active_Search_Term returning : '{}'", cached_GPS_Search_Term));
    return cached_GPS_Search_Term;
  }
  if (cached_Recent_GPS_Search_Service_Valid && cached_Recent_GPS_Search_Service >= 4) {
    Log("NOTE : Undefined case");
    return {};
  }
  Log("NOTE : Get_Primary_Device_Active_Search_Term is not ready !");
  return {};
}

std::string Variable_String_Replacement::Cached_Position(bool latitude) {
  const char* name = latitude ? "Get_Primary_Device_Cached_Latitude" : "Get_Primary_Device_Cached_Longitude";
  auto* drawer = app::Controller_Drawer();
  // Drawer, back panel, drawer manager and ready device are all required; if one is missing, the
  // value stays empty and only the closing log line is written.
  Drawer_Manager* manager = drawer ? drawer->Get_Dropdown_Drawer_Manager() : nullptr;
  std::string value;
  if (drawer && drawer->Has_Current_Window_Backpanel() && manager && devices_ && devices_->Has_Ready_Device()) {
    float cached_Latitude = 0.0f, cached_Longitude = 0.0f;
    bool ready = true;
    if (!manager->Get_Gps_Longitude_Latitude_Cached_Data_If_Ready(&cached_Latitude, &cached_Longitude)) {
      Log("NOTE : Get_Gps_Longitude_Latitude_Cached_Data_If_Ready was not ready, gps will return 0,0)");
      ready = false;
    } else if (cached_Latitude == 0.0f && cached_Longitude == 0.0f) {
      Log("NOTE : GPS recent reading was not ready, gps will return 0,0)");
      ready = false;
    }
    const float number = latitude ? cached_Latitude : cached_Longitude;
    const std::uint32_t kind = cached_Recent_GPS_Search_Service;
    // A cached service has to be 0 to 3 or 100; any other leaves the value empty even when a
    // position is ready.
    if (cached_Recent_GPS_Search_Service_Valid && kind > 3 && kind != 100) {
      Log("NOTE : Undefined case");
    } else if (ready) {
      if (cached_Recent_GPS_Search_Service_Valid && kind == 100) {
        // Service 100 gets five decimals and the rest six: 47.5 becomes "47.50000" or "47.500000".
        // With no service cached yet, the six-decimal form is used as well.
        value = fmt::format("{:0.5f}", number);
      } else {
        value = fmt::format("{:0.6f}", number);
        if (!cached_Recent_GPS_Search_Service_Valid && !latitude)
          Log("NOTE : Get_Primary_Device_Cached_Longitude is not ready (cached_Recent_GPS_Search_Service_Valid bad)");
      }
    }
  }
  if (value.empty()) Log(fmt::format("NOTE : {} is not readyfor this device !", name));
  else Log(fmt::format("{} returning : '{}'", name, value));
  return value;
}

std::string Variable_String_Replacement::Get_Primary_Device_Cached_Latitude() { return Cached_Position(true); }
std::string Variable_String_Replacement::Get_Primary_Device_Cached_Longitude() { return Cached_Position(false); }

// ----------------------------------------------------------------------------- caches and helpers

void Variable_String_Replacement::Cache_Recent_GPS_Search_Service(std::uint32_t service) {
  // Number and flag are set together, because 0 is a usable service and cannot by itself mean that
  // none is cached.
  cached_Recent_GPS_Search_Service = service;
  cached_Recent_GPS_Search_Service_Valid = true;
}

void Variable_String_Replacement::Cache_Recent_GPS_Search_Term_Token(const std::optional<std::string>& term) {
  // Passing nullopt clears the earlier term.
  cached_GPS_Search_Term = term.value_or(std::string());
}

std::optional<std::string> Variable_String_Replacement::Clean_String_For_URL_HTTP_Request(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string out;
  for (char c : *text) {
    // Only spaces and bars are replaced: "a b|c" becomes "a%20b%7Cc". A "%" is left alone, so text
    // that is already escaped is not escaped twice.
    if (c == ' ') out += "%20";
    else if (c == '|') out += "%7C";
    else out += c;
  }
  return out;
}

std::optional<std::string> Variable_String_Replacement::Strip_Control_Characters(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string out;
  for (char c : *text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Tab (09) is the one control character below 20 hex that is kept. Bytes from 80 hex up pass,
    // so UTF-8 text stays whole.
    if (u <= 0x08 || (u >= 0x0A && u <= 0x1F)) continue;
    out += c;
  }
  return out;
}

bool Variable_String_Replacement::Convert_Hex_String_to_Binary(const char* hex, std::uint8_t* binary_Out,
                                                              std::uint32_t bytes_Allowed) {
  // Despite its name, bytes_Allowed counts hex digits: 48 gives a limit of 96 and 48 characters to
  // read, filling 24 bytes. The cap of 255 means at most 127 characters are read, so a request for
  // 128 or more digits returns false.
  const std::uint32_t limit = 2 * bytes_Allowed >= 256 ? 255 : 2 * bytes_Allowed;
  const std::uint32_t to_Read = limit / 2;
  std::uint32_t accepted = 0;
  bool bad = false;
  for (std::uint32_t i = 0; hex && i < to_Read && hex[i] != '\0'; ++i) {
    char c = hex[i];
    int v = -1;
    if (c == 'O' || c == 'o') v = 0;
    else if (c == 'I' || c == 'i' || c == 'l') v = 1;
    else if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) {
      bad = true;
      // The scan goes on after a bad character, so the output may be partly written even when the
      // result is false.
      continue;
    }
    std::uint8_t& byte = binary_Out[accepted / 2];
    // The high digit comes first and overwrites the byte, so the buffer need not be cleared: "4F"
    // stores 4, then (4 << 4) + 15 = 4F hex. An odd last digit stays in the low half of its byte.
    if (accepted % 2 == 0) byte = static_cast<std::uint8_t>(v);
    else byte = static_cast<std::uint8_t>((byte << 4) + v);
    ++accepted;
  }
  // Text that ends early fails as well: exactly the requested number of digits must have been
  // accepted.
  if (bad || accepted != bytes_Allowed) {
    Log(fmt::format("Convert_Hex_String_to_Binary got bad data to convert (not hex). byte_Length = {}, nibbles expected = {}",
                    accepted, limit));
    return false;
  }
  return true;
}

std::string Variable_String_Replacement::Percent_Encode_Component(const std::string& text) {
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Letters, digits and - . _ ~ stay; each other byte is encoded by itself, so a two-byte
    // character such as C3 A9 becomes "%C3%A9" and a "%" becomes "%25".
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') out += c;
    else out += fmt::format("%{:02X}", u);
  }
  return out;
}

}  // namespace main_window
