/*
 * Tests how the installation identifier is derived, stored, read back and remade, and how the
 * system version is worked out. Constructing a fingerprint object reads the shared registry file
 * below the private root and makes an identifier if no readable one is there, so the tests prepare
 * or delete that file before they construct one. Python acts as the independent side: it
 * recomputes the digest, writes registry files and reads back what the code stored. The recording
 * controller collects the logged lines, and tests clear it to look at the lines of a single step.
 */
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "foundation/PropertyList.h"
#include "platform/Paths.h"
#include "settings_and_logs/Global_Shared_Registry_Helper_Code.h"
#include "support/Recording_Controller.h"
#include "support/Test_Support.h"

using namespace sal;
using Fingerprint = Installation_Global_Id_Fingerprint;

namespace {

class Installation : public ::testing::Test {
 protected:
  // The main bundle is placed below the private root before each test body runs, so a fingerprint
  // made there finds it.
  void SetUp() override { sal_test::Install_Main_Bundle(root.Path() + "/airdeck.app", sal_test::Standard_Info()); }
  std::string Registry_Path() { return platform::Paths::root() + "/var/lib/airdeck/airdeck.plist"; }
  sal_test::Private_Root root;
  sal_test::Recording_Controller controller;
};

// The identifier recomputed by Python from the serial bytes the derivation must produce.
std::string Oracle_Guid(const std::string& byte_List, double seconds) {
  // Hashes twice: the first digest is masked byte by byte with 0xA5, the seconds follow as a
  // little-endian 8-byte double, and the whole is hashed again. The seconds are passed with 17
  // significant digits, enough for a double to survive the trip through text unchanged. An empty
  // list yields no bytes rather than a conversion error.
  return sal_test::Python(
      "import hashlib,struct,sys\n"
      "b=bytes(int(x,16) for x in sys.argv[1].split(',') if x)\n"
      "d=bytes(x & 0xA5 for x in hashlib.md5(b).digest())\n"
      "print(hashlib.md5(d+struct.pack('<d', float(sys.argv[2]))).hexdigest().upper())\n",
      {byte_List, fmt::format("{:.17g}", seconds)});
}

// Pads to two digits, so a byte of 0x0A gives "0A" and 16 bytes give 32 characters, the form the
// Python side prints.
std::string Hex_Upper(const Fingerprint::Identifier& id) {
  std::string s;
  for (auto b : id) s += fmt::format("{:02X}", b);
  return s;
}

}  // namespace

