// The file-backed certificate and key store and OpenSSL trust evaluation, against certificates
// made by the openssl command line: a root, an intermediate, leaves under each, a self-signed one.
#include "platform/CertificateStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "support/Subprocess.h"
#include "support/TempFolder.h"

namespace {

using platform::CertificateStore;
using platform::TrustResult;

// ASSERT_TRUE returns from this helper only, so when a command fails the test is marked failed but
// the caller carries on with its next step. The message names args[1], the openssl subcommand, so
// args needs at least two entries.
void RunOk(const std::vector<std::string>& args) {
  testsupport::ProcessResult r = testsupport::runProcess(args);
  ASSERT_TRUE(r.ok()) << args[1] << ": " << r.err;
}

// Binary mode keeps DER bytes unchanged. A file that cannot be opened gives empty bytes rather
// than an error, so a missing input shows up later as a certificate that does not parse.
fnd::Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string t = s.str();
  return fnd::Bytes(t.begin(), t.end());
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a following openssl process or loader opens it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// root -> intermediate -> "Inner Leaf"; root -> "Device Leaf"; "Lone Self Signed".
struct Pki {
  testsupport::TempFolder dir{"certstore"};
  Pki() {
    // The key is left unencrypted (-nodes) so that the later signing commands can use it without
    // asking for a passphrase. CA:TRUE and keyCertSign are what let this certificate stand as
    // issuer of the others.
    RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "root.key", "-out",
           dir / "root.pem", "-days", "30", "-subj", "/CN=Test Root", "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    // The intermediate has to come before "inner", whose signing reads inter.pem and inter.key.
    // Its extensions make it a CA, though it goes through the same steps as the leaves.
    Leaf("inter", "/CN=Test Intermediate", "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\n", "root");
    Leaf("inner", "/CN=Inner Leaf", "basicConstraints=CA:FALSE\n", "inter");
    // The three subject parts and the key identifier are here for the field-reading test, which
    // checks the subject's size and order and compares the identifier with the store's hash.
    Leaf("device", "/C=US/O=Carrier/CN=Device Leaf", "basicConstraints=CA:FALSE\nsubjectKeyIdentifier=hash\n",
         "root");
    RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "lone.key", "-out",
           dir / "lone.pem", "-days", "30", "-subj", "/CN=Lone Self Signed"});
    // The steps above write PEM only, and Der() reads these converted copies, so a new certificate
    // must be added to this list before Der() can find it.
    for (const char* n : {"root", "inter", "inner", "device", "lone"})
      RunOk({"openssl", "x509", "-in", dir / (std::string(n) + ".pem"), "-outform", "DER", "-out",
             dir / (std::string(n) + ".der")});
  }
  // Makes a key, a signing request, an extension file and then a certificate signed by `ca`, whose
  // .pem and .key must already be in the folder. Whether the result is a CA or an end certificate
  // depends only on `ext`.
  void Leaf(const std::string& name, const std::string& subject, const std::string& ext, const std::string& ca) {
    RunOk({"openssl", "genrsa", "-traditional", "-out", dir / (name + ".key"), "2048"});
    RunOk({"openssl", "req", "-new", "-key", dir / (name + ".key"), "-out", dir / (name + ".csr"), "-subj", subject});
    WriteText(dir / (name + ".ext"), ext);
    // The extensions are supplied at this step because signing a request this way does not carry
    // over those in the request by default. The 10 days fall within the root's 30, so the leaf is
    // the first of the two to expire.
    RunOk({"openssl", "x509", "-req", "-in", dir / (name + ".csr"), "-CA", dir / (ca + ".pem"), "-CAkey",
           dir / (ca + ".key"), "-CAcreateserial", "-out", dir / (name + ".pem"), "-days", "10", "-sha256",
           "-extfile", dir / (name + ".ext")});
  }
  fnd::Bytes Der(const std::string& name) const { return ReadBytes(dir / (name + ".der")); }
};

// The certificates are made once, on the first call, and shared by the tests of this process,
// since generating RSA keys is slow. The reference is const: a test that wants altered bytes
// changes its own copy.
const Pki& Shared() {
  static Pki pki;
  return pki;
}

