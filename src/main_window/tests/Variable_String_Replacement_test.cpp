// Launch template tokens: every token with and without a ready device, arguments, prompts, the
// enciphered payload (checked by deciphering it), the URL and argument forms, and the helpers.
#include "main_window/Variable_String_Replacement.h"

#include <gtest/gtest.h>

#include "foundation/UserDefaults.h"
#include "main_window/Drawer_Backpanel.h"
#include "main_window/Drawer_Manager.h"
#include "settings_and_logs/Encryption_Services.h"
#include "support/Drawer_Fakes.h"

namespace {

using main_window::Variable_String_Replacement;

// Forty-eight hex digits, which make 24 key bytes. The payload test decodes them in pairs from
// kKey + 2 * i for i from 0 to 23, so the literal must keep this length.
constexpr const char* kKey = "0123456789ABCDEFFEDCBA9876543210F0E1D2C3B4A59687";

// Fixture that joins one expander, one drawer manager and fake devices behind the application
// delegate. A test changes the fakes' fields and then expands a template; the messages and prompts
// that result are read back from the controller.
class Template_Tokens : public ::testing::Test {
 protected:
  void SetUp() override {
    drawer_test::Use_Private_Preferences();
    app::Set_Tarvel_CM_App_Delegate(&controller);
    controller.tokens = &tokens;
    controller.manager = &manager;
    manager.Set_Reachability_Probe(nullptr);
    manager.Init_From_File_Owner_Nib_Handshake();
    manager.Init_From_App_Will_Finish_Launching_Handshake();
    manager.Initialize_Drawer_For_Window_Attach();
    // Stored under the same setting name that TearDown empties. Without a key here the enciphering
    // tests would have nothing for $Passkey to expand to.
    fnd::UserDefaults::standardUserDefaults().setObject(Variable_String_Replacement::kPass_Key_Setting, kKey);
  }
  void TearDown() override {
    // The defaults object is reached through a static accessor and outlives the fixture, so the
    // key is overwritten with an empty value.
    fnd::UserDefaults::standardUserDefaults().setObject(Variable_String_Replacement::kPass_Key_Setting, fnd::Value());
    // The delegate points at a member of this fixture, which is destroyed soon after TearDown.
    // Leaving it registered would give later code a dangling pointer.
    app::Set_Tarvel_CM_App_Delegate(nullptr);
  }
  // Writes the coordinates to the manager's back panel, not to the expander. It dereferences that
  // panel without a check, so call it only after SetUp has run.
  void Position(float latitude, float longitude) {
    manager.Get_Drawer_Backpanel()->Set_Gps_Latitude_Data(latitude);
    manager.Get_Drawer_Backpanel()->Set_Gps_Longitude_Data(longitude);
  }
  std::string Expand(const std::string& text) { return tokens.Parse_And_Replace_String_Tokens(text); }

