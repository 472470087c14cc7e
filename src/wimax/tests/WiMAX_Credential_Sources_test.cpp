// The WiMAX credential sources: the modem's certificate and key slots read over the chip's
// security messages (answered here by a fake chip that stores the slots), what each source hands
// to the EAP framework, the user name and realm from the profile, and the descrambler.
#include "wimax/WiMAX_Credential_Sources.h"

#include <gtest/gtest.h>

#include <map>

#include "authcore/EapInterface.h"
#include "foundation/UserDefaults.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/WiMAX_Message.h"

namespace {

using wimax::WiMAX_Credential_Sources;

// Returns the standard output as raw bytes, which lets openssl deliver DER without a file. A
// failure is recorded with EXPECT because the ASSERT macros cannot be used in a function that
// returns a value.
fnd::Bytes Run(const std::vector<std::string>& args) {
  testsupport::ProcessResult r = testsupport::runProcess(args);
  EXPECT_TRUE(r.ok()) << r.err;
  return fnd::Bytes(r.out.begin(), r.out.end());
}

// A key and certificate made once: PEM key, DER key, DER certificate.
struct Keys {
  testsupport::TempFolder dir{"creds"};
  fnd::Bytes pemKey, derKey, derCert;
  Keys() {
    // One key pair underlies all three members, so the certificate matches the key in either
    // encoding.
    Run({"openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", dir / "k.pem", "-out", dir / "c.pem",
         "-days", "3", "-subj", "/CN=Modem"});
    pemKey = Run({"openssl", "rsa", "-in", dir / "k.pem", "-traditional"});
    derKey = Run({"openssl", "rsa", "-in", dir / "k.pem", "-outform", "DER"});
    derCert = Run({"openssl", "x509", "-in", dir / "c.pem", "-outform", "DER"});
  }
};
const Keys& SharedKeys() {
  // Created at the first call and then shared, since generating a key is slow. The files remain
  // until the process ends.
  static Keys keys;
  return keys;
}

// Answers each 34/2 request at once through the source's handler, from its slots.
class Fake_Chip : public wimax::WiMAX_Credential_Host {
 public:
  Fake_Chip() : sources(*this) {}
  // The answer is delivered before this function returns, so the caller has to be ready for its
  // callback by the time it sends.
  int32_t sendSecurityMessage(const char*, const uint8_t* m, uint32_t length) override {
    // The item number is a little-endian 32-bit value at offset 4: the bytes 05 00 00 00 ask for
    // item 5.
    uint32_t item = m[4] | m[5] << 8 | m[6] << 16 | uint32_t(m[7]) << 24;
    ++requests[item];
    // Odd items ask for a length and the even item after them for the data. Item 5 thus returns
    // the size of slot 6, and item 6 its bytes.
    bool lengthItem = item % 2 == 1;
    // A slot that no test filled is created empty here and answers with length 0.
    fnd::Bytes data = slots[lengthItem ? item + 1 : item];
    // The header takes 13 bytes: 34 and 2 as 16-bit values, the item at offset 4, the payload
    // length at offset 8 and one byte left zero. The payload starts at offset 13.
    fnd::Bytes answer(13, 0);
    wimax::WM_PutU16(answer.data(), 0, 34);
    wimax::WM_PutU16(answer.data(), 2, 2);
    wimax::WM_PutU32(answer.data(), 4, item);
    // A length is itself a payload of two bytes. For a 300-byte certificate, offset 8 holds 2,
    // offset 13 holds 300 and the answer is 15 bytes long.
    if (lengthItem) {
      wimax::WM_PutU32(answer.data(), 8, 2);
      answer.resize(15);
      wimax::WM_PutU16(answer.data(), 13, static_cast<uint16_t>(data.size()));
    } else {
      wimax::WM_PutU32(answer.data(), 8, static_cast<uint32_t>(data.size()));
      answer.insert(answer.end(), data.begin(), data.end());
    }
    sources.callbackTYPE_SECURITY(answer);
    return 0;
  }
  uint32_t vendorID() override { return vendor; }
  std::optional<std::string> macAddressAscii() override { return mac; }
  void requestSSInfo() override { ++ssInfoRequests; }
  bool usingSplitSupplicant() override { return false; }
  // No resource folder: the alternative files are looked for at the file-system root.
  std::string resourceFolder() override { return ""; }
  void setMIPError(int e) override {
    mipError = e;
    ++mipErrors;
  }
  fnd::Value wimaxProfile() override { return profile; }