// A failed stat gives 0, which matches neither 0700 nor 0600, so a missing file fails the
// comparison. The mask drops the file type but keeps the setuid, setgid and sticky bits, so a
// stray one of those is noticed too.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(CertificateStore, ReadsTheFieldsTheModelShows) {
  const Pki& pki = Shared();
  std::optional<platform::CertificateInfo> info = platform::readCertificate(pki.Der("device"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->commonName, "Device Leaf");
  ASSERT_EQ(info->subject.size(), 3u);
  EXPECT_EQ(info->subject[0].oid, "2.5.4.6");
  EXPECT_EQ(std::string(info->subject[1].value.begin(), info->subject[1].value.end()), "Carrier");
  ASSERT_EQ(info->issuer.size(), 1u);
  EXPECT_EQ(std::string(info->issuer[0].value.begin(), info->issuer[0].value.end()), "Test Root");
  // UTCTime text, "YYMMDDhhmmssZ".
  EXPECT_EQ(info->notAfterText.size(), 13u);
  EXPECT_EQ(info->notAfterText.back(), 'Z');
  // The public-key hash is the SHA-1 of the key's bits: what openssl puts in the key identifier.
  testsupport::ProcessResult ski =
      testsupport::runProcess({"openssl", "x509", "-in", pki.dir / "device.pem", "-noout", "-ext", "subjectKeyIdentifier"});
  ASSERT_TRUE(ski.ok());
  std::string expected;
  // The first output line is the extension's title, whose own letters could pass for hex digits,
  // so reading starts after the first newline. Dropping the separators then turns text such as
  // "0A:1B" into "0A1B", the form hexUpper gives.
  for (char c : ski.out.substr(ski.out.find('\n') + 1))
    if (isxdigit(static_cast<unsigned char>(c))) expected.push_back(static_cast<char>(toupper(c)));
  EXPECT_EQ(platform::hexUpper(info->publicKeyHash), expected);
  // PEM text reads the same certificate.
  std::optional<platform::CertificateInfo> fromPem = platform::readCertificate(ReadBytes(pki.dir / "device.pem"));
  ASSERT_TRUE(fromPem);
  // The PEM input is compared by its DER form, so both encodings must end up as the same stored
  // bytes.
  EXPECT_EQ(fromPem->der, info->der);
  EXPECT_FALSE(platform::readCertificate(fnd::bytesOf("not a certificate")));
  // One extra byte after a valid certificate must cause a refusal: the parser has to consume the
  // whole input, not just find a certificate at its start.
  fnd::Bytes trailing = pki.Der("device");
  trailing.push_back(0);
  EXPECT_FALSE(platform::readCertificate(trailing));
}

TEST(CertificateStore, ListsCertificatesAndFindsTheKeyOfAnIdentity) {
  const Pki& pki = Shared();
  testsupport::TempFolder home{"store"};
  // The test does not create "Keychains" itself, so the store has to cope with a parent folder
  // that is not there yet.
  CertificateStore store(home / "Keychains/login");
  ASSERT_TRUE(store.addCertificate(pki.Der("device")));
  ASSERT_TRUE(store.addCertificate(ReadBytes(pki.dir / "inner.pem")));
  // The same certificate again is one entry.
  ASSERT_TRUE(store.addCertificate(pki.Der("device")));
  EXPECT_FALSE(store.addCertificate(fnd::bytesOf("junk")));
  ASSERT_TRUE(store.addPrivateKey(ReadBytes(pki.dir / "device.key")));
  EXPECT_FALSE(store.addPrivateKey(fnd::bytesOf("junk")));

  std::vector<CertificateStore::Item> items = store.certificates();
  // Three additions succeeded but one was a repeat, and the junk was refused, which leaves two
  // items.
  ASSERT_EQ(items.size(), 2u);
  std::optional<CertificateStore::Item> device = store.findCertificateWithLabel("Device Leaf");
  std::optional<CertificateStore::Item> inner = store.findCertificateWithLabel("Inner Leaf");
  ASSERT_TRUE(device && inner);
  EXPECT_FALSE(store.findCertificateWithLabel("Nobody"));
  // A key is matched to a certificate by the public-key hash. Only device.key was added, so the
  // inner certificate is listed without an identity.
  EXPECT_TRUE(store.hasPrivateKeyFor(device->info.publicKeyHash));
  EXPECT_FALSE(store.hasPrivateKeyFor(inner->info.publicKeyHash));

  // Folder and files are private to the user.
  EXPECT_EQ(ModeOf(store.folder()), 0700u);
  EXPECT_EQ(ModeOf(device->path), 0600u);
  std::vector<std::string> names;
  ASSERT_TRUE(fnd::files::enumerate(store.folder(), false, names));
  // Checks each name the listing returned, so a file other than the device certificate's with a
  // looser mode also fails.
  for (const std::string& n : names) EXPECT_EQ(ModeOf(store.folder() + "/" + n), 0600u) << n;
}