  drawer_test::Controller controller;
  drawer_test::Devices devices;
  drawer_test::Surface surface;
  // Members are built in this order and destroyed in reverse. The manager and the expander hold
  // addresses of the fakes above them, so the fakes must stay declared first.
  main_window::Drawer_Manager manager{&surface, &devices};
  Variable_String_Replacement tokens{&devices};
};

struct Token_Case {
  const char* text;
  const char* with_Device;
  const char* without_Device;
};

// Runs the whole table twice, once per readiness. Tokens drawn from the device become empty
// without one, while constants such as $servicetype keep their value. A token needs no delimiter
// after it: "$mdnX" gives the number followed by X. Unknown names and a lone dollar sign pass
// through unchanged.
TEST_F(Template_Tokens, EachTokenExpandsWithAndWithoutAReadyDevice) {
  // Both values are exact in binary floating point, so the six printed decimals carry no rounding
  // error.
  Position(47.5f, -122.25f);
  const Token_Case cases[] = {
      {"$nai", "user@ostrowave.net", ""},
      {"$mdn", "5551234567", ""},
      {"$MDN", "5551234567", ""},
      {"$mdnX", "5551234567X", "X"},
      {"$esn", "A0000012345678", ""},
      {"$devicemake", "Sierra", ""},
      {"$devicemodel", "AirCard 598U", ""},
      {"$NMEAPORT", "/dev/ttyUSB2", ""},
      {"$coveragetype", "EVDO", ""},
      {"$servicetype", "data", "data"},
      {"$Latitude", "47.500000", ""},
      {"$Longitude", "-122.250000", ""},
      {"$coverageview", "zip", ""},
      {"[$FillerChar]", "[ ]", "[ ]"},
      {"$Test", "Title", "Title"},
      {"$Escape", "Broken", "Broken"},
      {"a$AppPath$ResourcePath$AppDocs$AppUserDocs$Fort.b", "a.b", "a.b"},
      {"x$element(1,(2))y", "xy", "xy"},
      {"$$NULL_GPS_PROMPT", "$$NULL_GPS_PROMPT", "$$NULL_GPS_PROMPT"},
      {"cost $", "cost $", "cost $"},
      {"$unknown", "$unknown", "$unknown"},
      {"", "", ""},
  };
  for (const Token_Case& c : cases) {
    // The flag flips between two expansions by the same object, so a value remembered from the
    // ready pass would show up as a failure in the second.
    devices.ready = true;
    EXPECT_EQ(Expand(c.text), c.with_Device) << c.text;
    devices.ready = false;
    EXPECT_EQ(Expand(c.text), c.without_Device) << c.text << " (no device)";
  }
  // A missing template gives an empty string, the same as an empty template in the table.
  EXPECT_EQ(tokens.Parse_And_Replace_String_Tokens(std::nullopt), "");
}

// The bars keep the three results apart: with the view gone the first and last fields are empty,
// and only the constant $servicetype remains.
TEST_F(Template_Tokens, DeviceTokensNeedTheMainWindowView) {
  controller.backpanel = false;
  EXPECT_EQ(Expand("$nai|$servicetype|$Searchtype"), "|data|");
}

// The MEID is preferred, and both the text "Unknown" and an absent value send the expander on to
// the ESN. The prefix is removed in upper case too, so "0X12" becomes "12". The MEID stays absent
// for the last step, so the empty ESN is what triggers the warning.
TEST_F(Template_Tokens, EsnFallsBackToTheEsnWithoutItsHexPrefixWhenTheMeidIsUnknown) {
  devices.meid = "Unknown";
  EXPECT_EQ(Expand("$esn"), "8012ABCD");
  devices.meid = std::nullopt;
  devices.esn = "0X12";
  EXPECT_EQ(Expand("$esn"), "12");
  devices.esn = "";
  EXPECT_EQ(Expand("$esn"), "");
  EXPECT_TRUE(controller.Logged("WARNING : Get Primary Device Get_Primary_Device_Esn was EMPTY for this device !"));
}

// The cached kind selects the number format: 100 prints five decimals, 2 prints six, and 7 has no
// format, so the result is empty and a note is logged.
TEST_F(Template_Tokens, PositionFollowsTheCachedSearchKind) {
  Position(47.5f, -122.25f);
  tokens.Cache_Recent_GPS_Search_Service(100);
  EXPECT_EQ(Expand("$Latitude,$Longitude"), "47.50000,-122.25000");
  tokens.Cache_Recent_GPS_Search_Service(2);
  EXPECT_EQ(Expand("$Latitude"), "47.500000");
  tokens.Cache_Recent_GPS_Search_Service(7);
  EXPECT_EQ(Expand("$Latitude"), "");
  EXPECT_TRUE(controller.Logged("NOTE : Undefined case"));
}

// Zero for both coordinates stands for "no reading yet", so the tokens become empty instead of
// printing 0.000000. $coverageview depends on the same reading and is emptied with $Latitude.
TEST_F(Template_Tokens, AFixAtZeroZeroIsNotReady) {
  Position(0.0f, 0.0f);
  EXPECT_EQ(Expand("$Latitude$coverageview"), "");
  EXPECT_TRUE(controller.Logged("NOTE : GPS recent reading was not ready, gps will return 0,0)"));
  EXPECT_TRUE(controller.Logged("NOTE : Get_Primary_Device_Cached_Latitude is not readyfor this device !"));
}

// The term alone is not enough, because the cached kind decides whether it is given out. Kind 1
// yields "coffee", and kind 100 hides it again although the term itself was never cleared.
TEST_F(Template_Tokens, SearchTermComesFromTheDrawersCache) {
  tokens.Cache_Recent_GPS_Search_Term_Token(std::string("coffee"));
  EXPECT_EQ(Expand("$Searchtype"), "");  // no kind cached yet
  tokens.Cache_Recent_GPS_Search_Service(1);
  EXPECT_EQ(Expand("$Searchtype"), "coffee");
  tokens.Cache_Recent_GPS_Search_Service(100);
  EXPECT_EQ(Expand("$Searchtype"), "");
}

// Pairs a template with its expected text. The payload test reuses it with the plaintext before
// padding as the expected value.
struct Argument_Case {
  const char* text;
  const char* expected;
};

// Inner tokens are replaced before the call is evaluated, as the unclosed "$combine($mdn" shows:
// the number is filled in but the call stays. Only the first comma is dropped, so "a,b,c" becomes
// "ab,c". Brackets are matched by nesting, so "((x))" keeps its inner pair.
TEST_F(Template_Tokens, CombineConcatenatesItsArgument) {
  const Argument_Case cases[] = {
      {"$combine($mdn,'-x')", "5551234567-x"},
      {"$combine('a','b')", "a'b'"},
      {"$combine ('a')", "a"},
      {"$combine()", ""},
      {"$combine", "$combine"},
      {"$combine($mdn", "$combine(5551234567"},
      {"$combine(\"open)", "\"open"},
      {"$combine(a,b,c)", "ab,c"},
      {"$combine((x))", "(x)"},
  };
  for (const Argument_Case& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

// Compares deciphered text instead of fixed cipher text, so the expectation stays readable and a
// mismatch in key, padding or hex output shows up.
TEST_F(Template_Tokens, EncipheredPayloadDeciphersToTheData) {
  fnd::Bytes key;
  for (int i = 0; i < 24; ++i) key.push_back(static_cast<std::uint8_t>(std::stoi(std::string(kKey + 2 * i, 2), nullptr, 16)));
  const Argument_Case cases[] = {
      {"$3desb64('12345678',$Passkey,$FillerChar)", "12345678"},
      {"$3desb64($mdn,$Passkey,$FillerChar)", "5551234567"},
      {"$3desb64('a',$Passkey,$FillerChar)", "a"},
      {"$3desb64($combine($mdn,'@x'),$Passkey,'*')", "5551234567@x"},
  };
  for (const Argument_Case& c : cases) {
    std::string hex = Expand(c.text);
    ASSERT_FALSE(hex.empty()) << c.text;
    // The cipher works on 8-byte blocks and each byte is two hex digits, so a whole number of
    // blocks is a multiple of 16 digits.
    ASSERT_EQ(hex.size() % 16, 0u) << c.text;
    fnd::Bytes cipher;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      // The payload must be upper-case hex; the second condition rejects a to f, which isxdigit
      // alone would accept.
      ASSERT_TRUE(std::isxdigit(hex[i]) && !std::islower(hex[i])) << hex;
      cipher.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    // The pad is read off the template: the quoted star when present, otherwise the blank that
    // $FillerChar expands to.
    const std::string pad = std::string(c.text).find("'*'") != std::string::npos ? "*" : " ";
    fnd::Bytes plain = sal::Decrypt_3des_With_Password_And_Pad_Byte(cipher, key, pad, false, true);
    std::string expected = c.expected;
    // Pads the expected text to the deciphered length. For "a" in one 8-byte block that means
    // seven blanks; for the 12 characters of "5551234567@x" in 16 bytes, four stars.
    expected.append(plain.size() - expected.size(), pad[0]);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), expected) << c.text;
  }
  // Eight characters fill one block exactly, and 16 digits show that no extra block of padding is
  // added.
  EXPECT_EQ(Expand("$3desb64('12345678',$Passkey,$FillerChar)").size(), 16u);
  EXPECT_TRUE(controller.Logged("3des encryption, seems good. All bytes self-matched after decrypt phase"));
}

// A single blank before $Passkey is enough to give an empty result. The second key has the right
// length of 48 characters and fails only on its final G.
TEST_F(Template_Tokens, EncipheringKeyMustBePureHexAndIsNeverLogged) {
  EXPECT_EQ(Expand("$3desb64('1234', $Passkey,$FillerChar)"), "");
  EXPECT_EQ(Expand(std::string("$3desb64('1234',") + "0123456789ABCDEFFEDCBA9876543210F0E1D2C3B4A5968G" + ",' ')"), "");
  EXPECT_TRUE(controller.Logged("3des decrypt test faled because hex input string was not pure hex"));
  // Searches every logged line for the complete key, so a message that quoted the key while
  // reporting the failure would be caught.
  for (const auto& line : controller.log) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

// The key is present in the preferences throughout, yet the token expands to nothing outside
// $3desb64, even when nested in $combine.
TEST_F(Template_Tokens, PassKeyIsGivenOnlyToTheEncipheringStep) {
  EXPECT_EQ(Expand("k=$Passkey"), "k=");
  EXPECT_EQ(Expand("$combine($Passkey,'x')"), "x");
}

// A missing, empty or blank-only answer yields the same marker, so callers can test for one text.
TEST_F(Template_Tokens, PromptAnswersOrGivesTheMarker) {
  struct Prompt_Case {
    std::optional<std::string> answer;
    const char* expected;
  } cases[] = {
      {std::string("pizza"), "q=pizza"},
      {std::nullopt, "q=$$NULL_GPS_PROMPT"},
      {std::string(""), "q=$$NULL_GPS_PROMPT"},
      {std::string("   "), "q=$$NULL_GPS_PROMPT"},
  };
  for (const Prompt_Case& c : cases) {
    controller.prompt_Answer = c.answer;
    EXPECT_EQ(Expand("q=$Prompt('Find','What',x,y,z)"), c.expected);
  }
  // The prompt receives its arguments as one raw string, with quotes and commas intact.
  EXPECT_EQ(controller.prompts.back(), "'Find','What',x,y,z");
}

// Encoding applies to each inserted value, so the ampersand typed by the user becomes %26 while
// the template's own "&n=" still separates parameters.
TEST_F(Template_Tokens, UrlFormEncodesEveryValueAndNothingElse) {
  controller.prompt_Answer = "fish & chips/?x=1#";
  EXPECT_EQ(tokens.Parse_And_Replace_URL_Tokens("http://m.example/s?q=$prompt(a,b,c,d,e)&n=$nai"),
            "http://m.example/s?q=fish%20%26%20chips%2F%3Fx%3D1%23&n=user%40ostrowave.net");
  controller.prompt_Answer = std::nullopt;
  // The marker is exempt from encoding: its dollar signs stay, so it can still be recognised in
  // the finished URL.
  EXPECT_EQ(tokens.Parse_And_Replace_URL_Tokens("q=$prompt(a,b,c,d,e)"), "q=$$NULL_GPS_PROMPT");
}

// The template's own blanks separate arguments, and two in a row count as one. Blanks and quotes
// inside a value do not split it. Quotes written in the template hold "quoted text" together and
// remain part of the argument.
TEST_F(Template_Tokens, ArgumentFormKeepsEveryValueInOneArgument) {
  controller.prompt_Answer = "a b;rm -rf \"x\"";
  std::vector<std::string> expected = {"--find", "a b;rm -rf \"x\"", "\"quoted text\"", "-m5551234567"};
  EXPECT_EQ(tokens.Parse_And_Replace_Into_Arguments("--find  $prompt(a,b,c,d,e) \"quoted text\" -m$mdn"), expected);
}

// The count n is in hex digits, not bytes: "ff" with 2 fills one byte. The letters O and l are
// read as 0 and 1, so "0O1l" gives 0x00 and 0x11.
TEST(Template_Token_Helpers, HexConversion) {
  struct Hex_Case {
    const char* text;
    std::uint32_t n;
    bool ok;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"0O1l", 4, true, {0x00, 0x11}},
      {"0G", 2, false, {}},
      {"ff", 2, true, {0xFF}},
      {"aB", 2, true, {0xAB}},
      {"abc", 4, false, {}},  // too short
      {"abcd", 2, true, {0xAB}},  // only n are read
  };
  for (const Hex_Case& c : cases) {
    std::uint8_t out[4] = {};
    EXPECT_EQ(Variable_String_Replacement::Convert_Hex_String_to_Binary(c.text, out, c.n), c.ok) << c.text;
    if (c.ok) {
      // Only the leading bytes listed in the case are compared; the rest of the buffer is not
      // checked.
      EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.bytes.size()), c.bytes) << c.text;
    }
  }
  // The text is long enough for 128 digits and the buffer could take the 64 resulting bytes, so
  // the refusal comes from a limit on n itself.
  std::string long_Hex(200, 'a');
  std::vector<std::uint8_t> buffer(128);
  EXPECT_FALSE(Variable_String_Replacement::Convert_Hex_String_to_Binary(long_Hex.c_str(), buffer.data(), 128));
}

