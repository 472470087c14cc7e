// The simulated configuration server: HTTPS that verifies against the world's own authority, the
// CCS reply, service answers and payloads of a scenario, and the failures it can be told to show.
#include <openssl/sha.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Task.h"
#include "platform/Paths.h"
#include "sim/ccs/Simulated_CCS_Server.h"
#include "sim/ccs/Simulated_CCS_Update_Signer.h"

using namespace sim::ccs;

namespace {

// Builds the section that the fixture and the start test share. One service offers a payload given
// by size, the other a payload given by content, and only the second has a Detail. The tests below
// compare with these exact names, sizes and texts, so a change here has to be followed there.
fnd::Value Section() {
  fnd::Value::Dictionary offer;
  offer["Name"] = fnd::Value("skin.zip");
  // No content is given, so the server has to make up a payload of this length. The range test
  // counts on 3000 bytes.
  offer["Size"] = fnd::Value(std::int64_t(3000));
  // The ampersand is there to show that text is escaped on its way into the XML answer.
  offer["Description"] = fnd::Value("A new skin & more");
  offer["Local Base"] = fnd::Value("Skins");
  fnd::Value::Dictionary firmware_Offer;
  firmware_Offer["Name"] = fnd::Value("updater.zip");
  firmware_Offer["Content"] = fnd::Value("firmware bytes");
  fnd::Value::Dictionary general, firmware, detail, section;
  general["Id"] = fnd::Value("GeneralUpdates");
  general["Last Update"] = fnd::Value("2026-01-01 00:00:00.000");
  general["Offers"] = fnd::Value(fnd::Value::Array{fnd::Value(offer)});
  detail["manufacturer"] = fnd::Value("Sierra Wireless");
  detail["model"] = fnd::Value("AC595");
  firmware["Id"] = fnd::Value("Firmware");
  firmware["Detail"] = fnd::Value(detail);
  firmware["Offers"] = fnd::Value(fnd::Value::Array{fnd::Value(firmware_Offer)});
  section["dbid"] = fnd::Value("77");
  section["Services"] = fnd::Value(fnd::Value::Array{fnd::Value(general), fnd::Value(firmware)});
  return fnd::Value(section);
}

// Gives each test a server of its own, since gtest builds a new fixture object per test. Failure
// modes, the range setting and the list of requests therefore do not carry over from one test to
// the next.
class CCS_Server : public ::testing::Test {
 protected:
  CCS_Server() {
    std::string error;
    server = Simulated_CCS_Server::Start(CCS_Server_Scenario::From_Section(Section()),
                                         platform::Paths::root() + "/SimulatedCCS", &error);
    // An ASSERT cannot be used here, because it returns from the function it stands in and a
    // constructor does not allow that.
    EXPECT_TRUE(server) << error;
  }
  // Opens a new connection for each call. Certificate verification stays on either way;
  // verify_With_Authority only decides whether the world's authority is given to the client, so
  // false makes a client that knows nothing of it. The read timeout ends a call whose answer does
  // not come within five seconds.
  httplib::Result Get(const std::string& target, bool verify_With_Authority = true, const httplib::Headers& headers = {}) {
    httplib::SSLClient client("127.0.0.1", server->Port());
    if (verify_With_Authority) client.set_ca_cert_path(server->Authority().caPath().c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(5, 0);
    return client.Get(target.c_str(), headers);
  }
  std::unique_ptr<Simulated_CCS_Server> server;
};

TEST_F(CCS_Server, TheCCSReplyNamesTheURLItWasAskedAtAndEveryService) {
  httplib::Result reply = Get("/GetCCS?product=P&vendor=V");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  const std::string base = "https://" + server->Host();
  // The dbid 77 comes from the section. The vendor number, and the date of the CCS entry checked
  // next, are not in the section and are supplied by the server's own code.
  EXPECT_NE(reply->body.find("<updates dbid=\"77\" vendornumericid=\"1\">"), std::string::npos) << reply->body;
  EXPECT_NE(reply->body.find("<update id=\"CCS\" os=\"mac\"><lastupdate>2026-01-05 10:00:00.000</lastupdate><url>" +
                             server->CCS_Base_URL() + "</url></update>"),
            std::string::npos);
  // The section gives Firmware no Last Update, so its entry goes straight to the url, without an
  // empty date element.
  EXPECT_NE(reply->body.find("<update id=\"Firmware\"><url>" + base + "/service/Firmware</url></update>"), std::string::npos);
  const auto requests = server->Requests();
  // Exactly one request, so the list holds what clients asked and nothing from the server's start.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "product=P&vendor=V");
  EXPECT_EQ(requests[0].fields, (std::vector<Query_Field>{{"product", "P"}, {"vendor", "V"}}));
}

TEST_F(CCS_Server, ServiceAnswersHaveTheLayoutTheirLibraryReadsAndNamePayloadsItServes) {
  httplib::Result general = Get("/service/GeneralUpdates?x=1");
  ASSERT_TRUE(general);
  const std::string base = "https://" + server->Host();
  // Each file names its size and the SHA-256 digest of what the server serves for it.
  httplib::Result served = Get("/files/GeneralUpdates/skin.zip");
  ASSERT_TRUE(served);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  // Hashing the bytes received, and not comparing with a stored constant, ties the two answers
  // together whatever payload the server makes up for an offer given by size.
  SHA256(reinterpret_cast<const unsigned char*>(served->body.data()), served->body.size(), digest);
  std::string hex;
  // Two lower-case digits per byte with a leading zero where needed: 0x0a gives 0a, so 32 bytes
  // give 64 digits.
  for (unsigned char b : digest) hex += fmt::format("{:02x}", b);
  // The expected text is one unbroken run, so it fixes the order of the elements as well as their
  // values, and any new element between them breaks the match.
  EXPECT_NE(general->body.find("<updategroup id=\"GeneralUpdates\" os=\"mac\"><files id=\"GeneralUpdates\" "
                               "lastupdate=\"2026-01-01 00:00:00.000\"><file id=\"\"><remote>" + base +
                               "/files/GeneralUpdates/skin.zip</remote><desc>A new skin &amp; more</desc><size>3000</size>"
                               "<sha256>" + hex + "</sha256><localbase>Skins</localbase></file></files></updategroup>"),
            std::string::npos)
      << general->body;
  httplib::Result firmware = Get("/service/Firmware");
  ASSERT_TRUE(firmware);
  EXPECT_NE(firmware->body.find("<firmware><manufacturer>Sierra Wireless</manufacturer><model>AC595</model></firmware>"),
            std::string::npos);
  httplib::Result payload = Get("/files/GeneralUpdates/skin.zip");
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->body.size(), 3000u);
  httplib::Result content = Get("/files/Firmware/updater.zip");
  ASSERT_TRUE(content);
  EXPECT_EQ(content->body, "firmware bytes");
  // A service the section does not have, a file its service does not offer, and a name that
  // decodes to ../../ca.pem. The last must get the same 404 as any unknown name and must not lead
  // to a file on disk.
  for (const char* missing : {"/service/VoIP", "/files/Firmware/other.zip", "/files/Firmware/..%2F..%2Fca.pem"}) {
    httplib::Result refused = Get(missing);
    ASSERT_TRUE(refused) << missing;
    EXPECT_EQ(refused->status, 404) << missing;
  }
}

TEST_F(CCS_Server, ARangeIsAnsweredWithItsPartUnlessTheServerIsToldToIgnoreRanges) {
  struct Case {
    bool ignores;
    int status;
    std::size_t size;
    const char* content_Range;
  };
  // From offset 2000 to the end of 3000 bytes is 1000 bytes, and the header names 2000-2999
  // because the last offset is included. A server that ignores ranges sends all 3000 with status
  // 200 and no Content-Range, which the client library reads as an empty string.
  for (const Case& c : {Case{false, 206, 1000, "bytes 2000-2999/3000"}, Case{true, 200, 3000, ""}}) {
    SCOPED_TRACE(c.ignores ? "ignores ranges" : "honours ranges");
    server->Set_Ignores_Ranges(c.ignores);
    httplib::Result answer = Get("/files/GeneralUpdates/skin.zip", true, {{"Range", "bytes=2000-"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->body.size(), c.size);
    EXPECT_EQ(answer->get_header_value("Content-Range"), c.content_Range);
    // The range is recorded in both cases, so a test can see that a part was asked for even when
    // the whole file was sent.
    EXPECT_EQ(server->Requests().back().range, "bytes=2000-");
  }
}

TEST_F(CCS_Server, AClientThatDoesNotTrustTheWorldsAuthorityIsRefused) {
  // The result itself is false: the handshake fails, so there is no HTTP status to look at.
  EXPECT_FALSE(Get("/GetCCS", false));
}

TEST_F(CCS_Server, ItFailsAnswersGarbageOrDropsTheConnectionWhenToldTo) {
  // The second argument holds the failure to one path, which is why the firmware service still
  // answers below.
  server->Set_Failure(Failure_Mode::Fail, "GetCCS");
  httplib::Result failed = Get("/GetCCS");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  httplib::Result other = Get("/service/Firmware");  // outside the failure's scope
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);

  server->Set_Failure(Failure_Mode::Garbage);
  httplib::Result garbage = Get("/GetCCS");
  ASSERT_TRUE(garbage);
  // Garbage comes with status 200, so a client that looks only at the status would take it for a
  // good reply; the missing updates element is what tells them apart.
  EXPECT_EQ(garbage->status, 200);
  EXPECT_EQ(garbage->body.find("<updates"), std::string::npos);

  server->Set_Failure(Failure_Mode::Drop);
  // A dropped connection gives no response at all, unlike the 500 of the first mode.
  EXPECT_FALSE(Get("/GetCCS"));

  // The same server must answer normally again without a restart, so none of the modes may leave
  // anything behind.
  server->Set_Failure(Failure_Mode::None);
  httplib::Result healthy = Get("/GetCCS");
  ASSERT_TRUE(healthy);
  EXPECT_EQ(healthy->status, 200);
}

TEST_F(CCS_Server, AStalledAnswerWaitsUntilTheServerIsToldOtherwise) {
  server->Set_Failure(Failure_Mode::Stall);
  int status = 0;
  // The request needs a thread of its own: it blocks while the server stalls, and this thread has
  // to end the stall. The status is read only after the join, so the two threads do not touch it
  // at the same time.
  std::thread client([&] {
    if (httplib::Result stalled = Get("/GetCCS")) status = stalled->status;
  });
  // The stall may be lifted only once the request has arrived. Lifted earlier, the request could
  // be answered without having stalled, and the test would pass without testing anything.
  ASSERT_TRUE(server->Wait_For_Requests(1, 5.0));
  server->Set_Failure(Failure_Mode::None);
  client.join();
  EXPECT_EQ(status, 200);
}

TEST_F(CCS_Server, StoppingReleasesAStalledAnswer) {
  server->Set_Failure(Failure_Mode::Stall);
  // What the client gets is left open. The point is that Stop and the join both return although an
  // answer is being held back.
  std::thread client([&] { (void)Get("/GetCCS"); });
  ASSERT_TRUE(server->Wait_For_Requests(1, 5.0));
  server->Stop();
  client.join();
}

// A server handed out by its start already listens: a stop right away ends it (a stop before its
// loop ran would be lost and the stop's join would wait for ever), and a request right away is
// answered. Several starts in a row, as the race would show only now and then.
TEST(CCS_Server_Start, TheServerListensOnceItsStartReturns) {
  struct Case {
    const char* name;
    bool ask_First;
  } cases[] = {{"stopped at once", false}, {"asked at once, then stopped", true}};
  const std::string folder = platform::Paths::root() + "/SimulatedCCSStart";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 20; ++round) {
      std::string error;
      // Each round uses the same folder and destroys its server after an explicit Stop, so a
      // stopped server must also bear its destruction.
      auto server = Simulated_CCS_Server::Start(CCS_Server_Scenario::From_Section(Section()), folder, &error);
      ASSERT_TRUE(server) << error;
      if (c.ask_First) {
        httplib::SSLClient client("127.0.0.1", server->Port());
        client.set_ca_cert_path(server->Authority().caPath().c_str());
        client.enable_server_certificate_verification(true);
        client.set_read_timeout(5, 0);
        auto answer = client.Get("/GetCCS");
        ASSERT_TRUE(answer) << httplib::to_string(answer.error());
        EXPECT_EQ(answer->status, 200);
      }
      // The steady clock does not jump when the system time is changed. The limit catches a stop
      // that is merely slow; one that never returned would hang the test here.
      const auto before = std::chrono::steady_clock::now();
      server->Stop();
      EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    }
  }
}

