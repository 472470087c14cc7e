// Writes the seed corpus of every fuzz target: small valid inputs made with the tests' own
// fixtures and builders (the foundation's writers, the test PKI and an openssl s_server, the
// simulated card and chip, the bundle's default content files and scenario, the skin tests'
// descriptions and archives). Run by scripts/fuzz --make-seeds; the corpus lives in the repository
// under fuzz/<area>/corpus/<parser>/, so this runs only when the formats change.
#include <libdeflate.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "TlsTestSupport.h"
#include "authcore/AuthcoreHandler.h"
#include "authcore/EapFastTlv.h"
#include "authcore/PacStore.h"
#include "authcore/TtlsAvp.h"
#include "authcore/UserData.h"
#include "fieldprobe/wmx.h"
#include "foundation/KeyedArchive.h"
#include "foundation/PropertyList.h"
#include "foundation/Task.h"
#include "modemkit/Diag_Frame.h"
#include "modemkit/Modemkit.h"
#include "modemkit/ReplyCommands.h"
#include "modemkit/ReplyParsers.h"
#include "modemkit/WMS_Codec.h"
#include "platform/HelperChannel.h"
#include "privhelper/CommandSet.h"
#include "sim/card/Sim_Card.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "update_content/tests/support/Archive_Test_Support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Set once by main before any seeds function runs. The corpus folders, the test fixtures and the
// bundle's resources are all found from it, so it must be the fuzz folder inside the source tree,
// not a copy elsewhere.
std::string g_root;  // the fuzz folder of the source tree
int g_written = 0;

// Writes to <root>/<area>/corpus/<parser>/<name>, for example
// foundation/corpus/property_list/xml-0. The folder is made on demand and an existing file is
// replaced, so a rerun refreshes the corpus, but two seeds with one name in one corpus would leave
// only the later. Files whose names are no longer produced stay where they are.
void seed(const std::string& area, const std::string& parser, const std::string& name, const Bytes& bytes) {
  fs::path dir = fs::path(g_root) / area / "corpus" / parser;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ++g_written;
}

// Joins the parts in order; an empty part adds nothing. Callers put a target's leading selector
// bytes in front as a braced part: cat({{0}, file}) is one zero byte, then the file. The list
// holds copies, so `out = cat({out, more})` is allowed.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// High byte first: 300 (0x012C) becomes 01 2C. Only the low 16 bits are kept, so what a caller
// sizes with it must stay below 65536 bytes.
Bytes be16(size_t n) { return {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)}; }

// A file that cannot be opened reads as no bytes, with no error raised. A caller that needs to
// tell a missing file from an empty one has to check first, as skinSeeds does with fs::exists.
Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ---- foundation

fnd::Value sampleValue() {
  // One value of each kind: text, integer, real, boolean, data, date, array and a nested
  // dictionary, so that a single seed takes a parser through all of these branches. The 0xFF in
  // the data is a byte that is not valid text.
  return fnd::Value::dictionaryOf(
      {{"Name", "Modem 3G"},
       {"Count", 42},
       {"Ratio", 0.5},
       {"Enabled", true},
       {"Data", fnd::Value(fnd::Bytes{0, 1, 2, 0xFF})},
       {"When", fnd::Value(fnd::Date::from1970(1700000000))},
       {"List", fnd::Value::arrayOf({"a", 1, false})},
       {"Nested", fnd::Value::dictionaryOf({{"Key", "Value"}})}});
}

// Each of the four values is written as XML and as binary, and each form once as a plain property
// list and once as a keyed archive. The XML fixtures of two test suites follow under their own
// file names.
void foundationSeeds() {
  const fnd::Value values[] = {sampleValue(), fnd::Value("text"), fnd::Value::arrayOf({}),
                               fnd::Value::dictionaryOf({})};
  int i = 0;
  for (const fnd::Value& v : values) {
    for (auto format : {fnd::plist::Format::Xml, fnd::plist::Format::Binary}) {
      const char* kind = format == fnd::plist::Format::Xml ? "xml" : "binary";
      fnd::Bytes out;
      if (fnd::plist::serialize(v, format, out)) seed("foundation", "property_list", fmt::format("{}-{}", kind, i), out);
      if (fnd::KeyedArchive::archivedDataWithRootObject(v, out, format))
        seed("foundation", "keyed_archive", fmt::format("{}-{}", kind, i), out);
    }
    // Counts values, not files, so the two forms of a value share their number: xml-2 and binary-2
    // both hold the empty array.
    ++i;
  }
  for (const auto& entry : fs::directory_iterator(g_root + "/../src/foundation/tests/fixtures/xml")) {
    // The xml_tree seeds carry one selector byte, here 0, before the document; the xml_scan seeds
    // below are the bare file.
    seed("foundation", "xml_tree", entry.path().filename().string(), cat({{0}, readFile(entry.path())}));
  }
  for (const auto& entry : fs::directory_iterator(g_root + "/../src/app_services/tests/fixtures/xml")) {
    seed("app_services", "xml_scan", entry.path().filename().string(), readFile(entry.path()));
  }
}

// ---- privhelper