// The percent sign is left alone, so already encoded text is not encoded twice. Tab survives the
// stripping of control characters, while line feed, carriage return and 0x01 go. An absent string
// stays absent instead of becoming empty.
TEST(Template_Token_Helpers, UrlCleaningAndControlCharacters) {
  EXPECT_EQ(Variable_String_Replacement::Clean_String_For_URL_HTTP_Request(std::string("a b|c%")), "a%20b%7Cc%");
  EXPECT_EQ(Variable_String_Replacement::Clean_String_For_URL_HTTP_Request(std::nullopt), std::nullopt);
  EXPECT_EQ(Variable_String_Replacement::Strip_Control_Characters(std::string("10.0.0.1\n\r\x01\tx")), "10.0.0.1\tx");
  EXPECT_EQ(Variable_String_Replacement::Strip_Control_Characters(std::string()), "");
  EXPECT_EQ(Variable_String_Replacement::Strip_Control_Characters(std::nullopt), std::nullopt);
  EXPECT_TRUE(Variable_String_Replacement::Determine_URL_Safe(std::nullopt));
  // Blanks by themselves are no reason for refusal: 512 characters pass and 601 do not, so the
  // limit lies somewhere between these lengths.
  EXPECT_FALSE(Variable_String_Replacement::Determine_URL_Safe(std::string(600, ' ') + "x"));
  EXPECT_TRUE(Variable_String_Replacement::Determine_URL_Safe(std::string(511, ' ') + "x"));
}

}  // namespace