TEST(CertificateStore, ExportsTheKeyEncryptedUnderThePassphrase) {
  const Pki& pki = Shared();
  testsupport::TempFolder home{"store"};
  CertificateStore store(home / "login");
  ASSERT_TRUE(store.addPrivateKey(ReadBytes(pki.dir / "device.key")));
  // No certificate is added to this store: the hash alone has to be enough to find the key.
  fnd::Bytes hash = platform::readCertificate(pki.Der("device"))->publicKeyHash;
  // Each refusal has one thing wrong: first an empty passphrase for a key that is there, then a
  // good passphrase with a 20-byte hash that matches no key.
  EXPECT_FALSE(store.exportPrivateKey(hash, ""));
  EXPECT_FALSE(store.exportPrivateKey(fnd::Bytes(20, 0xAB), "0123456789ab"));
  std::optional<fnd::Bytes> exported = store.exportPrivateKey(hash, "0123456789ab");
  ASSERT_TRUE(exported);
  std::string text(exported->begin(), exported->end());
  // This header belongs to the traditional encrypted PEM form. An encrypted PKCS#8 file has a
  // different opening line and no such header.
  EXPECT_NE(text.find("Proc-Type: 4,ENCRYPTED"), std::string::npos);
  WriteText(home / "exported.pem", text);
  // Only the passphrase opens it, and it is the stored key.
  EXPECT_FALSE(testsupport::runProcess({"openssl", "rsa", "-in", home / "exported.pem", "-passin", "pass:wrong", "-noout"}).ok());
  // An RSA key and its certificate share one modulus, and both commands print it in the same
  // format, so equal output shows that the exported key is the one belonging to the device
  // certificate.
  testsupport::ProcessResult mod1 = testsupport::runProcess(
      {"openssl", "rsa", "-in", home / "exported.pem", "-passin", "pass:0123456789ab", "-noout", "-modulus"});
  testsupport::ProcessResult mod2 =
      testsupport::runProcess({"openssl", "x509", "-in", pki.dir / "device.pem", "-noout", "-modulus"});
  ASSERT_TRUE(mod1.ok() && mod2.ok());
  EXPECT_EQ(mod1.out, mod2.out);
}

TEST(CertificateStore, TrustEvaluationByChainAnchorsAndTime) {
  const Pki& pki = Shared();
  std::vector<fnd::Bytes> rootAnchor = {pki.Der("root")};
  fnd::Bytes tampered = pki.Der("device");
  // The signature of a 2048-bit key is the last 256 bytes of the certificate, so the fifth byte
  // from the end lies in it. XOR with a nonzero value changes the byte for certain, while the
  // structure still parses; that is why this case ends in a verdict and not in an error status.
  tampered[tampered.size() - 5] ^= 0x55;  // inside the signature
  // A year either way is well outside the leaf's 10 days and the root's 30, so the two dated cases
  // do not depend on when the test runs.
  std::time_t now = std::time(nullptr);
  struct Case {
    const char* name;
    fnd::Bytes leaf;
    std::vector<fnd::Bytes> intermediates;
    std::vector<fnd::Bytes> anchors;
    std::optional<std::time_t> at;
    TrustResult expected;
  } cases[] = {
      {"leaf under the anchor", pki.Der("device"), {}, rootAnchor, std::nullopt, TrustResult::Unspecified},
      {"chain through an intermediate", pki.Der("inner"), {pki.Der("inter")}, rootAnchor, std::nullopt,
       TrustResult::Unspecified},
      {"intermediate missing (wrong chain)", pki.Der("inner"), {}, rootAnchor, std::nullopt,
       TrustResult::RecoverableTrustFailure},
      {"expired", pki.Der("device"), {}, rootAnchor, now + 365 * 86400, TrustResult::RecoverableTrustFailure},
      {"not yet valid", pki.Der("device"), {}, rootAnchor, now - 365 * 86400, TrustResult::RecoverableTrustFailure},
      {"untrusted self-signed", pki.Der("lone"), {}, rootAnchor, std::nullopt, TrustResult::RecoverableTrustFailure},
      {"no anchors at all", pki.Der("device"), {}, {}, std::nullopt, TrustResult::RecoverableTrustFailure},
      {"signature altered", tampered, {}, rootAnchor, std::nullopt, TrustResult::FatalTrustFailure},
  };
  // The status stays 0 even when trust fails: it tells whether the evaluation could be made, and
  // the result carries the verdict. A reason is given exactly when the verdict is not Unspecified.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TrustEvaluation e = platform::evaluateTrust(c.leaf, c.intermediates, c.anchors, c.at);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.result, c.expected) << e.reason;
    EXPECT_EQ(e.reason.empty(), c.expected == TrustResult::Unspecified);
  }
  // A leaf that cannot be parsed is reported through the status, unlike the altered but readable
  // certificate above.
  EXPECT_EQ(platform::evaluateTrust(fnd::bytesOf("junk"), {}, rootAnchor).status, -108);
}

