#pragma once
// Variable_String_Replacement: expands the "$" tokens of launch and URL templates (device
// identity, the drawer's cached GPS position, the cached search term, an answer typed into a
// prompt, concatenations and triple-DES enciphered payloads), and offers URL cleaning, a
// control-character stripper and the hex-to-bytes converter. One object, made by the controller
// and handed out with `Get_Variable_String_Replacement`.
//
// Tokens, tried in this order at every "$" without regard to case (a token that takes an argument
// matches only when "(" follows, directly or after one blank, and the parentheses balance):
//   $Passkey $FillerChar $Latitude $Longitude $nai $mdn $combine(..) $3desb64(..) $prompt(..)
//   $element(..) $AppPath $ResourcePath $AppDocs $AppUserDocs $Test $Fort $Escape $NMEAPORT
//   $devicemake $devicemodel $Searchtype $coverageview $coveragetype $servicetype $esn
// A value is never scanned again; a "$" that starts no token is copied.
//
// Expanded values never leave as shell text. The three results differ only in how token values
// are put in: Plain concatenates; Url_Component percent-encodes every value (RFC 3986 unreserved
// characters stay), so a value can change no other part of the URL; Arguments splits the
// template's own text at blanks outside quotes and keeps every value whole inside one argument.
// The pass key (a setting of 48 hex digits, never shown or logged) is given only inside a
// "$3desb64" argument, where it is enciphered with or used as the key; anywhere else "$Passkey"
// expands to nothing.
//
// Main thread only ("$prompt" runs a modal dialog in the middle of an expansion).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace main_window {

class Drawer_Device_Source;

class Variable_String_Replacement {
 public:
  // What "$prompt" yields when the user gave no usable answer; never itself a token.
  static constexpr const char* kNull_Gps_Prompt = "$$NULL_GPS_PROMPT";
  // The user default that holds the pass key (48 hexadecimal digits).
  static constexpr const char* kPass_Key_Setting = "Launch Template Pass Key";

  // `devices` (not owned) answers the device and identity tokens; nullptr means no device.
  explicit Variable_String_Replacement(Drawer_Device_Source* devices = nullptr);

  void Set_Device_Source(Drawer_Device_Source* devices) { devices_ = devices; }

  // `Parse_And_Replace_String_Tokens:`: nil or empty gives "".
  std::string Parse_And_Replace_String_Tokens(const std::optional<std::string>& template_Text);
  // The same with every token value percent-encoded (the marker kNull_Gps_Prompt stays as it is).
  std::string Parse_And_Replace_URL_Tokens(const std::optional<std::string>& template_Text);
  // The template as an argument vector: its own text split as `Copy_Commandline_Into_Os_Arguments_Array:`
  // splits (quotes toggle and stay, blanks outside quotes separate, no empty arguments); token
  // values are never split and never toggle quoting.
  std::vector<std::string> Parse_And_Replace_Into_Arguments(const std::optional<std::string>& template_Text);

  // `Clean_String_For_URL_HTTP_Request:`: " " becomes "%20", "|" becomes "%7C"; nothing else.
  static std::optional<std::string> Clean_String_For_URL_HTTP_Request(const std::optional<std::string>& text);
  // `Strip_Control_Characters:`: removes 0x00-0x08 and 0x0A-0x1F (the tab stays).
  static std::optional<std::string> Strip_Control_Characters(const std::optional<std::string>& text);
  // `Convert_Hex_String_to_Binary:binary_Out:bytes_Allowed:`: reads n hex characters ("O"/"o" read
  // as 0, "I"/"i"/"l" as 1) into binary_Out, two to a byte, high half first; true when exactly n
  // were accepted and no other character was met (so n of 128 or more always fails).
  static bool Convert_Hex_String_to_Binary(const char* hex, std::uint8_t* binary_Out, std::uint32_t bytes_Allowed);

  void Cache_Recent_GPS_Search_Service(std::uint32_t service);
  void Cache_Recent_GPS_Search_Term_Token(const std::optional<std::string>& term);

  // `Copy_Keyword_Converted_String:start:consumed_Source:`: the value at template[start] (a "$")
  // and the number of template characters it stands for (at least 1).
  std::string Copy_Keyword_Converted_String(const std::string& template_Text, std::size_t start, std::size_t* consumed);

  std::string Process_Combine_Method_Payload(const std::string& argument);
  std::string Process_3des_Encryption_Method(const std::string& argument);
  // Triple DES (ECB, pad byte from `padding`, no pad count) of `data` (ISO Latin 1) with the key
  // read from the first min(length, 48) characters of `keys` as hex, as upper-case hex; "" when
  // the key is not pure hex.
  std::string Encrypt_And_Escape_3des(const std::string& data, const std::string& keys, const std::string& padding);
  std::string Process_Get_User_Prompt(const std::string& argument);
  // `Determine_URL_Safe:`: true for nil and for a text with a character above the blank in its
  // first 512 characters.
  static bool Determine_URL_Safe(const std::optional<std::string>& text);

  std::string Get_Primary_Device_Nai();
  std::string Get_Primary_Device_Mdn();
  std::string Get_Primary_Device_Esn();
  std::string Get_Primary_Device_Make();
  std::string Get_Primary_Device_Model();
  std::string Get_Primary_Device_NMEA_Port();
  std::string Get_Primary_Device_Network_Preferred();
  std::string Get_Primary_Device_Service_Type();
  std::string Get_Primary_Device_Active_Search_Term();
  std::string Get_Primary_Device_Cached_Latitude();
  std::string Get_Primary_Device_Cached_Longitude();

  // RFC 3986 percent-encoding of everything but the unreserved characters.
  static std::string Percent_Encode_Component(const std::string& text);

 private:
  struct Segment {
    std::string text;
    bool is_Value = false;
  };
  void Expand(const std::string& template_Text, std::vector<Segment>& out);
  // The value of the token at `start`, nullopt when no token matches there.
  std::optional<std::string> Token_Value(const std::string& text, std::size_t start, std::size_t* consumed);
  bool Device_Available();
  std::string Device_Value(const std::optional<std::string>& value, const char* name, const char* operation);
  std::string Cached_Position(bool latitude);

  Drawer_Device_Source* devices_ = nullptr;
  std::string cached_GPS_Search_Term;
  std::uint32_t cached_Recent_GPS_Search_Service = 0;
  bool cached_Recent_GPS_Search_Service_Valid = false;
  // Depth of "$3desb64" arguments being read: the pass key is given only there.
  int in_3des_Argument_ = 0;
};

}  // namespace main_window