TEST_F(Installation, IdentifierDerivationAgainstHashlib) {
  const fnd::Date when = fnd::Date::fromReference(283905909.042);
  struct Case {
    std::string serial;
    std::string bytes;  // what each UTF-16 unit of the serial becomes
  };
  // A unit becomes its low byte inverted, then XORed with its high byte. "A" is 0x0041: 0x41
  // inverted is 0xBE, and the high byte 0 leaves it so. "1" is 0x31 and gives 0xCE. For U+4E2D the
  // low byte 0x2D inverts to 0xD2, and XOR with 0x4E makes 0x9C.
  const Case cases[] = {
      {"A", "be"},
      {"\xE4\xB8\xAD", "9c"},  // U+4E2D: 0xD2 XOR 0x4E
      {"12345678", "ce,cd,cc,cb,ca,c9,c8,c7"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    // The cut at 32 characters drops the line feed that print adds.
    EXPECT_EQ(Hex_Upper(Fingerprint::Guid_From_Serial(c.serial, when)),
              Oracle_Guid(c.bytes, when.sinceReference()).substr(0, 32));
  }
  // Only the first 256 UTF-16 units of a long serial count.
  std::string long_Serial(300, 'Q');
  // Index 280 lies beyond the 256 units that count, so this change must not alter the identifier,
  // while one second more in the date must.
  long_Serial[280] = 'Z';
  EXPECT_EQ(Fingerprint::Guid_From_Serial(long_Serial, when),
            Fingerprint::Guid_From_Serial(long_Serial.substr(0, 256), when));
  EXPECT_NE(Fingerprint::Guid_From_Serial(long_Serial, when), Fingerprint::Guid_From_Serial(long_Serial, when.adding(1)));
}

TEST_F(Installation, TextFormOfStoredWords) {
  // Words whose bytes, least significant first, are 01 02 03 04, 05 06 07 08, ...
  std::string path;
  // The file has to be in place before the fingerprint is constructed, or the constructor would
  // make an identifier of its own.
  ASSERT_TRUE(Global_Shared_Registry_Helper_Code::Create_New_Shared_Registry_File_And_Get_Path(
      &path, Global_Shared_Registry_Helper_Code::kApplicationSupport));
  sal_test::Python(
      "import plistlib,sys\n"
      "plistlib.dump({'Serial Number Version':1,'Serial Number Authorization 1':0x04030201,"
      "'Serial Number Authorization 2':0x08070605,'Serial Number Authorization 3':0x0C0B0A09,"
      "'Serial Number Authorization 4':0x100F0E0D,'User Claimed Install Date':'2009-03-07 14:05:09.042'},"
      "open(sys.argv[1],'wb'))\n",
      {path});
  Fingerprint fingerprint;  // a readable identifier exists: nothing is made
  std::optional<std::string> guid, date;
  std::optional<fnd::Date> genuine;
  ASSERT_TRUE(fingerprint.Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(&guid, &date, &genuine));
  // The groups run on over word borders: word 2 fills the second and third group, word 3 the
  // fourth group and the start of the last, and word 4 the rest.
  EXPECT_EQ(guid, "01020304-0506-0708-090A-0B0C0D0E0F10");
  EXPECT_EQ(date, "2009-03-07 14:05:09.042");
  EXPECT_FALSE(genuine);
  EXPECT_TRUE(fingerprint.Check_Guid_Fingerprint_Exists());
  EXPECT_TRUE(fingerprint.Append_Genuine_Network_Server_Date_To_Guid_Fingerprint_File_If_Needed());

  // Without word 3: NO, the date still comes, and the next start makes a new identifier.
  sal_test::Python(
      "import plistlib,sys\np=sys.argv[1]\nd=plistlib.load(open(p,'rb'))\ndel d['Serial Number Authorization 3']\n"
      "plistlib.dump(d,open(p,'wb'))\n",
      {path});
  guid.reset();
  date.reset();
  // The same object reads the file anew and sees that the word is gone. The result covers the
  // identifier alone, so false can come together with a filled date; a caller may pass null for a
  // value it does not want.
  EXPECT_FALSE(fingerprint.Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(&guid, &date, nullptr));
  EXPECT_FALSE(guid);
  EXPECT_EQ(date, "2009-03-07 14:05:09.042");
  EXPECT_FALSE(fingerprint.Check_Guid_Fingerprint_Exists());
  Fingerprint next_Start;
  ASSERT_TRUE(next_Start.Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(&guid, &date, nullptr));
  EXPECT_NE(guid, "01020304-0506-0708-090A-0B0C0D0E0F10");
}

TEST_F(Installation, FirstStartMakesTheEternalRegistry) {
  // No serial number below the test root: the fixed serial is used and a warning logged.
  Fingerprint first;
  EXPECT_TRUE(controller.Logged("WARNING : Mac OS refused to emit its default arbitrary randomized system GUID"));
  std::optional<std::string> guid, date;
  ASSERT_TRUE(first.Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(&guid, &date, nullptr));
  ASSERT_TRUE(guid);
  EXPECT_TRUE(std::regex_match(*guid, std::regex("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")))
      << *guid;
  // Rebuilds the text form from the stored words, each as four little-endian bytes, so the file is
  // compared with what the class returned and not with itself.
  std::string out = sal_test::Python(
      "import plistlib,sys\nd=plistlib.load(open(sys.argv[1],'rb'))\n"
      "print(d['Serial Number Version'], d['CCS QA Test Mode Active'], d['CCS Override URL Active'],"
      " d['CCS Override URL'].startswith('https://'), d['CCS Override URL'].endswith('/GetCCS'))\n"
      "w=b''.join(d['Serial Number Authorization %d'%i].to_bytes(4,'little') for i in range(1,5)).hex().upper()\n"
      "print('%s-%s-%s-%s-%s'%(w[:8],w[8:12],w[12:16],w[16:20],w[20:]))\n",
      {Registry_Path()});
  EXPECT_EQ(out, "1 False False True True\n" + *guid + "\n");
  // A second start keeps the identifier.
  Fingerprint second;
  std::optional<std::string> again;
  ASSERT_TRUE(second.Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(&again, nullptr, nullptr));
  EXPECT_EQ(again, guid);

  // A planted serial number is used.
  ::unlink(Registry_Path().c_str());
  ::mkdir((platform::Paths::root() + "/etc").c_str(), 0755);
  // The registry was removed above, so the next object has to derive a new identifier. The line
  // feed after the serial is not part of it, as the next check shows.
  sal_test::Write_Text(platform::Paths::root() + "/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
  EXPECT_EQ(Copy_OS_Serial_Number_CF(), "0123456789abcdef0123456789abcdef");
  // The warning of the first start is still recorded and would make the check below fail.
  controller.Clear();
  Fingerprint planted;
  EXPECT_FALSE(controller.Logged("WARNING : Mac OS refused to emit its default arbitrary randomized system GUID"));
  EXPECT_TRUE(planted.Check_Guid_Fingerprint_Exists());
}

TEST_F(Installation, MissingRegistryIsReported) {
  Fingerprint fingerprint;
  ::unlink(Registry_Path().c_str());
  // Drops what the constructor logged, so the list compared below holds the lines of this one
  // call.
  controller.Clear();
  // A value left over from earlier must be emptied even when the call fails, and passing it in is
  // itself logged, ahead of the missing file.
  std::optional<std::string> guid = std::string("stale");
  EXPECT_FALSE(fingerprint.Get_Guid_Fingerprint_From_Global_Dictionary_Prefs(&guid, nullptr, nullptr));
  EXPECT_FALSE(guid);
  EXPECT_EQ(controller.Lines(), (std::vector<std::string>{"Potential Memory leak : non-nil passed output destination. (012)",
                                                         "Shared registry file missing"}));
}

TEST_F(Installation, SystemVersionWorkedOutAndCompared) {
  // Wraps a text in a callable, the form in which the product version is handed over.
  auto version = [](std::optional<std::string> text) { return [text] { return text; }; };
  struct Case {
    double app_Kit;
    std::optional<std::uint32_t> code;
    std::optional<std::string> product_Version;
    std::uint32_t expected;
    std::vector<std::string> logs;
  };
  // Logged for code 0x1049 when the text does not settle the release. A text that cannot be parsed
  // gets its own message first; a missing one or a lower release gets this line alone.
  const std::string final_Line = "WARNING : code ought to parse system version completely but is not";
  // Versions are written with decimal digits in hex places: 10.4.11 is 0x100411. The last digit of
  // the code stops at 9, so 0x1049 can mean 10.4.9 or later, and the product version decides:
  // "10.4.11" raises the result, "10.4.2" does not lower it. With 949.0, a missing code or 0x1028
  // gives 0x100500; with 700.0 the result is 0x100203 whatever the code and text say.
  const Case cases[] = {
      {949.0, 0x1049, "10.4.11", 0x100411, {}},
      {949.0, 0x1058, std::nullopt, 0x100508, {}},
      {949.0, 0x1049, "10.4.11.2", 0x100409,
       {"WARNING : code ought to parse system version completely, but did not. Actual = 10.4.11.2", final_Line}},
      {949.0, 0x1049, "10.4.11.2.1", 0x100409,
       {"WARNING : code ought to parse system version completely. Actual = 10.4.11.2.1", final_Line}},
      {949.0, 0x1049, "10.4.x", 0x100409,
       {"WARNING : code ought to parse system version completely, but could not. Actual = 10.4.x", final_Line}},
      {949.0, 0x1049, "10.4.9", 0x100409, {}},
      {949.0, 0x1049, "10.4.2", 0x100409, {final_Line}},
      {949.0, 0x1049, std::nullopt, 0x100409, {final_Line}},
      {949.0, 0x104A, "10.4.10", 0x100410, {}},
      {949.0, std::nullopt, std::nullopt, 0x100500, {}},
      {949.0, 0x1028, std::nullopt, 0x100500, {}},
      {700.0, 0x1049, "10.4.11", 0x100203, {}},
  };
  for (const auto& c : cases) {
    // The trace prints the expected value in decimal, so 0x100411 appears as 1049617.
    SCOPED_TRACE(c.expected);
    controller.Clear();
    EXPECT_EQ(Fingerprint::Work_Out_System_Version(c.app_Kit, c.code, version(c.product_Version)), c.expected);
    EXPECT_EQ(controller.Lines(), c.logs);
  }
  // This build answers as the newest known system.
  Fingerprint fingerprint;
  EXPECT_TRUE(fingerprint.Determine_System_10_9_Or_Later());
  EXPECT_TRUE(fingerprint.Determine_System_10_5_Or_Later());
  EXPECT_FALSE(fingerprint.Determine_System_10_4_X_Or_Earlier());
}