// A second Ensure on the same folder must take up what is there. Were the authority made anew, the
// certificate bytes would differ and clients that loaded the first one could no longer verify a
// server.
TEST(CCS_Server_Authority, IsMadeOnceAndKeptPrivate) {
  const std::string folder = platform::Paths::root() + "/AuthorityOnce";
  Simulated_CCS_Authority first, second;
  std::string error;
  ASSERT_TRUE(Simulated_CCS_Authority::Ensure(folder, &first, &error)) << error;
  fnd::Bytes before, after;
  ASSERT_TRUE(fnd::files::readFile(first.caPath(), before).ok);
  ASSERT_TRUE(Simulated_CCS_Authority::Ensure(folder, &second, &error));
  ASSERT_TRUE(fnd::files::readFile(second.caPath(), after).ok);
  EXPECT_EQ(before, after);
  struct stat st;
  ASSERT_EQ(::stat(first.keyPath().c_str(), &st), 0);
  // The mask drops the file type bits that stat puts in the same field and leaves the permissions:
  // the key can be read and written by its owner only, and the folder entered by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Worlds started at the same time on one folder (programs, or test cases sharing a home) make the
// update signer's key once between them: each start succeeds, and the secret key that signs
// belongs to the keyring that checks.
TEST(CCS_Update_Signer, MakersAtTheSameTimeShareOneKey) {
  const std::string folder = platform::Paths::root() + "/SignerMadeAtOnce";
  // A key left in the folder by an earlier run would leave the makers nothing to compete for.
  fnd::files::removeTree(folder);
  constexpr int kMakers = 4;
  std::vector<std::thread> makers;
  std::vector<std::string> errors(kMakers);
  // Chars and not bools, because the elements of a vector of bool share their bytes and writes
  // from several threads would collide. Each maker writes only its own slot here and in errors, so
  // no lock is needed.
  std::vector<char> made(kMakers, 0);
  for (int i = 0; i < kMakers; ++i)
    makers.emplace_back([&, i] { made[i] = Simulated_CCS_Update_Signer::Ensure(folder, nullptr, &errors[i]); });
  // All makers are joined before any slot is read.
  for (std::thread& maker : makers) maker.join();
  for (int i = 0; i < kMakers; ++i) EXPECT_TRUE(made[i]) << errors[i];
  // Built from the folder alone, without another Ensure, so it signs with whatever key the makers
  // left on disk.
  const Simulated_CCS_Update_Signer signer{folder};
  const fnd::Bytes payload = fnd::bytesOf("signed by the one key");
  std::string error;
  const auto signature = signer.Sign(payload, &error);
  ASSERT_TRUE(signature) << error;
  ASSERT_TRUE(fnd::files::writeAtomically(folder + "/payload", payload, 0600).ok);
  ASSERT_TRUE(fnd::files::writeAtomically(folder + "/payload.sig", *signature, 0600).ok);
  // The signature is checked by gpgv, a program apart from the signer, against the one keyring
  // named. Exit status 0 means a good signature by a key of that keyring; if one maker's secret
  // key had ended up beside another's keyring, it would be nonzero.
  auto check = fnd::Task::create();
  check->setLaunchPath("/usr/bin/gpgv");
  check->setArguments({"--keyring", signer.keyringPath(), folder + "/payload.sig", folder + "/payload"});
  check->setStandardInput(fnd::Task::Io::null());
  check->setStandardOutput(fnd::Task::Io::null());
  check->setStandardError(fnd::Task::Io::null());
  ASSERT_TRUE(check->launch());
  check->waitUntilExit();
  EXPECT_EQ(check->terminationStatus(), 0);
}

// A bad entry costs only itself: the offer is dropped but its service stays, with no offers, and
// the unknown failure mode becomes None. The two problems match the two bad values put in.
TEST(CCS_Server_Scenario_Section, OffersWithoutAPlainNameAreLeftOutAndReported) {
  fnd::Value::Dictionary bad, service, section;
  bad["Name"] = fnd::Value("../escape");
  service["Id"] = fnd::Value("Software");
  service["Offers"] = fnd::Value(fnd::Value::Array{fnd::Value(bad)});
  section["Services"] = fnd::Value(fnd::Value::Array{fnd::Value(service)});
  section["Failure"] = fnd::Value("explode");
  std::vector<std::string> problems;
  const CCS_Server_Scenario scenario = CCS_Server_Scenario::From_Section(fnd::Value(section), &problems);
  ASSERT_EQ(scenario.services.size(), 1u);
  EXPECT_TRUE(scenario.services[0].offers.empty());
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(scenario.failure, Failure_Mode::None);
}

// An offer's payload from a file: a relative name is taken from the scenario's folder, an absolute
// one as it stands; an offer whose file cannot be read is left out and reported.
TEST(CCS_Server_Scenario_Section, OfferFilesAreReadFromTheScenariosFolderOrTheirOwnPath) {
  // A writable array and not a pointer to a literal, because mkdtemp writes the name it chose over
  // the six X characters.
  char made[] = "/tmp/airdeck-ccs-files-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const std::string folder = made;
  // A zero byte and two bytes that cannot occur in UTF-8, so a payload handled as text on the way
  // would not come out equal.
  const fnd::Bytes image = {0x00, 0x01, 0xFE, 0xFF, 'p', 'r', 'l'};
  ASSERT_TRUE(fnd::files::writeAtomically(folder + "/image.prl", image).ok);
  auto offer = [](const std::string& name, const std::string& file) {
    fnd::Value::Dictionary o;
    o["Name"] = fnd::Value(name);
    o["File"] = fnd::Value(file);
    return fnd::Value(o);
  };
  fnd::Value::Dictionary service, section;
  service["Id"] = fnd::Value("PRL");
  service["Offers"] = fnd::Value(fnd::Value::Array{offer("relative.prl", "image.prl"), offer("absolute.prl", folder + "/image.prl"),
                                                   offer("missing.prl", "no_such_image.prl")});
  section["Services"] = fnd::Value(fnd::Value::Array{fnd::Value(service)});
  std::vector<std::string> problems;
  const CCS_Server_Scenario scenario = CCS_Server_Scenario::From_Section(fnd::Value(section), &problems, folder);
  // Offer returns null for a name the service does not have, hence the assertion before the
  // payload is read through it.
  ASSERT_NE(scenario.Offer("PRL", "relative.prl"), nullptr);
  EXPECT_EQ(scenario.Offer("PRL", "relative.prl")->payload, image);
  ASSERT_NE(scenario.Offer("PRL", "absolute.prl"), nullptr);
  EXPECT_EQ(scenario.Offer("PRL", "absolute.prl")->payload, image);
  EXPECT_EQ(scenario.Offer("PRL", "missing.prl"), nullptr);
  // Only the missing file is reported, so the two good offers must leave no problem behind.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("missing.prl"), std::string::npos) << problems[0];
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// Points AIRDECK_SCENARIO at a world for one scope and puts the earlier state back at its end,
// also when an ASSERT leaves the test early. An empty saved means the variable was not set, and it
// is then unset again, not set to an empty string. It has to be declared before the server is
// started from the environment.
class Scenario_Variable {
 public:
  explicit Scenario_Variable(const std::string& path) {
    // Kept as a string of its own, because the setenv that follows may invalidate the pointer from
    // getenv.
    if (const char* old = std::getenv("AIRDECK_SCENARIO")) saved = old;
    ::setenv("AIRDECK_SCENARIO", path.c_str(), 1);
  }
  ~Scenario_Variable() {
    if (saved) ::setenv("AIRDECK_SCENARIO", saved->c_str(), 1);
    else ::unsetenv("AIRDECK_SCENARIO");
  }
  std::optional<std::string> saved;
};

TEST(CCS_Server_Of_The_World, TheDefaultScenarioHasAServerThatOffersItsSection) {
  Scenario_Variable scenario(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/resources/scenarios/default_world.plist");
  std::vector<std::string> problems;
  // The world's fixed collector port may be held by a program started by another test.
  auto server = Simulated_CCS_Server::Start_From_Environment(&problems, 0);
  ASSERT_TRUE(server);
  // The collector has to be there even though the world's fixed port was not used for it.
  ASSERT_TRUE(server->Analytics_Collector());
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? std::string() : problems.front());
  // Started from the environment, the server picks its folder under the root itself, where the
  // fixture passes one in.
  EXPECT_EQ(server->Authority().folder, platform::Paths::root() + "/var/lib/airdeck/SimulatedCCS");
  httplib::SSLClient client("127.0.0.1", server->Port());
  client.set_ca_cert_path(server->Authority().caPath().c_str());
  client.enable_server_certificate_verification(true);
  // A remote element stands for an offered file, so each of these services must offer at least
  // one.
  for (const char* service : {"FeatureManager", "GeneralUpdates", "Software"}) {
    httplib::Result answer = client.Get((std::string("/service/") + service).c_str());
    ASSERT_TRUE(answer) << service;
    EXPECT_EQ(answer->status, 200) << service;
    EXPECT_NE(answer->body.find("<remote>"), std::string::npos) << service;
  }
}

// The shipped worlds have no 3G card a firmware or PRL update could be for (the dual-mode world's
// card is of another model than any such offer would name), and their servers offer none: the
// firmware and PRL services answer without a file.
TEST(CCS_Server_Of_The_World, TheShippedWorldsOfferNoFirmwareOrPrl) {
  for (const char* world : {"default_world.plist", "dual_mode_world.plist"}) {
    SCOPED_TRACE(world);
    Scenario_Variable scenario(std::string(std::getenv("AIRDECK_TEST_SOURCE_DIR")) + "/resources/scenarios/" + world);
    std::vector<std::string> problems;
    auto server = Simulated_CCS_Server::Start_From_Environment(&problems);
    ASSERT_TRUE(server);
    httplib::SSLClient client("127.0.0.1", server->Port());
    client.set_ca_cert_path(server->Authority().caPath().c_str());
    client.enable_server_certificate_verification(true);
    for (const char* service : {"PRL", "Firmware"}) {
      httplib::Result answer = client.Get((std::string("/service/") + service).c_str());
      ASSERT_TRUE(answer) << service;
      // The search text ends in a space so that it does not match the files element, which
      // encloses the offers and may be there without any.
      EXPECT_EQ(answer->body.find("<file "), std::string::npos) << service << ": " << answer->body;
    }
  }
}

// A world's offer whose payload is a file beside the world's own file is served with its bytes.
TEST(CCS_Server_Of_The_World, AnOffersFileIsTakenFromBesideTheWorldsFile) {
  const std::string folder = platform::Paths::root() + "/world_with_files";
  ASSERT_TRUE(fnd::files::createDirectories(folder).ok);
  // The zero byte in the middle shows whether the payload passes through the server as bytes or is
  // cut short as text.
  const fnd::Bytes image = {'P', 'R', 'L', 0x00, 0xC7, 0x56};
  ASSERT_TRUE(fnd::files::writeAtomically(folder + "/image.prl", image).ok);
  const fnd::Value offer = fnd::Value::dictionaryOf({{"Name", "51030.prl"}, {"File", "image.prl"}});
  const fnd::Value service = fnd::Value::dictionaryOf({{"Id", "PRL"}, {"Offers", fnd::Value::arrayOf({offer})}});
  const fnd::Value world = fnd::Value::dictionaryOf(
      {{"Update Server", fnd::Value::dictionaryOf({{"Services", fnd::Value::arrayOf({service})}})}});
  ASSERT_TRUE(fnd::plist::writeFile(folder + "/world.plist", world).ok);
  Scenario_Variable scenario(folder + "/world.plist");
  std::vector<std::string> problems;
  auto server = Simulated_CCS_Server::Start_From_Environment(&problems);
  ASSERT_TRUE(server);
  // Other problems are let through, since only the reading of the offer's file is under test.
  for (const std::string& problem : problems) EXPECT_EQ(problem.find("cannot be read"), std::string::npos) << problem;
  httplib::SSLClient client("127.0.0.1", server->Port());
  client.set_ca_cert_path(server->Authority().caPath().c_str());
  client.enable_server_certificate_verification(true);
  httplib::Result answer = client.Get("/files/PRL/51030.prl");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // Built from the iterators, so the expected string keeps its zero byte; a C string would end
  // there.
  EXPECT_EQ(answer->body, std::string(image.begin(), image.end()));
}

// A world without the section is an ordinary one: the null server comes with an empty problem
// list, which tells it from a start that went wrong.
TEST(CCS_Server_Of_The_World, AScenarioWithoutTheSectionStartsNoServer) {
  const std::string path = platform::Paths::root() + "/no_update_server.plist";
  ASSERT_TRUE(fnd::plist::writeFile(path, fnd::Value(fnd::Value::Dictionary{})).ok);
  Scenario_Variable scenario(path);
  std::vector<std::string> problems;
  EXPECT_FALSE(Simulated_CCS_Server::Start_From_Environment(&problems));
  EXPECT_TRUE(problems.empty());
}

}  // namespace