Bytes framed(const fnd::Value& dictionary) {
  fnd::Bytes body;
  fnd::plist::serialize(dictionary, fnd::plist::Format::Xml, body);
  // The length is big-endian and counts the body only, not its own four bytes: a body of 300 bytes
  // gets 00 00 01 2C. This is the framing of the helper channel, whose body is an XML property
  // list with a dictionary as its root.
  Bytes header = {static_cast<uint8_t>(body.size() >> 24), static_cast<uint8_t>(body.size() >> 16),
                  static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
  return cat({header, body});
}

// Has the same content as the service that the connection scenario target creates in its store.
// Here it serves as the description file named by a CreateService request.
fnd::Value modemDescription() {
  return fnd::Value::dictionaryOf({{"UserDefinedName", "Modem 3G"},
                                   {"Hardware", "Modem"},
                                   {"Type", "PPP"},
                                   {"DeviceName", "ppp-modem0"},
                                   {"PPP", fnd::Value::dictionaryOf({{"DialOnDemand", 0}})},
                                   {"IPv4", fnd::Value::dictionaryOf({{"ConfigMethod", "PPP"}})}});
}

void privhelperSeeds() {
  using namespace privhelper;
  auto request = [](const std::string& oldKey, const std::string& path, int save, int move) {
    return fnd::Value::dictionaryOf({{platform::helper::kCommandKey, kCreateServiceCommand},
                                     {kOldKeyName, oldKey},
                                     {kPathToStream, path},
                                     {kSaveService, save},
                                     {kMoveServiceToTop, move}});
  };
  // The path entry tells the cases apart: create gives a file path, while delete and restore put
  // kDeletePath or kRestorePath in the same place. Only delete names an old service. The last
  // request has nothing but a command that differs from the one the helper target registers, so it
  // ends at the command lookup.
  const struct {
    const char* name;
    fnd::Value value;
  } requests[] = {
      {"create", request("", "/nonexistent/service.plist", 1, 1)},
      {"delete", request("0F0E0D0C-0B0A-0908-0706-050403020100", kDeletePath, 0, 0)},
      {"restore", request("", kRestorePath, 0, 1)},
      {"unknown-command", fnd::Value::dictionaryOf({{platform::helper::kCommandKey, "Other"}})},
  };
  for (const auto& r : requests) {
    // One framed request suits both targets because each starts reading at the length. The
    // authorization blob must not be part of the seed: the helper_request target sends a zeroed
    // one ahead of its input.
    seed("privhelper", "helper_channel", r.name, framed(r.value));
    seed("privhelper", "helper_request", r.name, framed(r.value));
  }
  fnd::Bytes description;
  fnd::plist::serialize(modemDescription(), fnd::plist::Format::Xml, description);
  // Stored without a length in front, since the service_description target writes its input
  // unchanged into the description file.
  seed("privhelper", "service_description", "modem", description);
}

// ---- authcore

void PutWord(Bytes& blob, size_t offset, uint32_t value) {
  // Lowest byte first: 0x0102 is stored as 02 01 00 00. There is no bounds check, so offset + 4
  // must lie within the blob.
  for (int i = 0; i < 4; ++i) blob[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The server's two flights of a full handshake with `cipher`, through the tests' PKI and
// openssl s_server.
std::pair<Bytes, Bytes> serverFlights(const testsupport::TempFolder& dir, const std::string& cipher) {
  // The client side is the project's own AuthcoreHandler, driven by hand: its bytes go over the
  // link to openssl, and what comes back is recorded. The server must exist before the link, which
  // connects to its port.
  tlstest::SServer server({"-cert", dir / "server.pem", "-key", dir / "server.key"}, cipher);
  tlstest::Link link(server.port());
  Bytes user(kUserDataDefaultSize, 0);
  FillDefaultUserData(user.data());
  Bytes connection(kConnectionDataDefaultSize, 0);
  FillDefaultConnectionData(connection.data(), 13);
  // These two words are zeroed over whatever the default connection data holds; the other defaults
  // stay as they are.
  PutWord(connection, kConnClientCertificateOffset, 0);
  PutWord(connection, kConnVerifyServerOffset, 0);
  AuthcoreHandler h;
  h.SetUpTls(13, user.data(), static_cast<uint32_t>(user.size()), connection.data(),
             static_cast<uint32_t>(connection.size()));
  PPP_EAP_OUTPUT out{};
  // Every step follows one pattern: the handler fills its outgoing buffer, the buffer is sent,
  // then cleared before the next step. The second flight can only come after the first has been
  // handed to the handler, since the client's answer depends on it.
  h.BeginTlsHandshake();
  link.Send(h.outgoing, h.outgoingLength);
  h.ClearOutgoing();
  Bytes first = link.Flight();
  // `first` lives until the function returns, so the pointer given here stays valid through the
  // ContinueTlsHandshake call that works on it.
  h.SetReceived(first.data(), static_cast<uint32_t>(first.size()));
  h.ContinueTlsHandshake(nullptr, &out);
  link.Send(h.outgoing, h.outgoingLength);
  h.ClearOutgoing();
  Bytes second = link.Flight();
  return {first, second};
}

// The handshake bodies of a flight's plain handshake records.
Bytes handshakeBodies(const Bytes& flight) {
  Bytes out;
  size_t at = 0;
  // A TLS record has a five-byte header: type, two version bytes and a big-endian length. The
  // subtraction cannot wrap, because the check below keeps `at` from passing the end. With a
  // length of 00 04 the walk moves on by 9 bytes; a record cut short ends it.
  while (flight.size() - at >= 5) {
    size_t n = static_cast<size_t>(flight[at + 3]) << 8 | flight[at + 4];
    if (at + 5 + n > flight.size()) break;
    // Type 22 is a handshake record and 3 the major version. Records of other types, such as
    // change cipher spec, are stepped over without being copied.
    if (flight[at] == 22 && flight[at + 1] == 3) out.insert(out.end(), flight.begin() + at + 5, flight.begin() + at + 5 + n);
    at += 5 + n;
  }
  return out;
}

// Builds an EAP request (code 1): id, length, method type, flags, then the data. eapTls(1, 13,
// 0x20, {}, false) gives 01 01 00 06 0D 20, a Start message without data.
Bytes eapTls(uint8_t id, uint8_t type, uint8_t flags, const Bytes& data, bool withLength) {
  Bytes body = {type, flags};
  // The optional four-byte length is big-endian and is the size of `data` as passed. The flags are
  // not adjusted to it, so the caller sets bit 0x80 (length included) whenever it asks for the
  // field.
  if (withLength)
    for (int s = 24; s >= 0; s -= 8) body.push_back(static_cast<uint8_t>(data.size() >> s));
  body.insert(body.end(), data.begin(), data.end());
  Bytes p = {1, id, 0, 0};
  p.insert(p.end(), body.begin(), body.end());
  // Filled in last, because the EAP length covers the whole packet, its own four header bytes
  // included.
  p[2] = static_cast<uint8_t>(p.size() >> 8);
  p[3] = static_cast<uint8_t>(p.size());
  return p;
}

// In the mode byte the low two bits are the EAP method and the bits from 2 upward the state the
// session is forced into: PEAP (2) in state 3 is 2 | 3 << 2 = 14. Each packet follows with a
// two-byte size.
Bytes sessionInput(uint8_t mode, const std::vector<Bytes>& packets) {
  Bytes out = {mode, 4};  // reply room 4096
  for (const Bytes& p : packets) out = cat({out, be16(p.size()), p});
  return out;
}

// The layout of an EAP-FAST TLV: the mandatory flag is the top bit of the first type byte, and the
// length counts the value only. tlv(3, {0, 1}) gives 80 03 00 02 00 01.
Bytes tlv(uint16_t type, const Bytes& v, bool mandatory = true) {
  return cat({{static_cast<uint8_t>((mandatory ? 0x80 : 0) | (type >> 8)), static_cast<uint8_t>(type),
               static_cast<uint8_t>(v.size() >> 8), static_cast<uint8_t>(v.size())},
              v});
}

// The same layout as tlv without a mandatory flag, for the attributes nested inside a PAC TLV:
// attr(4, {'A'}) gives 00 04 00 01 41.
Bytes attr(uint16_t type, const Bytes& v) {
  return cat({{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(v.size() >> 8),
               static_cast<uint8_t>(v.size())},
              v});
}

// Files come first: the test PKI and openssl write keys and certificates into a temporary folder,
// and live handshakes use them. The remaining seeds are put together by hand or by the library's
// own writers. Recorded flights contain the server's random bytes, so these seeds change on every
// run.
void authcoreSeeds() {
  testsupport::TempFolder dir;
  tlstest::Pki pki(dir);
  pki.Make();
  // With -traditional openssl writes the older PEM form, where the cipher is named in header lines
  // above the base64 text. The plain, enciphered and DER seeds all hold the same client key.
  tlstest::RunOk({"openssl", "rsa", "-in", dir / "client.key", "-traditional", "-des3", "-passout", "pass:secret",
                  "-out", dir / "client.enc.pem"});
  seed("authcore", "certificate_der", "server", readFile(dir / "server.der"));
  seed("authcore", "certificate_der", "ca", pki.Der("ca"));
  seed("authcore", "certificate_pem", "server", readFile(dir / "server.pem"));
  seed("authcore", "certificate_pem", "ca", readFile(dir / "ca.pem"));
  seed("authcore", "private_key", "plain", readFile(dir / "client.key"));
  seed("authcore", "private_key", "encrypted", readFile(dir / "client.enc.pem"));
  tlstest::RunOk({"openssl", "rsa", "-in", dir / "client.key", "-traditional", "-outform", "DER", "-out",
                  dir / "client.key.der"});
  seed("authcore", "private_key", "der", readFile(dir / "client.key.der"));

  // Two key exchanges, because the server's first flight differs: only with DHE does it contain a
  // ServerKeyExchange message. @SECLEVEL=0 is openssl's cipher-string switch that lifts its
  // minimum strengths, which would otherwise rule out older algorithms.
  auto [first, second] = serverFlights(dir, "AES128-SHA:@SECLEVEL=0");
  auto [dheFirst, dheSecond] = serverFlights(dir, "DHE-RSA-AES128-SHA:@SECLEVEL=0");
  const struct {
    const char* name;
    const Bytes* flight;
  } flights[] = {{"rsa-first", &first}, {"rsa-second", &second}, {"dhe-first", &dheFirst}, {"dhe-second", &dheSecond}};
  for (const auto& f : flights) {
    // tls_records takes one leading byte before the raw records, tls_handshake two before the bare
    // message bodies. A flight without handshake records yields no tls_handshake seed.
    seed("authcore", "tls_records", f.name, cat({{0}, *f.flight}));
    Bytes bodies = handshakeBodies(*f.flight);
    if (!bodies.empty()) seed("authcore", "tls_handshake", f.name, cat({{0, 0}, bodies}));
  }
  // Sessions: EAP-TLS (mode 0), TTLS (1), PEAP (2), FAST (3), each from the fresh state with a
  // Start and the server's first flight; the forced later states with Success, Failure and data.
  static const uint8_t kTypes[] = {13, 21, 25, 43};
  // `m` is both the method bits of the mode byte and the index into kTypes, so the table's order
  // must stay TLS, TTLS, PEAP, FAST.
  for (uint8_t m = 0; m < 4; ++m) {
    uint8_t t = kTypes[m];
    // Flag 0x20 is Start. For PEAP (type 25) the low flag bits carry the version, so its Start has
    // 0x21. The server's flights follow as packets 2 and 3, only the first of them with a length
    // field.
    seed("authcore", "eap_session", fmt::format("type{}-handshake", t),
         sessionInput(m, {eapTls(1, t, 0x20 | (t == 25 ? 1 : 0), {}, false), eapTls(2, t, 0x80, first, true),
                          eapTls(3, t, 0x00, second, false)}));
    // Starts in state 1 (bit value 4) and cuts the server's first flight in two: 0xC0 is length
    // included plus more fragments, and the last part has neither flag. The cut needs a flight of
    // at least 300 bytes; this one carries the server's certificate.
    seed("authcore", "eap_session", fmt::format("type{}-started-fragments", t),
         sessionInput(static_cast<uint8_t>(m | 4), {eapTls(2, t, 0xC0, Bytes(first.begin(), first.begin() + 300), true),
                                                    eapTls(3, t, 0x00, Bytes(first.begin() + 300, first.end()), false)}));
    // For each forced state the packets are a TLS application data record (type 23) of four bytes,
    // then a bare EAP Success (code 3) and a bare Failure (code 4), both of length 4.
    for (uint8_t state : {2, 3}) {
      seed("authcore", "eap_session", fmt::format("type{}-state{}", t, state),
           sessionInput(static_cast<uint8_t>(m | state << 2),
                        {eapTls(4, t, 0x00, {23, 3, 1, 0, 4, 1, 2, 3, 4}, false), Bytes{3, 5, 0, 4}, Bytes{4, 6, 0, 4}}));
    }
  }
  // User-data blobs: the default one, one with a TLV list (inner user data, a certificate, a
  // passphrase), and default-size blobs whose list length word runs past them (credentials not
  // saved, so the list is wiped when the blob is handed back). The session target gets them with a
  // Failure that ends the session; the user-data target on their own.
  auto le32 = [](Bytes& blob, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) blob[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  Bytes defaultUser(kUserDataDefaultSize);
  FillDefaultUserData(defaultUser.data());
  // Set to 1 here and so copied into listUser as well; the past-the-end blobs below put it back to
  // 0, the case in which the list gets wiped.
  le32(defaultUser, kUserSaveCredentialsOffset, 1);
  Bytes listUser = defaultUser;
  {
    uint32_t capacity = 0;
    const Bytes inner(40, 0x11), certificate(120, 0x30), passphrase = {'p', 'w', 0};
    for (const auto& [type, value] : {std::pair<uint32_t, const Bytes*>{1, &inner}, {3, &certificate}, {5, &passphrase}}) {
      // AddTlvToUserData is called twice per entry: the first call, given the present size, leaves
      // the size it needs in `capacity`; the blob is enlarged to that, and the second call stores
      // the entry. `capacity` is read afresh each turn because the blob has grown.
      capacity = static_cast<uint32_t>(listUser.size());
      AddTlvToUserData(listUser.data(), &capacity, type, static_cast<uint32_t>(value->size()), value->data());
      listUser.resize(capacity);
      AddTlvToUserData(listUser.data(), &capacity, type, static_cast<uint32_t>(value->size()), value->data());
    }
  }
  // Only the stored length changes; the blob keeps its default size. The values cover a length far
  // beyond the end, one of 7, and one of exactly 8.
  const struct {
    const char* name;
    uint32_t list;
  } pastEnd[] = {{"list-past-end", 4000}, {"short-list-past-end", 7}, {"list-of-8", 8}};
  for (uint8_t m = 0; m < 4; ++m) {
    seed("authcore", "eap_user_data", fmt::format("type{}-default", kTypes[m]), cat({{m}, defaultUser}));
    seed("authcore", "eap_user_data", fmt::format("type{}-tlv-list", kTypes[m]), cat({{m}, listUser}));
    for (const auto& shape : pastEnd) {
      Bytes blob = defaultUser;
      le32(blob, kUserSaveCredentialsOffset, 0);
      le32(blob, kUserTlvListLengthOffset, shape.list);
      le32(blob, kUserTlvListOffset, 1);
      seed("authcore", "eap_user_data", fmt::format("type{}-{}", kTypes[m], shape.name), cat({{m}, blob}));
      // Bit 0x10 in the mode byte goes with a user-data blob placed, with its size, before the
      // packets: PEAP gives 0x12. The 4 is the reply room, as in sessionInput, and the single
      // packet is an EAP Failure.
      seed("authcore", "eap_session", fmt::format("type{}-user-data-{}", kTypes[m], shape.name),
           cat({{static_cast<uint8_t>(m | 0x10), 4}, be16(blob.size()), blob, be16(4), Bytes{4, 1, 0, 4}}));
    }
  }
  // Inner methods (mode byte: method 0 MD5, 1 MSCHAPv2, 2 GTC; bit 2 verified tunnel): the packet
  // shapes of the inner-method tests.
  auto chap = [](uint8_t opcode, const std::string& text) {
    // Type 26 is MSCHAPv2; the opcode, an id of 1 and a two-byte length follow. That length leaves
    // out the type byte, hence size - 1: a text of two characters makes a body of 7 bytes and a
    // length of 6.
    Bytes body = {26, opcode, 1, 0, 0};
    body.insert(body.end(), text.begin(), text.end());
    uint32_t ms = static_cast<uint32_t>(body.size() - 1);
    body[3] = static_cast<uint8_t>(ms >> 8);
    body[4] = static_cast<uint8_t>(ms);
    return body;
  };
  // Wraps data in an EAP header whose length covers the whole packet. With no data it is a bare
  // result: packet(3, 2, {}) gives 03 02 00 04, a Success.
  auto packet = [](uint8_t code, uint8_t id, const Bytes& data) {
    Bytes p = cat({{code, id, 0, 0}, data});
    p[2] = static_cast<uint8_t>(p.size() >> 8);
    p[3] = static_cast<uint8_t>(p.size());
    return p;
  };
  // The modes used below are sums of the bits: 4 is MD5, 5 MSCHAPv2 and 6 GTC, each in a verified
  // tunnel. The expired-password seed uses 13, which adds bit 3 to the MSCHAPv2 mode.
  auto inner = [&](uint8_t mode, const std::vector<Bytes>& packets) {
    Bytes out = {mode};
    for (const Bytes& p : packets) out = cat({out, be16(p.size()), p});
    return out;
  };
  Bytes mschapChallenge = {26, 1, 1, 0, 22, 16};
  mschapChallenge.insert(mschapChallenge.end(), 16, 0x33);
  mschapChallenge.insert(mschapChallenge.end(), {'s', 'r', 'v'});
  // The challenge is type 4, a size byte of 16, sixteen bytes and a one-letter server name; a
  // Success follows.
  seed("authcore", "inner_methods", "md5-challenge",
       inner(4, {packet(1, 1, {4, 16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 'n'}), packet(3, 2, {})}));
  seed("authcore", "inner_methods", "mschapv2-success",
       inner(5, {packet(1, 1, mschapChallenge), packet(1, 2, chap(3, "S=407A5589115FD0D6209F510FE9C04566932CDA56 M=hello")),
                 packet(3, 3, {})}));
  // Opcode 4 is an MSCHAPv2 failure. E is the error code and R tells whether a retry is allowed:
  // 691 is refused credentials with a retry, while 648 in the next seed is an expired password
  // without one.
  seed("authcore", "inner_methods", "mschapv2-failure",
       inner(5, {packet(1, 1, mschapChallenge), packet(1, 2, chap(4, "E=691 R=1 C=00112233445566778899AABBCCDDEEFF V=3 M=x"))}));
  seed("authcore", "inner_methods", "mschapv2-password-expired",
       inner(13, {packet(1, 1, mschapChallenge), packet(1, 2, chap(4, "E=648 R=0 C=00112233445566778899AABBCCDDEEFF V=3"))}));
  seed("authcore", "inner_methods", "gtc",
       inner(6, {packet(1, 1, {6, 'C', 'H', 'A', 'L', 'L', 'E', 'N', 'G', 'E', '=', '1'}), packet(1, 2, {6, 'P', 'w', ':'})}));
  // TTLS AVPs: user name, password, a vendor AVP.
  Bytes avps;
  const uint8_t name[] = {'u', 's', 'e', 'r'};
  const uint8_t challenge[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  TtlsAvp list[] = {TtlsAvp(kAvpUserName, kTtlsAvpFlagMandatory, 0, name, sizeof name),
                    TtlsAvp(kAvpUserPassword, kTtlsAvpFlagMandatory, 0, name, 3),
                    TtlsAvp(kAvpMsChapChallenge, kTtlsAvpFlagMandatory | kTtlsAvpFlagVendor, 311, challenge,
                            sizeof challenge)};
  for (const TtlsAvp& avp : list) {
    // The buffer starts at the largest size the AVP may need and is cut to what was written, so no
    // unused bytes get between the AVPs. An AVP that fails to export is left out.
    Bytes out(avp.TtlsAvpBufferMaxLength());
    uint32_t written = 0;
    if (avp.ExportToTtlsAvpBuffer(out.data(), &written)) {
      out.resize(written);
      avps = cat({avps, out});
    }
  }
  seed("authcore", "ttls_avp", "user-password-vendor", avps);
  // FAST TLVs: the shapes of the TLV tests.
  Bytes info = cat({attr(4, {'A'}), attr(5, {'I'})});
  // Lengths nest, so each level is built from finished inner bytes: `info` is 10 bytes and 14 as
  // attribute 9, which with 36 for the key and 7 for the opaque part makes a PAC value of 57.
  Bytes pacValue = cat({attr(1, Bytes(32, 1)), attr(2, {1, 2, 3}), attr(9, info)});
  // Four leading bytes and 52 zeros make the 56-byte value of a crypto-binding TLV: a 32-byte
  // nonce and a 20-byte MAC.
  Bytes binding = {0, 1, 1, 0};
  binding.insert(binding.end(), 52, 0);
  const struct {
    const char* name;
    uint8_t first;
    Bytes bytes;
  } tlvs[] = {{"result", 0, tlv(3, {0, 1})},
              {"nak", 1, tlv(4, {0, 0, 0, 9, 0, 1, 0x80, 3, 0, 2, 0, 1})},
              {"payload", 2, tlv(9, {2, 1, 0, 5, 1})},
              {"intermediate-result", 3, tlv(10, {0, 1})},
              {"pac", 4, tlv(11, pacValue)},
              {"crypto-binding", 5, tlv(12, binding)},
              {"request-action", 6, tlv(19, {0, 1})},
              {"list", 0, cat({tlv(3, {0, 1}), tlv(10, {0, 1}), tlv(12, binding)})}};
  // The byte in front goes with the kind of TLV, 0 to 6 in the table's order; the three-TLV list
  // shares 0 with the single result.
  for (const auto& t : tlvs) seed("authcore", "fast_tlv", t.name, cat({{t.first}, t.bytes}));
  // The PAC store: two PACs of two authorities, serialised by the store itself.
  PACManager manager;
  for (uint8_t a = 0; a < 2; ++a) {
    // The authority's name, A0 or A1, and the key bytes differ between the two PACs, which makes
    // them entries of two authorities and not the same one twice.
    Bytes aInfo = cat({attr(3, {0, 0, 0, 9}), attr(4, {'A', static_cast<uint8_t>('0' + a)}), attr(5, {'I'})});
    Bytes value = cat({attr(1, Bytes(32, a)), attr(2, {1, 2, 3}), attr(9, aInfo)});
    Bytes bytes = tlv(11, value);
    PacTLV pac;
    uint32_t available = static_cast<uint32_t>(bytes.size());
    if (!pac.BufferToTLV(bytes.data(), &available)) std::cerr << "make_seeds: a PAC seed does not read\n";
    manager.StorePAC(pac);
  }
  uint8_t* stored = nullptr;
  uint32_t storedLength = 0;
  // GetData hands over a malloc'ed buffer that the caller must free, so its bytes are copied out
  // first.
  if (manager.GetData(&stored, &storedLength)) {
    Bytes store(stored, stored + storedLength);
    free(stored);
    seed("authcore", "pac_store", "two-authorities", cat({{1}, store}));
    // A leading 1 goes with the store as written, a leading 0 with the store minus its last 20
    // bytes. The size check keeps end() - 20 inside the buffer.
    if (store.size() >= 20) seed("authcore", "pac_store", "digest-appended", cat({{0}, Bytes(store.begin(), store.end() - 20)}));
  }
}

// ---- modemkit

std::mutex g_readMutex;
// Complete frames received since the last clear. The callback fills it and the command loop clears
// and reads it, both under g_readMutex.
std::vector<Bytes> g_read;
// Borrowed: it points at a local of modemkitSeeds, so it must be set before the read callback is
// registered and the callback removed before that function returns.
modemkit::Diag_Frame_Decoder* g_decoder = nullptr;

// A raw read need not end where a frame ends. The decoder keeps a partial frame between calls, and
// only finished frames reach g_read. The lock covers the decoder's state as well as the list.
void recordRead(Modemkit_Callback_Record* r) {
  std::lock_guard<std::mutex> lock(g_readMutex);
  g_decoder->feed(static_cast<const uint8_t*>(r->data), r->lengthOrValue.value,
                  [](const uint8_t* p, size_t n) { g_read.emplace_back(p, p + n); });
}

void modemkitSeeds() {
  using sim::Sim_Card;
  // Unasked traffic: event reports and log packets, as payloads and as framed reads.
  const struct {
    const char* name;
    Bytes payload;
  } packets[] = {
      {"events", Sim_Card::event_report({Sim_Card::event(0x12A, 0, {}), Sim_Card::event(0xA00, 1, {10}, true),
                                         Sim_Card::event(0x555, 3, {1, 2, 3, 4, 5, 6}),
                                         Sim_Card::event(0xA05, 3, {0, 1, 0})})},
      {"activation", Sim_Card::event_report({Sim_Card::activation_report(2, 7)})},
      {"oma", Sim_Card::event_report({Sim_Card::oma_report(1, 2, 3)})},
      {"log-1066", Sim_Card::log_packet(0x1066, Bytes(24, 0x11))},
      {"log-sms", Sim_Card::log_packet(kWMSLogCode, Bytes(80, 0))},
      {"log-gps", Sim_Card::log_packet(0x1370, Bytes(64, 1))},
  };
  Bytes stream = {0};
  for (const auto& p : packets) {
    seed("modemkit", "log_packets", p.name, cat({{1, 7}, p.payload}));
    Bytes frame = Sim_Card::frame(p.payload);
    // Cuts each frame into reads of at most 100 bytes, each led by its size minus one: a frame of
    // 250 bytes gives 99, 99 and 49. `n` is never 0 inside the loop, so the subtraction cannot
    // wrap.
    for (size_t at = 0; at < frame.size(); at += 100) {
      size_t n = std::min<size_t>(100, frame.size() - at);
      stream.push_back(static_cast<uint8_t>(n - 1));
      stream.insert(stream.end(), frame.begin() + at, frame.begin() + at + n);
    }
  }
  seed("modemkit", "frame_assembler", "all-packets", stream);

  // Replies: each command run against the simulated card, its replies recorded.
  Sim_Card card;
  Modemkit_Set_Time_Unit_Ms(50);
  modemkit::Diag_Frame_Decoder decoder(modemkit::kAssemblySize);
  g_decoder = &decoder;
  SetCallbackFunction(kModemkitCallbackRawRead, &recordRead);
  Modemkit_Startup_Record rec{};
  rec.version = 1;
  rec.portType = 12;
  std::snprintf(rec.devicePath, sizeof rec.devicePath, "%s", card.device_path().c_str());
  // If the card does not start, only the seeds made from its replies are skipped; the SMS seeds
  // below are still written.
  if (Startup(&rec) != 0) {
    std::cerr << "make_seeds: the simulated card did not start\n";
  } else {
    const auto& commands = modemkitfuzz::replyCommands();
    std::vector<Bytes> replies;  // every reply the commands got, for the parsers' seeds
    // The command's index is the first byte of its seed, so the order of replyCommands() is part
    // of the corpus format: inserting a command changes what the later seeds mean.
    for (size_t i = 0; i < commands.size(); ++i) {
      {
        std::lock_guard<std::mutex> lock(g_readMutex);
        g_read.clear();
      }
      commands[i]();
      // Gives reads that are still on their way time to reach g_read before it is evaluated; the
      // lock is taken only afterwards, so that the callback can get in.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Bytes input = {static_cast<uint8_t>(i), 1};
      std::lock_guard<std::mutex> lock(g_readMutex);
      for (size_t k = 0; k < g_read.size(); ++k) {
        const Bytes& reply = g_read[k];
        // A reply's size has ten bits, hence the cut at 1023: the two upper bits go into bits 4
        // and 5 of the control byte, and bit 3 says that another reply follows. With 300 bytes and
        // more to come the two bytes are 18 2C.
        size_t n = std::min<size_t>(reply.size(), 1023);
        uint8_t control = static_cast<uint8_t>((k + 1 < g_read.size() ? 8 : 0) | ((n >> 8) << 4));
        input = cat({input, {control, static_cast<uint8_t>(n)}, Bytes(reply.begin(), reply.begin() + n)});
      }
      seed("modemkit", "replies", fmt::format("command-{:02}", i), input);
      // The full replies are kept here, not the shortened copies, since the parsers below are
      // tried on them.
      for (const Bytes& reply : g_read) replies.push_back(reply);
    }
    Shutdown();
    // Reply parsers: for each, the replies it reads without error (at most four), with the
    // parameters the commands used (mode 1, command 15 of the maker's subsystem, the older GPS form).
    const auto& parsers = modemkitfuzz::replyParsers();
    for (size_t p = 0; p < parsers.size(); ++p) {
      int kept = 0;
      for (const Bytes& reply : replies) {
        // The first parameter a parser accepts ends the search, so a reply gives at most one seed
        // per parser. The seed then starts with the parser's index and that parameter, the two
        // bytes the reply_parsers target reads.
        for (uint8_t parameter : {uint8_t(0), uint8_t(1), uint8_t(15)}) {
          if (kept >= 4 || parsers[p].parse(reply, parameter) != kMKSuccess) continue;
          seed("modemkit", "reply_parsers", fmt::format("{}-{}", parsers[p].name, kept++),
               cat({{static_cast<uint8_t>(p), parameter}, reply}));
          break;
        }
      }
    }
  }
  // Needed before returning: the callback uses g_decoder, and the decoder it points at ends with
  // this function.
  ClearCallbackFunction(kModemkitCallbackRawRead);

  // SMS: a message as the host hands it over (the codec tests' vector) and a record of the card.
  const Bytes msg = {0x00, 0x00, 0x02, 0x10, 0x02, 0x01, 0x02, 0x01, 0x02, 0x02, 0x03, 0x00, 0x84, 0x80,
                     0x03, 0x04, 0x10, 0x24, 0x14, 0x20, 0x06, 0x01, 0x14, 0x08, 0x03, 0xAA, 0xBB, 0xCC};
  // Byte 0 with bit 0 clear marks a message from the host; 60 gives the encoder a room of 16 + 4 *
  // 60 = 256 bytes.
  seed("modemkit", "sms_codec", "point-to-point", cat({{0, 60}, msg}));
  // Aligned because it is used as a WMS_TS_Record through a cast. Its 512 bytes match the work
  // area of the sms_codec target, which turns away larger records.
  alignas(8) uint8_t area[512] = {};
  uint32_t size = 0;
  // The card record is the decoded form of the same message, so the two seeds enter the codec from
  // its opposite ends. Without a successful decode there is no second seed.
  if (wms_ts_decode_CDMA_tl(msg.data(), static_cast<uint32_t>(msg.size()), reinterpret_cast<WMS_TS_Record*>(area),
                            sizeof area, &size) == kMKSuccess)
    seed("modemkit", "sms_codec", "card-record", cat({{1, 60}, Bytes(area, area + size)}));
}

// ---- fieldprobe

void fieldprobeSeeds() {
  using namespace sim::wimax;
  auto messages = [](const std::vector<Message>& list) {
    Bytes out;
    for (const Message& m : list) {
      Bytes b = m.bytes();
      out = cat({out, be16(b.size()), b});
    }
    return out;
  };
  Bytes block(2, 0);
  // The 3 is the number of MIB entries appended in the next statement; the two must change
  // together. The -255 is stored as its unsigned 32-bit form, 0xFFFFFF01.
  putU16(block, 0, 3);
  block = cat({block, mibEntry(1434, {0xF6}), mibEntry(1504, u32Value(static_cast<uint32_t>(-255))),
               mibEntry(1467, u32Value(70))});
  Bytes temperature = u32Value(47);
  seed("fieldprobe", "chip_answer", "collection",
       messages({Message{WMX_TYPE_MIB, 4, block}, Message{13, 3, temperature}, Message{7, 0, Bytes(180, 0x20)},
                 Message{24, 1, mibEntry(WMX_MIB_BW_INFO, u32Value(10))}, Message{6, 1, {}}, Message{12, 0, {}}}));
  // The first answer has a line of plain text before the XML and no declaration; the second is a
  // complete document with a polling interval of 0.
  const char* answers[] = {
      "HTTP body\n<response><PollingInterval>300</PollingInterval></response>",
      "<?xml version=\"1.0\"?><response><status>ok</status><PollingInterval>0</PollingInterval></response>",
  };
  int i = 0;
  for (const char* a : answers) {
    Bytes body(a, a + std::strlen(a));
    seed("fieldprobe", "server_answer", fmt::format("answer-{}", i++), cat({{15}, body}));
  }
}


// ---- update content: the bundle's default content files and queries on them

// The source tree (the parent of the fuzz folder).
fs::path sourceTree() { return fs::path(g_root).parent_path(); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void contentSeeds() {
  const fs::path files = sourceTree() / "resources/content/CrossPlatform_COMMON_APPDATA";
  // Kinds 28 to 36 in order; the EONS and extra files have no default copy.
  const char* names[] = {"FeatureManager", "GPRS_NetworkParams", "WiMaxCarrier", nullptr, "Profiles",
                         "FeatureManagerSettings", "OSTROWAVEEthernetProfiles", "Applications", nullptr};
  // The index is the kind, which is why absent files keep a nullptr in the table and are not
  // simply dropped. The seed's first byte holds the form above the kind: Profiles (4) in form 2
  // gives 0x24.
  for (uint8_t kind = 0; kind < 9; ++kind) {
    if (!names[kind]) continue;
    const Bytes file = readFile(files / (std::string(names[kind]) + ".xml"));
    // Forms: plain from memory, ".rc4" and ".rrc4" through the bundle.
    for (uint8_t form = 0; form < 3; ++form)
      seed("update_content", "content_files", fmt::format("{}-form{}", names[kind], form),
           cat({{static_cast<uint8_t>(form << 4 | kind)}, file}));
  }
  // A zero byte separates the query from the document it runs on. This query follows ids down to a
  // single value; the next one stops at a group.
  seed("update_content", "deep_scan", "feature-setting",
       cat({text("fm ::group ::feature :>id :=HelpAbout ::setting :>id :=SupportPhoneNumber ::value"), {0},
            readFile(files / "FeatureManager.xml")}));
  seed("update_content", "deep_scan", "descend", cat({text("fm ::group"), {0}, readFile(files / "FeatureManagerSettings.xml")}));
}

// ---- update content: hostile general-updates replies and package archives

// A general-updates reply with one file element of these attributes and children.
Bytes generalUpdatesReply(const std::string& id, const std::string& children) {
  // `id` and `children` are pasted in without escaping, so they must already be valid XML.
  // Everything else is fixed, which leaves those two as the only difference between the seeds.
  return text(R"(<?xml version="1.0" encoding="UTF-8"?><updategroup id="GeneralUpdates" os="mac">)"
              R"(<files id="pack" lastupdate="2026-01-03 08:00:00.000"><file id=")" + id + R"(" compressed="no">)"
              R"(<remote>https://127.0.0.1/files/GeneralUpdates/x.bin</remote><size>7</size>)" + children +
              "</file></files></updategroup>");
}

void replySeeds() {
  struct Shape {
    const char* name;
    const char* id;
    const char* children;
  };
  // The destination comes from two places: the first four shapes put the unusual path into the
  // file's id under an ordinary base, the others leave the id empty and vary the base, the local
  // name or their absence.
  const Shape shapes[] = {
      {"id-climbing", "../../../../home/user/.bashrc", "<localbase>CSIDL_COMMON_APPDATA/Pkg/</localbase>"},
      {"id-backslashes", "..\\..\\..\\home\\user\\.bashrc", "<localbase>CSIDL_COMMON_APPDATA/Pkg/</localbase>"},
      {"id-absolute", "/etc/passwd", "<localbase>CSIDL_COMMON_APPDATA/Pkg/</localbase>"},
      {"id-empty-part", "sub//x.txt", "<localbase>CSIDL_COMMON_APPDATA/Pkg/</localbase>"},
      {"base-without-token", "", "<localbase>/home/user/.config/autostart/</localbase><local>evil.desktop</local>"},
      {"base-backslashes", "", "<localbase>\\home\\user\\.config\\autostart\\</localbase><local>evil.desktop</local>"},
      {"empty-base-absolute-local", "", "<local>/home/user/.config/autostart/evil.desktop</local>"},
      {"no-destination", "", "<exepath>bin/tool</exepath>"},
      {"base-climbing", "", "<localbase>CSIDL_COMMON_APPDATA/../../../etc/</localbase><local>passwd</local>"},
  };
  for (const Shape& shape : shapes)
    seed("update_content", "common_items_reply", shape.name, generalUpdatesReply(shape.id, shape.children));
}

// A zip archive of these entries, made with the zip library as the tests make theirs.
Bytes zipOf(const std::vector<archive_test::Zip_Entry>& entries, const std::optional<std::string>& password = std::nullopt) {
  // The zip helper writes to a path, so the archive goes through a temporary file that carries the
  // process ID to keep parallel runs apart. If it cannot be made, the result is empty.
  const fs::path made = fs::temp_directory_path() / fmt::format("airdeck-package-seed-{}.zip", ::getpid());
  Bytes bytes;
  if (archive_test::Make_Zip(made.string(), entries, password)) bytes = readFile(made);
  fs::remove(made);
  return bytes;
}

void packageArchiveSeeds() {
  const std::string password = "quorbenvastiklumpfedx";
  seed("update_content", "package_archive", "plain", zipOf({{"FeatureManager.xml", "<fm/>"}, {"sub/", ""}, {"sub/one.txt", "one"}}));
  seed("update_content", "package_archive", "enciphered", zipOf({{"secret/two.xml", "two"}}, password));
  seed("update_content", "package_archive", "program", zipOf({{"Tool.app/Contents/MacOS/tool", "#!/bin/sh\n", S_IFREG, 0755}}));
  seed("update_content", "package_archive", "absolute-name", zipOf({{"/tmp/evil.txt", "x"}}));
  seed("update_content", "package_archive", "climbing-name", zipOf({{"sub/../../evil.txt", "x"}}));
  seed("update_content", "package_archive", "backslash-name", zipOf({{"..\\evil.txt", "x"}}));
  // The S_IFLNK mode makes the entry a symbolic link, and its content is then the link's target.
  seed("update_content", "package_archive", "link-entry", zipOf({{"link", "/etc/passwd", S_IFLNK, 0777}}));
  // This archive and the next hold a plain entry and no link; they only mean something where the
  // destination already has a link called "linked".
  seed("update_content", "package_archive", "into-the-planted-link", zipOf({{"linked/evil.txt", "x"}}));
  seed("update_content", "package_archive", "over-the-planted-link", zipOf({{"linked", "x"}}));
  seed("update_content", "package_archive", "named-pipe", zipOf({{"pipe", "", S_IFIFO, 0644}}));
  // Bombs, by the fuzz target's scaled limits: ratio, entry size, total size.
  seed("update_content", "package_archive", "bomb-ratio", zipOf({{"zeros.bin", std::string(std::size_t(1) << 20, '\0')}}));
  std::string packable(std::size_t(1) << 20, 'A');
  // A different letter at every hundredth byte, starting with 'v' at 99, breaks up the run of A's.
  // The text packs less tightly than the zeros above, so that the entry's size and not its ratio
  // is what stands out.
  for (std::size_t at = 99; at < packable.size(); at += 100) packable[at] = char('a' + at % 26);
  seed("update_content", "package_archive", "bomb-entry-size", zipOf({{"image.bin", packable}}));
  // At 900 KiB each part is smaller than the 1 MiB entry above, while five of them add up to 4500
  // KiB.
  const std::string part = packable.substr(0, std::size_t(900) << 10);
  seed("update_content", "package_archive", "bomb-total-size",
       zipOf({{"a.bin", part}, {"b.bin", part}, {"c.bin", part}, {"d.bin", part}, {"e.bin", part}}));
  Bytes truncated = zipOf({{"ok.txt", std::string(4000, 'q')}, {"more.txt", std::string(4000, 'r')}});
  // A zip file keeps its central directory at the end, so cutting it in half loses the list of
  // entries.
  truncated.resize(truncated.size() / 2);
  seed("update_content", "package_archive", "truncated", truncated);
}

// ---- skin: the tests' descriptions and archives, and art files

// A PNG file of `w` × `h` pixels (colour type 2 or 6) whose rows use `filters` in turn, with small
// pixel chunks so that the pixels span several of them.
Bytes pngFile(uint32_t w, uint32_t h, uint8_t colour, std::vector<uint8_t> filters, bool transparencyChunk = false) {
  const size_t bpp = colour == 6 ? 4 : 3;
  Bytes rows;
  for (uint32_t y = 0; y < h; ++y) {
    // Each row starts with its filter number, taken in turn from `filters`, which must not be
    // empty. The bytes after it are not filtered here: a decoder undoes the named filter on them
    // and gets other pixels than the formula's, which is enough for a target that compares only
    // the size.
    rows.push_back(filters[y % filters.size()]);
    for (size_t i = 0; i < w * bpp; ++i) rows.push_back(static_cast<uint8_t>((i * 37 + y * 11) & 0xff));
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  // The bound is the largest size the result can have, so the compression cannot run out of room.
  // PNG pixel data is a zlib stream, hence the zlib variant and not raw deflate.
  Bytes packed(libdeflate_zlib_compress_bound(compressor, rows.size()));
  packed.resize(libdeflate_zlib_compress(compressor, rows.data(), rows.size(), packed.data(), packed.size()));
  libdeflate_free_compressor(compressor);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Appends length, type, body and checksum. The length counts the body alone, while the CRC
  // covers the type and the body.
  auto chunk = [&](const char* type, const Bytes& body) {
    Bytes checked(type, type + 4);
    checked.insert(checked.end(), body.begin(), body.end());
    const uint32_t crc = libdeflate_crc32(0, checked.data(), checked.size());
    const uint32_t n = static_cast<uint32_t>(body.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), checked.begin(), checked.end());
    out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  };
  // Must be the first chunk: after the 8-byte signature, 4 of length and 4 of type, the width lies
  // at offset 16 and the height at 20, where the png_art target reads them. The final five bytes
  // are bit depth 8, the colour type, and zeros for compression, filter method and no interlacing.
  chunk("IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16),
                 uint8_t(h >> 8), uint8_t(h), 8, colour, 0, 0, 0});
  // For colour type 2 the chunk names one transparent colour as three 16-bit samples, here 1, 2
  // and 3. It has to stand before the pixel chunks.
  if (transparencyChunk) chunk("tRNS", {0, 1, 0, 2, 0, 3});
  for (size_t at = 0; at < packed.size(); at += 64)
    chunk("IDAT", Bytes(packed.begin() + long(at), packed.begin() + long(std::min(packed.size(), at + 64))));
  chunk("IEND", {});
  return out;
}

void pngArtSeeds() {
  seed("skin", "png_art", "rgba-every-filter", pngFile(9, 10, 6, {0, 1, 2, 3, 4}));
  // Filters in falling order, so the first row uses number 4, which refers to a row above that
  // does not exist.
  seed("skin", "png_art", "rgb-every-filter", pngFile(7, 5, 2, {4, 3, 2, 1, 0}));
  seed("skin", "png_art", "rgba-one-pixel", pngFile(1, 1, 6, {0}));
  seed("skin", "png_art", "rgb-transparency-chunk", pngFile(3, 3, 2, {0}, true));
}

void skinSeeds() {
  const fs::path fixtures = sourceTree() / "src/skin/tests/fixtures";
  const Bytes rich = readFile(fixtures / "rich_config.xml");
  // The same description twice: bit 0 of the leading byte picks the window size, 0 for full and 1
  // for the minibar.
  seed("skin", "skin_description", "rich-full", cat({{0}, rich}));
  seed("skin", "skin_description", "rich-minibar", cat({{1}, rich}));
  // The frame of the tests' descriptions (skintest::Description) around one button.
  seed("skin", "skin_description", "one-button",
       cat({{0}, text(R"(<?xml version="1.0"?><skin os="mac"><window id="MultiMode Panel" x="0" y="0" w="400" h="300">)"
                      R"(<region id="Window_Region" x="400" y="300" file="back.png"/>)"
                      R"(<image id="Background" x="0" y="0" w="400" h="300" file="bg.png" zorder="1"/>)"
                      R"(<imagebutton id="B" x="10" y="20" w="50" h="30" file="b.png" zorder="1"/></window></skin>)")}));
  // The unzipper tests' archives, made by their script.
  const fs::path made = fs::temp_directory_path() / fmt::format("airdeck-skin-seeds-{}", ::getpid());
  fs::create_directories(made);
  auto task = fnd::Task::launched("/usr/bin/python3", {(fixtures / "skin_archives.py").string(), "make", made.string()});
  // The script must have finished before its files are looked for. If it cannot be started or
  // leaves out an archive, the fs::exists check below skips that seed.
  if (task) task->waitUntilExit();
  for (const char* name : {"tarvelVL", "evilAbsolute", "evilBackslash", "evilDotdot", "evilSymlink", "evilTruncated",
                           "evilOversize", "evilCipher"})
    if (fs::exists(made / (std::string(name) + ".skx"))) seed("skin", "skin_archive", name, readFile(made / (std::string(name) + ".skx")));
  fs::remove_all(made);
  pngArtSeeds();
}

// ---- wimax: the chip's messages as the controller and scanner tests build them

Bytes cidFrame(uint32_t number, const std::vector<std::pair<uint32_t, uint32_t>>& records) {
  // A 12-byte header (marker, frame number, record count) and 16 bytes per record, so two records
  // make 44 bytes. Bytes that are not set below stay 0.
  Bytes out(12 + 16 * records.size(), 0);
  sim::wimax::putU32(out, 0, 0xFACEFACEu);
  sim::wimax::putU32(out, 4, number);
  sim::wimax::putU32(out, 8, static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    sim::wimax::putU32(out, 12 + 16 * i, records[i].first);
    sim::wimax::putU32(out, 12 + 16 * i + 4, records[i].second);
    sim::wimax::putU32(out, 12 + 16 * i + 8, 3);
    out[12 + 16 * i + 12] = 1;
    out[12 + 16 * i + 14] = 2;
  }
  return out;
}

void wimaxSeeds() {
  using sim::wimax::Message;
  // cid_log: frame ratio, bandwidth, thresholds, then the CID-tracking message.
  auto header = [](uint32_t ratio, uint32_t bandwidth, uint8_t freeSlot, uint8_t topUser, uint8_t topAlloc) {
    // Eleven bytes: two 32-bit words and three thresholds of one byte. The ratio packs two numbers
    // into one word; 29u << 16 | 18u has 29 in the upper half and 18 in the lower.
    Bytes h(8, 0);
    sim::wimax::putU32(h, 0, ratio);
    sim::wimax::putU32(h, 4, bandwidth);
    return cat({h, {freeSlot, topUser, topAlloc}});
  };
  seed("wimax", "cid_log", "enabled", cat({header(0, 10000, 20, 2, 60), Message{41, 1, {}}.bytes()}));
  seed("wimax", "cid_log", "disabled", cat({header(0, 10000, 20, 2, 60), Message{41, 2, {}}.bytes()}));
  // A frame header that breaks off after 8 of its 12 bytes, with a marker but no record count. In
  // the seed it comes last, after two whole frames with stray bytes before and between them.
  Bytes cut(8, 0);
  sim::wimax::putU32(cut, 0, 0xFACEFACEu);
  seed("wimax", "cid_log", "two-frames",
       cat({header(29u << 16 | 18u, 10000, 20, 2, 60),
            Message{41, 3, cat({{1, 2, 3}, cidFrame(7, {{0x101, 40}, {0x102, 8}}), cidFrame(8, {{0x103, 4}}), Bytes(13, 0xEE), cut})}.bytes()}));
  std::vector<std::pair<uint32_t, uint32_t>> busy;
  // Forty records over five IDs, 0x100 to 0x104: each ID appears eight times with 200, which makes
  // 1600 per ID and 8000 for the frame.
  for (uint32_t i = 0; i < 40; ++i) busy.push_back({0x100 + i % 5, 200});
  seed("wimax", "cid_log", "congested",
       cat({header(5u << 16 | 3u, 5000, 10, 2, 90),
            Message{41, 3, cat({cidFrame(1, busy), cidFrame(2, {{0xFFFF, 50}, {0, 10}, {0x200, 900}})})}.bytes()}));
  Bytes shortFrame = cidFrame(9, {{5, 5}, {6, 6}});
  // Keeps the header, the first record and 10 of the second record's 16 bytes, while the count
  // still says 2.
  shortFrame.resize(12 + 16 + 10);
  seed("wimax", "cid_log", "short-frame", cat({header(0, 7000, 0, 0, 0), Message{41, 3, cat({Bytes(13, 0xEE), shortFrame})}.bytes()}));

  // wimax_messages: switches, then messages with 2-byte big-endian sizes.
  auto stream = [](uint8_t switches, const std::vector<Message>& list) {
    // A byte of switches, then each message behind its size. Apart from that first byte it is the
    // layout of the fieldprobe seeds.
    Bytes out{switches};
    for (const Message& m : list) {
      Bytes b = m.bytes();
      out = cat({out, be16(b.size()), b});
    }
    return out;
  };
  const Bytes bsid{0, 1, 2, 0x10, 0x20, 1};
  // A statistics indication as the signal tests build it.
  Bytes statistics(1004, 0);
  for (auto [at, v] : std::vector<std::pair<size_t, uint32_t>>{{0, 1004}, {4, 2000}, {8, 3}, {24, static_cast<uint32_t>(-60)}, {28, 20},
                                                               {172, 10}, {176, 20}, {188, 1}, {192, 2}, {204, 1000}, {208, 5000},
                                                               {956, 900}, {960, 300}})
    sim::wimax::putU32(statistics, at, v);
  // Signed values are stored in two's complement: -7 in this single byte is 0xF9. The station's
  // six ID bytes follow at 244 to 249.
  statistics[234] = static_cast<uint8_t>(-7);
  std::copy(bsid.begin(), bsid.end(), statistics.begin() + 244);
  seed("wimax", "wimax_messages", "statistics", stream(1, {Message{17, 2, statistics}, Message{17, 1, Bytes(4, 0)}}));
  Bytes ssInfo(128);
  // Each byte equals its own offset, so a value read out of this block shows where it was read.
  for (size_t i = 0; i < ssInfo.size(); ++i) ssInfo[i] = static_cast<uint8_t>(i);
  seed("wimax", "wimax_messages", "ss-info-temperature",
       stream(0, {Message{7, 1, ssInfo}, Message{13, 3, {0x2a}}, Message{11, 1, {0, 0x1b, 0x23, 1, 2, 3}}}));
  // Four leading bytes, the six-byte station ID and two of padding make 12; with the 16 bytes of
  // values and 16 zeros the search entry is 44 bytes long.
  Bytes station = cat({{1, 0, 0, 0}, bsid, {0, 0}});
  Bytes values(16, 0);
  sim::wimax::putU32(values, 0, 2600000);
  sim::wimax::putU32(values, 4, 10000);
  sim::wimax::putU32(values, 8, static_cast<uint32_t>(-61));
  sim::wimax::putU32(values, 12, 22);
  seed("wimax", "wimax_messages", "search-entry",
       stream(2, {Message{1, 1, cat({station, values, Bytes(16, 0)})}, Message{2, 1, Bytes(8, 0)}, Message{2, 2, Bytes(8, 0)},
                  Message{2, 3, Bytes(8, 0)}}));
  // The frame-ratio MIB answer (id 1495, length at 21, value at 26).
  Bytes mib(40, 0);
  sim::wimax::putU32(mib, 0, 1495);
  sim::wimax::putU32(mib, 21, 4);
  sim::wimax::putU32(mib, 26, 29u << 16 | 18u);
  seed("wimax", "wimax_messages", "mib-frame-ratio", stream(0, {Message{24, 2, mib}}));
  seed("wimax", "wimax_messages", "idle-shutdown-options",
       stream(4, {Message{19, 1, {}}, Message{19, 2, {}}, Message{30, 1, Bytes(4, 0)}, Message{30, 2, {1, 0, 0, 0}},
                  Message{29, 1, Bytes(4, 0)}, Message{29, 2, {}}}));
  seed("wimax", "wimax_messages", "cid-auth-security",
       stream(0, {Message{41, 1, {}}, Message{41, 3, cidFrame(1, {{0x101, 40}})}, Message{4, 1, {1, 1, 0, 5, 1}},
                  Message{34, 1, Bytes(8, 0)}, Message{6, 1, Bytes(8, 0)}, Message{99, 1, {}}}));
}

// ---- sim: scenario files, the default world and the tests' sections

void scenarioSeeds() {
  // One file serves all four targets, because each reads only its own section of the world.
  const Bytes world = readFile(sourceTree() / "resources/scenarios/default_world.plist");
  for (const char* parser : {"wimax_scenario", "usb_scenario", "connection_scenario", "swimac_scenario"})
    seed("sim", parser, "default_world", world);
  // Writes the scenario as XML under its plain name and as binary with "binary-" in front, since
  // the targets accept both forms. A form that does not serialise is left out.
  auto both = [](const std::string& parser, const std::string& name, const fnd::Value& scenario) {
    for (auto format : {fnd::plist::Format::Xml, fnd::plist::Format::Binary}) {
      fnd::Bytes out;
      if (fnd::plist::serialize(scenario, format, out))
        seed("sim", parser, (format == fnd::plist::Format::Binary ? "binary-" : "") + name, Bytes(out.begin(), out.end()));
    }
  };
  using fnd::Value;
  // One full station, one whose ID is not hexadecimal and one with hardly any values. The change
  // at 30 falls on a time at which the wimax target reads the stations.
  both("wimax_scenario", "stations",
       Value::dictionaryOf({{"WiMAX", Value::dictionaryOf({
           {"BaseStations", Value::arrayOf({
               Value::dictionaryOf({{"BSID", "000102AABB01"}, {"Preamble", 3}, {"Frequency", 2600000}, {"RSSI", -61}, {"CINR", 22},
                                    {"Changes", Value::arrayOf({Value::dictionaryOf({{"At", 30}, {"RSSI", -99}, {"CINR", 1}})})},
                                    {"CIDLog", Value(fnd::Bytes(cidFrame(7, {{0x101, 40}})))}}),
               Value::dictionaryOf({{"BSID", "nothex"}, {"Frequency", 1}}),
               Value::dictionaryOf({{"BSID", "000102AABB02"}, {"Bandwidth", 5000}}),
           })},
           {"Traffic", Value::dictionaryOf({{"BytesToHost", 99}, {"TxPower", -4}})},
           {"ShutdownStatus", 0},
           {"StatisticsResetStatus", 1},
           {"SyncRefused", true},
           {"CIDLog", Value(fnd::Bytes{1, 2, 3})},
       })}}));
  // The first device has no times, the second both arrives and leaves, and the third lacks a
  // vendor ID. The target's clock steps 0.01, 1 and 10 add up to 11.01, so waits of 5 and 10 both
  // end within the third step.
  both("usb_scenario", "plug-and-pull",
       Value::dictionaryOf({{"USB Devices", Value::arrayOf({
           Value::dictionaryOf({{"Vendor ID", 6610}, {"Product ID", 4097}, {"Product Name", "Modem A"},
                                {"TTY Nodes", Value::arrayOf({"/dev/ttyUSB0"})}}),
           Value::dictionaryOf({{"Vendor ID", 4505}, {"Product ID", 1}, {"Location ID", 335609856}, {"Plugged In At", 5.0},
                                {"Unplugged At", 10.0}, {"Device", Value::dictionaryOf({{"Kind", "Sierra"}})}}),
           Value::dictionaryOf({{"Product ID", 2}}),
       })}}));
  // The service entry must carry the name the target gives its service, "Modem 3G", for its
  // connect delay of 3.0 to replace the general 1.5. The target's clock stands at 0.5, 2.5, 12.5
  // and 112.5 after its steps, so the two delays end in different steps.
  both("connection_scenario", "services",
       Value::dictionaryOf({{"Network Connection", Value::dictionaryOf({
           {"Connect Delay", 1.5}, {"Disconnect Delay", 0.5}, {"Connect Failures", 1}, {"Failure Cause", 5}, {"Drop After", 20.0},
           {"Interface Name", "ppp3"}, {"Local Address", "10.1.2.3"}, {"Remote Address", "10.1.2.4"},
           {"DNS Servers", Value::arrayOf({"10.0.0.53"})}, {"Bytes In Per Second", 5000}, {"Bytes Out Per Second", 700},
           {"Services", Value::dictionaryOf({{"Modem 3G", Value::dictionaryOf({{"Connect Delay", 3.0}, {"Start Error", 0}})}})},
       })}}));
  both("swimac_scenario", "card-identity",
       Value::dictionaryOf({{"Sierra Card", Value::dictionaryOf({
           {"ESN", 43981}, {"MDN", "3035551212"}, {"RSSI", 97}, {"Activated", false},
           {"Mobile IP Profiles", Value::arrayOf({Value::dictionaryOf({}), Value::dictionaryOf({{"NAI", "me@carrier.example"}})})},
       })}}));
  both("swimac_scenario", "card-modes-fix",
       Value::dictionaryOf({{"Sierra Card", Value::dictionaryOf({
           {"Work Mode", 2}, {"Device Mode", 1},
           {"GPS Fix", Value::dictionaryOf({{"Latitude", -16777216}, {"Altitude", 120}, {"Satellites", 4}})},
       })}}));
}

}  // namespace

// The seeds functions do not build on each other's results, so their order is free; they share
// only the root and the counter. A wrong number of arguments ends with status 2 before anything is
// written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seeds <fuzz folder of the source tree>\n";
    return 2;
  }
  // Give the folder without a trailing slash: sourceTree() takes its parent path, which turns
  // "tree/fuzz" into "tree" but "tree/fuzz/" into "tree/fuzz".
  g_root = argv[1];
  foundationSeeds();
  privhelperSeeds();
  authcoreSeeds();
  modemkitSeeds();
  fieldprobeSeeds();
  contentSeeds();
  replySeeds();
  packageArchiveSeeds();
  skinSeeds();
  wimaxSeeds();
  scenarioSeeds();
  std::cout << "make_seeds: wrote " << g_written << " seeds below " << g_root << "\n";
  return 0;
}
