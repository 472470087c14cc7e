// The certificate model and the certificate store's view of the user's identities: name
// dictionaries, expiry texts, thumbprints, trust against the configured anchors, and the listing
// of identities from files made by the openssl command line.
#include "wimax/ZVCertificate.h"

#include <gtest/gtest.h>
#include <openssl/objects.h>

#include <fstream>
#include <sstream>

#include "foundation/UserDefaults.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/WiMAX_Trust_Anchors.h"
#include "wimax/ZVCertificateStore.h"

namespace {

using platform::X509NameAttribute;
using wimax::ZVCertificate;
using wimax::ZVCertificateStore;

// ASSERT_TRUE leaves only this function, so a caller goes on after a failed command; the test
// failure is still recorded. args[1] is the openssl subcommand, which tells the steps apart in the
// message.
void RunOk(const std::vector<std::string>& args) {
  testsupport::ProcessResult r = testsupport::runProcess(args);
  ASSERT_TRUE(r.ok()) << args[1] << ": " << r.err;
}

// Binary mode keeps DER bytes unchanged. A file that cannot be opened gives empty bytes, not an
// error.
fnd::Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  return fnd::Bytes(t.begin(), t.end());
}

// A CA, an identity "Modem Identity" signed by it (certificate and key), a certificate
// "Keyless" without its key in the store, and a self-signed "Stranger".
struct Pki {
  testsupport::TempFolder dir{"zvcert"};
  // The order matters: the CA must exist before it can sign, and each certificate needs its key,
  // then its request, then the signature, before it can be converted to DER.
  Pki() {
    RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "ca.key", "-out", dir / "ca.pem",
           "-days", "30", "-subj", "/CN=Carrier CA"});
    for (std::string name : {"identity", "keyless"}) {
      RunOk({"openssl", "genrsa", "-traditional", "-out", dir / (name + ".key"), "2048"});
      // The common names chosen here return later as the subjects and as the labels in the store's
      // list.
      RunOk({"openssl", "req", "-new", "-key", dir / (name + ".key"), "-out", dir / (name + ".csr"), "-subj",
             name == "identity" ? "/O=Carrier/CN=Modem Identity" : "/CN=Keyless"});
      // The 10 days of validity are what ModelOfACertificateFile expects as the expiry.
      // -CAcreateserial makes the CA's serial number file if there is none yet.
      RunOk({"openssl", "x509", "-req", "-in", dir / (name + ".csr"), "-CA", dir / "ca.pem", "-CAkey", dir / "ca.key",
             "-CAcreateserial", "-out", dir / (name + ".pem"), "-days", "10"});
      // The DER form is what the device reader and the store tests feed in, and what a certificate
      // loaded by label is compared with byte for byte.
      RunOk({"openssl", "x509", "-in", dir / (name + ".pem"), "-outform", "DER", "-out", dir / (name + ".der")});
    }
    // Self-signed, so its chain never reaches Carrier CA and it must fail trust while that is the
    // configured anchor.
    RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "stranger.key", "-out",
           dir / "stranger.pem", "-days", "30", "-subj", "/CN=Stranger"});
  }
};

// Built on the first call and kept until the program ends, so the RSA keys are generated once for
// all tests. The files are shared: tests copy or read them and must not change them.
const Pki& Shared() {
  static Pki pki;
  return pki;
}

X509NameAttribute Attr(int nid, int tag, const fnd::Bytes& value, const std::string& oid = "") {
  X509NameAttribute a;
  a.nid = nid;
  a.asn1Tag = tag;
  a.value = value;
  if (oid.empty()) {
    char text[64] = {};
    OBJ_obj2txt(text, sizeof text, OBJ_nid2obj(nid), 1);
    a.oid = text;
  } else {
    a.oid = oid;
  }
  return a;
}