TEST(CertificateStore, LoadsAnchorsFromFilesAndFolders) {
  const Pki& pki = Shared();
  testsupport::TempFolder anchors{"anchors"};
  // A PEM bundle of two, a DER file, and a file that holds no certificate.
  fnd::Bytes root = ReadBytes(pki.dir / "root.pem"), inter = ReadBytes(pki.dir / "inter.pem");
  WriteText(anchors / "bundle.pem", std::string(root.begin(), root.end()) + std::string(inter.begin(), inter.end()));
  fnd::Bytes lone = pki.Der("lone");
  std::ofstream(anchors / "lone.der", std::ios::binary).write(reinterpret_cast<const char*>(lone.data()), lone.size());
  WriteText(anchors / "README", "no certificates here\n");
  // The folder gives 2 from the bundle, 1 from the DER file and 0 from README, so 3. Naming
  // lone.der as well as its folder gives 1 + 3 = 4: the same certificate reached twice is counted
  // twice.
  struct Case {
    const char* name;
    std::vector<std::string> locations;
    size_t count;
  } cases[] = {
      {"folder", {anchors.path()}, 3},
      {"bundle file", {anchors / "bundle.pem"}, 2},
      {"file and folder", {anchors / "lone.der", anchors.path()}, 4},
      {"missing", {anchors / "nothing"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::loadAnchorCertificates(c.locations).size(), c.count);
  }
}

}  // namespace

namespace {

TEST(CertificateStore, ReportsWhatEachAnchorLocationGave) {
  using State = platform::AnchorLocationReport::State;
  const Pki& pki = Shared();
  testsupport::TempFolder anchors{"anchor-reports"};
  fnd::Bytes root = ReadBytes(pki.dir / "root.pem"), inter = ReadBytes(pki.dir / "inter.pem");
  ::mkdir((anchors / "full").c_str(), 0700);
  // The stream does not create folders, so "full" has to be made before this write.
  WriteText(anchors / "full/bundle.pem", std::string(root.begin(), root.end()) + std::string(inter.begin(), inter.end()));
  ::mkdir((anchors / "empty").c_str(), 0700);
  ::mkdir((anchors / "notes").c_str(), 0700);
  WriteText(anchors / "notes/README", "no certificates here\n");
  ASSERT_EQ(::symlink((anchors / "full").c_str(), (anchors / "linked").c_str()), 0);
  // Missing covers a path that does not exist and an empty one; NoCertificates is for a place that
  // exists but yields nothing. The caller can thus tell a wrong path from a wrong content.
  struct Case {
    const char* name;
    std::string location;
    State state;
    size_t count;
  } cases[] = {
      {"folder", anchors / "full", State::Loaded, 2},
      {"file", anchors / "full/bundle.pem", State::Loaded, 2},
      {"link to a folder", anchors / "linked", State::Loaded, 2},
      {"missing", anchors / "nothing", State::Missing, 0},
      {"empty path", "", State::Missing, 0},
      {"empty folder", anchors / "empty", State::NoCertificates, 0},
      {"folder without certificates", anchors / "notes", State::NoCertificates, 0},
      {"file without certificates", anchors / "notes/README", State::NoCertificates, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<platform::AnchorLocationReport> reports;
    // One location is passed per call, so exactly one report is expected, even for a location that
    // gave nothing.
    EXPECT_EQ(platform::loadAnchorCertificates({c.location}, &reports).size(), c.count);
    ASSERT_EQ(reports.size(), 1u);
    // The location is reported as it was given: for the link, its own path and not that of the
    // folder it points to.
    EXPECT_EQ(reports[0].location, c.location);
    EXPECT_EQ(reports[0].state, c.state);
    EXPECT_EQ(reports[0].count, c.count);
  }
}

}  // namespace