  std::map<uint32_t, fnd::Bytes> slots;  // 4 cert 1, 6 key 1, 8 cert 2, 10 key 2
  std::map<uint32_t, int> requests;
  uint32_t vendor = 0x198F;
  std::optional<std::string> mac = std::string("001DE1102030");
  int ssInfoRequests = 0, mipError = 0, mipErrors = 0;
  fnd::Value profile;
  // Declared last, so the slots and counters that its callbacks use are constructed before it and
  // destroyed after it.
  WiMAX_Credential_Sources sources;
};

class WiMAXCredentialSources : public ::testing::Test {
 protected:
  // The EAP framework keeps its certificate, key and passphrase in global state, which would
  // otherwise leak from one test into the next.
  void SetUp() override { EapTeardown(); }
  void TearDown() override { EapTeardown(); }
  wimax::test::Recording_Controller controller;
};

TEST_F(WiMAXCredentialSources, UserNameAndRealmFromTheProfile) {
  struct Case {
    const char* name;
    fnd::Value profile;
    std::optional<std::string> mac;
    std::string user, realm;
  } cases[] = {
      {"no profile", fnd::Value(), "001DE1102030", "001DE1102030", "@UNKNOWN"},
      {"token at the start", fnd::Value::dictionaryOf({{"identity.username", "%MACADDR%.wimax"}, {"identity.realm", "@carrier.example"}}),
       "001DE1102030", "001DE1102030.wimax", "@carrier.example"},
      {"token further on stays", fnd::Value::dictionaryOf({{"identity.username", "x%MACADDR%"}}), "001DE1102030",
       "x%MACADDR%", "@UNKNOWN"},
      {"no user name in the profile", fnd::Value::dictionaryOf({{"identity.realm", "@r"}}), "001DE1102030",
       "001DE1102030", "@r"},
      {"no MAC yet", fnd::Value(), std::nullopt, "", "@UNKNOWN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fake_Chip chip;
    chip.profile = c.profile;
    chip.mac = c.mac;
    EXPECT_EQ(chip.sources.getUserName(), c.user);
    EXPECT_EQ(chip.sources.getPassword(), c.user);
    EXPECT_EQ(chip.sources.getRealm(), c.realm);
    // The modem is asked for its data only while the MAC is still missing.
    EXPECT_EQ(chip.ssInfoRequests > 0, !c.mac.has_value());
  }
}

TEST_F(WiMAXCredentialSources, DeviceSourceHandsOverCertificateKeyAndPassphrase) {
  const Keys& k = SharedKeys();
  struct Case {
    const char* name;
    fnd::Bytes cert, key1, key2;
    uint16_t result;
    bool keyIsPem;
    // The result is a bit mask: 4 for the certificate, 2 for the key, 1 for the passphrase. An
    // empty key slot gives 5 and an all-zero certificate 3. All-zero data also raises a MIP error,
    // whereas an empty slot does not.
    int mipErrors;
  } cases[] = {
      {"PEM key", k.derCert, k.pemKey, {}, 7, true, 0},
      {"DER key converted", k.derCert, k.derKey, {}, 7, true, 0},
      {"key 1 unusable, key 2 used", k.derCert, fnd::Bytes(40, 0x11), k.pemKey, 7, true, 0},
      {"empty key slot", k.derCert, {}, {}, 5, false, 0},
      {"all-zero certificate", fnd::Bytes(300, 0), k.pemKey, {}, 3, true, 1},
      {"all-zero key", k.derCert, fnd::Bytes(64, 0), {}, 5, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not once per case, so the framework must be emptied here as well.
    EapTeardown();
    Fake_Chip chip;
    chip.slots[4] = c.cert;
    chip.slots[6] = c.key1;
    chip.slots[10] = c.key2;
    EXPECT_EQ(chip.sources.useDeviceCertAndRelated(), c.result);
    EXPECT_EQ(EapCert1Length() != 0, (c.result & 4) != 0);
    EXPECT_EQ(chip.mipErrors, c.mipErrors);
    if (c.keyIsPem) {
      ASSERT_NE(key, nullptr);
      EXPECT_TRUE(WiMAX_Credential_Sources::isPEMKey(fnd::Bytes(key, key + keyLength)));
    }
    // The device passphrase is the MAC text, with its terminator.
    ASSERT_EQ(EapPassphraseLength(), 13u);
    // Building the string reads up to the terminator, which the length of 13, 12 digits and the
    // zero, has just confirmed.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(passphraseStorage)), "001DE1102030");
  }
  // Nothing of a key or passphrase reached the log.
  for (const std::string& line : controller.log()) {
    EXPECT_EQ(line.find("001DE1102030"), std::string::npos) << line;
    EXPECT_EQ(line.find("PRIVATE KEY"), std::string::npos) << line;
  }
}

TEST_F(WiMAXCredentialSources, SecondRunKeepsWhatTheFrameworkHoldsAndComplainsOnce) {
  const Keys& k = SharedKeys();
  Fake_Chip chip;
  chip.slots[4] = k.derCert;
  chip.slots[6] = k.pemKey;
  ASSERT_EQ(chip.sources.useDeviceCertAndRelated(), 7);
  // Cleared between the runs so that the counts and log lines checked below belong to the second
  // run alone.
  chip.requests.clear();
  controller.clearLog();
  EXPECT_EQ(chip.sources.useDeviceCertAndRelated(), 7);
  EXPECT_TRUE(controller.logged("Device key already set?"));
  EXPECT_TRUE(controller.logged("Passphrase already set?"));
  // Neither the length nor the data of key 1 is requested again while the framework still holds a
  // key.
  EXPECT_EQ(chip.requests[5] + chip.requests[6], 0);

  EapTeardown();
  Fake_Chip zeros;
  zeros.slots[4] = fnd::Bytes(100, 0);
  zeros.sources.useDeviceCertAndRelated();
  // Empties the framework but not the source object. The second run meets the zeros again, and the
  // single error shows that the source remembers having reported them.
  EapTeardown();
  zeros.sources.useDeviceCertAndRelated();
  EXPECT_EQ(zeros.mipErrors, 1);
  EXPECT_EQ(controller.countOf("Certificate is zeros"), 1u);
}

TEST_F(WiMAXCredentialSources, ZteModemsSwapAndScrambleTheirSlots) {
  const Keys& k = SharedKeys();
  const std::string scrambling = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";
  // The defaults are shared by the whole process, so the entry is removed again at the end of the
  // test.
  fnd::UserDefaults::standardUserDefaults().setObject(WiMAX_Credential_Sources::kZTEDescramblingKey, fnd::Value(scrambling));
  // Takes its argument by value, so the shared originals stay intact. The descrambler can also
  // scramble because it is its own inverse.
  auto scramble = [&](fnd::Bytes b) {
    WiMAX_Credential_Sources::DecryptZTE(b.data(), static_cast<uint32_t>(b.size()), scrambling);
    return b;
  };
  struct Case {
    const char* name;
    fnd::Bytes keySlot, certSlot;  // the modem's private-key slot holds the certificate
    // Not the bit mask of the other modems when something is missing: certificate and passphrase
    // without a key give 2, the passphrase alone 1. A complete run still gives 7.
    uint16_t result;
  } cases[] = {
      {"DER key in the certificate slot", scramble(k.derCert), scramble(k.derKey), 7},
      {"all-zero certificate, key converted", fnd::Bytes(50, 0), scramble(k.derKey), 7},
      // Certificate (1) and passphrase (1), no key.
      {"no key", scramble(k.derCert), {}, 2},
      {"both slots empty", {}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EapTeardown();
    Fake_Chip chip;
    chip.vendor = WiMAX_Credential_Sources::kZTEVendorID;
    // Slot 6, read as the key on other modems, carries the certificate here, and slot 4 carries
    // the key.
    chip.slots[6] = c.keySlot;
    chip.slots[4] = c.certSlot;
    EXPECT_EQ(chip.sources.useDeviceCertAndRelated(), c.result);
    if (c.result == 7) {
      ASSERT_NE(key, nullptr);
      EXPECT_TRUE(WiMAX_Credential_Sources::isPEMKey(fnd::Bytes(key, key + keyLength)));
    }
  }
  fnd::UserDefaults::standardUserDefaults().removeObjectForKey(WiMAX_Credential_Sources::kZTEDescramblingKey);
}

TEST_F(WiMAXCredentialSources, Descrambler) {
  // Descrambling is its own inverse (a key stream XOR), and empty or null buffers are refused.
  fnd::Bytes data = fnd::bytesOf("some certificate bytes of a modem, longer than the key itself......");
  fnd::Bytes work = data;
  const std::string key(48, 'K');
  ASSERT_EQ(WiMAX_Credential_Sources::DecryptZTE(work.data(), static_cast<uint32_t>(work.size()), key), 0);
  EXPECT_NE(work, data);
  ASSERT_EQ(WiMAX_Credential_Sources::DecryptZTE(work.data(), static_cast<uint32_t>(work.size()), key), 0);
  EXPECT_EQ(work, data);
  EXPECT_EQ(WiMAX_Credential_Sources::DecryptZTE(work.data(), 0, key), -1);
  // The refused call must also leave the buffer untouched.
  EXPECT_EQ(work, data);
  EXPECT_EQ(WiMAX_Credential_Sources::DecryptZTE(nullptr, 4, key), -1);
  // The key stream of the first bytes, worked out by hand from the index rules: key positions 5,
  // 17 (3 + 7 for i mod 2 = 1), 25 and 41.
  std::string k;
  // The letters repeat after 26 positions, so the expected bytes are F, R, Z and, for position 41
  // (26 + 15), P.
  for (int i = 0; i < 48; ++i) k.push_back(static_cast<char>('A' + (i % 26)));
  // XOR with zeros returns the key stream itself, which makes the chosen key positions directly
  // visible in the output.
  uint8_t zeros[4] = {}, out[4] = {};
  WiMAX_Credential_Sources::DoDecryptZTE(zeros, 4, out, reinterpret_cast<const uint8_t*>(k.data()), 48);
  EXPECT_EQ(std::string(out, out + 4), std::string() + k[5] + k[17] + k[25] + k[41]);
}

TEST_F(WiMAXCredentialSources, DataLargerThanTheBufferIsNotCopied) {
  Fake_Chip chip;
  chip.slots[4] = fnd::Bytes(100, 0x42);
  uint8_t small[10] = {};
  // The size is read as the capacity and overwritten with the length on success. The 100 bytes do
  // not fit into 10, so it stays 10 and the buffer stays zero, although the call still returns
  // true.
  uint32_t size = sizeof small;
  EXPECT_TRUE(chip.sources.certificate(1, small, size));
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(small[0], 0);
  uint8_t big[200] = {};
  size = sizeof big;
  EXPECT_TRUE(chip.sources.certificate(1, big, size));
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(big[99], 0x42);
  // Only certificates 1 and 2 have slots, so a further index reports length 0.
  EXPECT_EQ(chip.sources.certificateLength(3), 0u);
}

}  // namespace