// Each case gives the raw value with its ASN.1 string tag, since the tag decides the decoding.
// BMPString uses two-byte units: 00 E9 is U+00E9, in UTF-8 C3 A9. UniversalString uses four-byte
// units: 00 01 F6 00 is U+1F600, in UTF-8 F0 9F 98 80. An empty `expected` means the key yields no
// string.
TEST(ZVCertificateNames, DictionaryByAttributeTypeAndStringTag) {
  struct Case {
    const char* name;
    std::vector<X509NameAttribute> attributes;
    const char* key;
    std::optional<std::string> expected;
  } cases[] = {
      {"the later of two common names", {Attr(NID_commonName, 12, fnd::bytesOf("first")), Attr(NID_commonName, 12, fnd::bytesOf("second"))},
       "CommonName", "second"},
      {"IA5String e-mail is skipped", {Attr(NID_pkcs9_emailAddress, 22, fnd::bytesOf("a@b.example"))}, "EmailAddress", std::nullopt},
      {"UTF8String e-mail", {Attr(NID_pkcs9_emailAddress, 12, fnd::bytesOf("a@b.example"))}, "EmailAddress", "a@b.example"},
      {"BMPString", {Attr(NID_organizationName, 30, {0x00, 'Z', 0x00, 0xE9})}, "Organization", "Z\xC3\xA9"},
      {"UniversalString", {Attr(NID_localityName, 28, {0, 0, 0, 'Q', 0, 1, 0xF6, 0x00})}, "Locality", "Q\xF0\x9F\x98\x80"},
      {"TeletexString as Latin-1", {Attr(NID_surname, 20, {'M', 0xFC, 'n'})}, "Surname", "M\xC3\xBCn"},
      {"PrintableString country", {Attr(NID_countryName, 19, fnd::bytesOf("US"))}, "Country", "US"},
      {"UTF8String that does not decode", {Attr(NID_title, 12, {0xC3})}, "Title", std::nullopt},
      {"BMPString of odd length", {Attr(NID_organizationName, 30, {0x00, 'Z', 0x00})}, "Organization", std::nullopt},
      {"collective state", {Attr(NID_undef, 12, fnd::bytesOf("Region"), "2.5.4.8.1")}, "CollectiveStateProvince", "Region"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fnd::Value d = wimax::X509NameToDictionary(&c.attributes);
    // Checked for the undecodable values too: a bad attribute loses its own entry but the result
    // is still a dictionary.
    ASSERT_TRUE(d.isDictionary());
    EXPECT_EQ(d[c.key].getString(), c.expected);
  }
  // Other types are kept, in order, under "Others"; none of them: no "Others".
  std::vector<X509NameAttribute> others = {Attr(NID_undef, 12, fnd::bytesOf("one"), "1.2.3.4"),
                                           Attr(NID_commonName, 12, fnd::bytesOf("cn")),
                                           Attr(NID_undef, 19, fnd::bytesOf("two"), "1.2.3.5")};
  // The common name stands between the two unknown types, so the list shows that known attributes
  // are left out and the rest keep their order.
  fnd::Value d = wimax::X509NameToDictionary(&others);
  EXPECT_EQ(d["Others"], fnd::Value::arrayOf({"one", "two"}));
  std::vector<X509NameAttribute> plain = {Attr(NID_commonName, 12, fnd::bytesOf("cn"))};
  EXPECT_EQ(wimax::X509NameToDictionary(&plain).find("Others"), nullptr);
  // No name at all gives a null value, which a caller can tell from the dictionary of a name.
  EXPECT_TRUE(wimax::X509NameToDictionary(nullptr).isNull());
}

TEST(ZVCertificateExpiry, TimeTexts) {
  // timegm reads the fields as UTC, whatever the machine's time zone. tm counts years from 1900
  // and months from 0, so 2049 and December become 149 and 11.
  auto at = [](int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return std::optional<fnd::Date>(fnd::Date::from1970(static_cast<double>(timegm(&tm))));
  };
  struct Case {
    // A std::string and not a C string, because one case carries a trailing NUL that must reach
    // the parser as a 14th character.
    std::string text;
    // Two-digit years are probed at their edges: 49 reads as 2049, 50 and 69 give no date, 70
    // reads as 1970 and 99 as 1999. Four-digit years are taken as written, so 2051 is reachable
    // only that way. One trailing NUL is accepted, though any other 14-character text here is
    // refused.
    std::optional<fnd::Date> expected;
  } cases[] = {
      {"491231235959Z", at(2049, 12, 31, 23, 59, 59)},
      {"500101000000Z", std::nullopt},
      {"690101000000Z", std::nullopt},
      {"700101000000Z", at(1970, 1, 1, 0, 0, 0)},
      {"991231235959Z", at(1999, 12, 31, 23, 59, 59)},
      {"000229120000Z", at(2000, 2, 29, 12, 0, 0)},
      {"20510615083000Z", at(2051, 6, 15, 8, 30, 0)},
      {std::string("301001000000Z") + '\0', at(2030, 10, 1, 0, 0, 0)},
      {"301301000000Z", std::nullopt},   // month 13
      {"301000000000Z", std::nullopt},   // day 0
      {"301001240000Z", std::nullopt},   // hour 24
      {"301001006000Z", std::nullopt},   // minute 60
      {"301001000060Z", std::nullopt},   // second 60
      {"3010010000001", std::nullopt},   // no Z
      {"30100100000Z", std::nullopt},    // 12 characters
      {"2030100100000Z", std::nullopt},  // 14 characters
      {"30A001000000Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(wimax::CertificateTimeToDate(c.text), c.expected);
  }
}

class ZVCertificateWithAnchors : public ::testing::Test {
 protected:
  // Naming Carrier CA's file as the setting replaces the default locations, so the verdicts below
  // depend on this one CA and not on the machine's own certificates.
  void SetUp() override {
    fnd::UserDefaults::standardUserDefaults().setObject(wimax::WiMAX_Trust_Anchors::kLocationsKey,
                                                        fnd::Value(Shared().dir / "ca.pem"));
  }
  // The defaults are shared by the whole program, so the setting must go or later tests would
  // inherit this anchor.
  void TearDown() override {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(wimax::WiMAX_Trust_Anchors::kLocationsKey);
  }
};

TEST_F(ZVCertificateWithAnchors, ModelOfACertificateFile) {
  const Pki& pki = Shared();
  ZVCertificate c;
  ASSERT_EQ(c.certificateRefFromFile(pki.dir / "identity.pem"), 0);
  EXPECT_EQ(c.filePath(), pki.dir / "identity.pem");
  EXPECT_EQ(c.subjectFromCertRef(), "Modem Identity");
  EXPECT_EQ(c.issuerFromCertRef(), "Carrier CA");
  std::optional<fnd::Date> expiry = c.expirationFromCertRef();
  ASSERT_TRUE(expiry);
  // 10 days are 864000 seconds. The 120 seconds of tolerance cover the time since the shared
  // certificates were made, which includes the tests that ran in between.
  EXPECT_NEAR(expiry->since(fnd::Date::now()), 10 * 86400.0, 120.0);
  // The thumbprint is the SHA-1 fingerprint openssl shows, with blanks for colons.
  testsupport::ProcessResult fp =
      testsupport::runProcess({"openssl", "x509", "-in", pki.dir / "identity.pem", "-noout", "-fingerprint", "-sha1"});
  ASSERT_TRUE(fp.ok());
  // A SHA-1 digest has 20 bytes: 40 hex digits and 19 separators make 59 characters, taken from
  // just after the "=" in openssl's line.
  std::string expected = fp.out.substr(fp.out.find('=') + 1, 59);
  for (char& ch : expected)
    if (ch == ':') ch = ' ';
  EXPECT_EQ(c.thumbprintFromCertRef(), expected);

  // Starts as Invalid, so the expected verdict can only come from the call.
  platform::TrustResult result = platform::TrustResult::Invalid;
  EXPECT_EQ(c.checkCertificateRef(&result), 0);
  EXPECT_EQ(result, platform::TrustResult::Unspecified);
  // A policy OID that is not supported comes back as an error code, not as a trust verdict.
  EXPECT_EQ(c.checkCertificateRefWithPolicy("1.2.3", &result), -25300);

  // A certificate that fails trust is still made.
  ZVCertificate stranger;
  ASSERT_EQ(stranger.certificateRefFromFile(pki.dir / "stranger.pem"), 0);
  // The return value only tells that the check ran; the verdict is in `result`. A caller that
  // looks at the 0 alone would take this untrusted certificate for a good one.
  EXPECT_EQ(stranger.checkCertificateRef(&result), 0);
  EXPECT_EQ(result, platform::TrustResult::RecoverableTrustFailure);

  ZVCertificate missing;
  EXPECT_EQ(missing.certificateRefFromFile(pki.dir / "no such file"), -1);
  EXPECT_EQ(missing.filePath(), "");
  // This file exists and is PEM but holds a private key, so reading succeeds and only the parse as
  // a certificate fails.
  EXPECT_EQ(missing.certificateRefFromFile(pki.dir / "identity.key"), -1);
  EXPECT_FALSE(missing.thumbprintFromCertRef());
  // An empty answer from the reader counts as failure and must not produce a certificate.
  EXPECT_EQ(missing.certificateRefFromDevice([] { return fnd::Bytes(); }), -1);
  ZVCertificate device;
  EXPECT_EQ(device.certificateRefFromDevice([&] { return ReadBytes(pki.dir / "identity.der"); }), 0);
  EXPECT_EQ(device.subjectFromCertRef(), "Modem Identity");
}

TEST_F(ZVCertificateWithAnchors, StoreListsOnlyIdentitiesAndEveryLoadAppends) {
  const Pki& pki = Shared();
  testsupport::TempFolder home{"zvstore"};
  platform::CertificateStore files(home / "login");
  // Only the identity's key goes in, so of the certificates added later just one can pair up with
  // a key.
  ASSERT_TRUE(files.addPrivateKey(ReadBytes(pki.dir / "identity.key")));
  ZVCertificateStore store(files.folder());
  // A key without its certificate is no identity, so the load finds nothing, and row 0 shows the
  // placeholder "Empty" instead of a label.
  EXPECT_EQ(store.addCertficatesFromDefaultKeychain(), wimax::kZVStatusItemNotFound);
  EXPECT_EQ(store.objectValueForRow(0), "Empty");

  // A folder with the identity, a certificate whose key is not stored and a file that is none.
  testsupport::TempFolder incoming{"incoming"};
  RunOk({"cp", pki.dir / "identity.der", pki.dir / "keyless.pem", pki.dir / "ca.key", incoming.path()});
  // The result counts the files tried, not the certificates stored: ca.key is included in the 3,
  // while the folder ends up with 2 certificates.
  EXPECT_EQ(store.addCertificatesInFolder(incoming.path()), 3);
  EXPECT_EQ(store.addCertificatesInFolder(incoming / "missing"), 0);
  EXPECT_EQ(store.addCertificateInFile(incoming / "ca.key"), -1);
  EXPECT_EQ(files.certificates().size(), 2u);

  EXPECT_EQ(store.addCertficatesFromDefaultKeychain(), 0);
  // "Keyless" is in the folder as well but is not listed, because no key matches it.
  EXPECT_EQ(store.listCertificatesByLabel(), std::vector<std::string>{"Modem Identity"});
  // A second load does not clear the list or look for duplicates, so the same identity then fills
  // two rows.
  EXPECT_EQ(store.addCertficatesFromDefaultKeychain(), 0);
  EXPECT_EQ(store.listCertificatesByLabel(), (std::vector<std::string>{"Modem Identity", "Modem Identity"}));
  EXPECT_EQ(store.numberOfRowsInTableView(), 2u);

  std::shared_ptr<ZVCertificate> first = store.certificatesAvailable()[0];
  EXPECT_TRUE(first->inDefaultKeychain());
  EXPECT_FALSE(first->isDeviceCert());
  EXPECT_EQ(first->commonName(), "Modem Identity");
  EXPECT_EQ(first->certificateHash().size(), 59u);
  // Must hold before back() is called, which is undefined on an empty container. The name carries
  // a closing zero byte as part of its data.
  ASSERT_FALSE(first->issuerName().empty());
  EXPECT_EQ(first->issuerName().back(), 0);

  store.setCurrentCertificateToIndex(1);
  EXPECT_EQ(store.currentCertificate(), store.certificatesAvailable()[1]);

  fnd::Bytes der;
  ASSERT_EQ(store.loadCertificateWithLabel("Modem Identity", der), 0);
  EXPECT_EQ(der, ReadBytes(pki.dir / "identity.der"));
  EXPECT_EQ(store.loadCertificateWithLabel("Nobody", der), wimax::kZVStatusItemNotFound);
  // The hash ties a certificate to its private key: the same value finds the key and selects it
  // for export.
  std::optional<fnd::Bytes> hash = store.hashValueOfCert(der);
  ASSERT_TRUE(hash);
  EXPECT_TRUE(store.findKeyForHash(*hash));
  EXPECT_TRUE(store.isCertificateAcceptable(der));
  // This certificate was stored above, so it is the missing key that makes it unacceptable.
  EXPECT_FALSE(store.isCertificateAcceptable(ReadBytes(pki.dir / "keyless.der")));
  std::optional<fnd::Bytes> exported = store.exportKeyForHash(*hash, "00aa11bb22cc");
  ASSERT_TRUE(exported);
  // The exported text must carry the word "ENCRYPTED", the sign that the key was wrapped with the
  // passphrase and not written in the clear.
  EXPECT_NE(std::string(exported->begin(), exported->end()).find("ENCRYPTED"), std::string::npos);
}

// The keychain walk tells in the log where it ended and which items were no certificates; the key
// diagnostics name every stored key by its label and tell a key without one.
TEST_F(ZVCertificateWithAnchors, KeychainWalkAndKeyDiagnosticsLog) {
  const Pki& pki = Shared();
  wimax::test::Recording_Controller controller;
  testsupport::TempFolder home{"zvstore-log"};
  platform::CertificateStore files(home / "login");
  ASSERT_TRUE(files.addPrivateKey(ReadBytes(pki.dir / "identity.key")));
  ASSERT_TRUE(files.addCertificate(ReadBytes(pki.dir / "identity.der")));
  RunOk({"cp", pki.dir / "ca.key", files.folder() + "/0000.crt"});         // a certificate file that is none
  RunOk({"cp", pki.dir / "ca.key", files.folder() + "/no-label.key"});  // a key file without a label
  ZVCertificateStore store(files.folder());

  // The unreadable item is skipped: the walk still returns 0 and still lists the identity.
  EXPECT_EQ(store.addCertficatesFromDefaultKeychain(), 0);
  EXPECT_EQ(store.listCertificatesByLabel(), std::vector<std::string>{"Modem Identity"});
  // The whole log is compared in order: the bad item is reported first, and the code that ended
  // the walk comes last.
  EXPECT_EQ(controller.log(), (std::vector<std::string>{
                                  "Not real cert?", "addCertificatesFromDefaultKeychain : SecKeychainSearchCopyNext returned -25300.\n"}));
  controller.clearLog();
  testsupport::TempFolder other{"zvstore-other"};
  platform::CertificateStore otherFiles(other / "keys");
  // This second folder gets the certificate but no key; the walk still returns 0, and its log line
  // starts with a different function name.
  ASSERT_TRUE(otherFiles.addCertificate(ReadBytes(pki.dir / "identity.der")));
  EXPECT_EQ(store.addCertficatesFromKeychain(otherFiles.folder()), 0);
  EXPECT_EQ(controller.log(),
            std::vector<std::string>{"addCertsFromKeychain : SecKeychainSearchCopyNext returned -25300.\n"});

  // Cleared here so that the single line expected below comes from the key diagnostics; loading by
  // label and hashing must therefore log nothing.
  controller.clearLog();
  fnd::Bytes der;
  ASSERT_EQ(store.loadCertificateWithLabel("Modem Identity", der), 0);
  std::optional<fnd::Bytes> hash = store.hashValueOfCert(der);
  ASSERT_TRUE(hash);
  fnd::Value keys = store.dictionaryOfAssociatedKeys();
  ASSERT_TRUE(keys.isDictionary());
  // Two key files are stored but only the labelled one becomes an entry, under its hash written as
  // hex pairs. The other shows up just in the log, with label length 0.
  EXPECT_EQ(keys.dictionary()->size(), 1u);
  EXPECT_TRUE(keys.contains(wimax::HexPairs(*hash)));
  ASSERT_EQ(controller.log().size(), 1u);
  EXPECT_NE(controller.log()[0].find(" : kSecKeyLabel length 0"), std::string::npos) << controller.log()[0];
  EXPECT_TRUE(store.keyDataTest(*hash));
  // Twenty bytes of 0x5A match no stored key, so the test must answer false and not merely accept
  // the length.
  EXPECT_FALSE(store.keyDataTest(fnd::Bytes(20, 0x5A)));
}

}  // namespace
