// A whole simulated EAP-TLS network entry against hostapd's RADIUS server, and beside it eapol_test
// (the reference supplicant) against the same server with the same certificates and cipher.
//  - BM_NetworkEntry_Authcore: connect-to-up time, split into the CPU time spent inside authcore
//    (the framework's make-message calls, measured on the calling thread) and the rest (waiting
//    for the network and the server).
//  - BM_NetworkEntry_PerExchange: pairs, interleaved in one run. Each iteration makes one entry
//    here, then runs eapol_test once with N re-authentications and once with none; the
//    difference of the two eapol_test CPU times over N is its CPU per EAP-TLS exchange, without
//    the process start, configuration and exit that a single run also counts. The ratio
//    authcore CPU per exchange / eapol_test CPU per exchange is printed (goal: at most 0.6), and
//    beside it this whole process's CPU per entry (authcore, the EAP glue, the simulated chip and
//    authenticator with its RADIUS client) and eapol_test's whole-process CPU for one entry.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "authcore/tests/EapTestSupport.h"
#include "foundation/UserDefaults.h"
#include "sim/wimaxapi/SimulatedAuthenticator.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "sim/wimaxapi/SimulatedDeviceCredentials.h"
#include "sim/wimaxapi/WiMaxApi.h"
#include "wimax/WiMAX_Credential_Sources.h"
#include "wimax/WiMAX_EAP_Supplicant.h"
#include "wimax/WiMAX_Message.h"
#include "wimax/WiMAX_Trust_Anchors.h"

namespace {

// Drives complete network entries through the simulated chip and weighs their CPU time against
// eapol_test. Two wrappers around the framework's calls into authcore add their thread CPU time to
// one global counter, which a benchmark zeroes before an entry and reads after waiting for the
// authentication threads. The host object routes the chip's messages to the credential source and
// the EAP glue, while the benchmark thread sleeps on a condition variable until a flag tells the
// outcome. Certificates, server and settings are built once, on first use, and shared by both
// benchmarks.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

std::atomic<double> gAuthcoreCpu{0.0};

int timedMakeMessage(PPP_EAP_PACKET* in, PPP_EAP_PACKET* out, uint32_t size) {
  // Both readings must come from the same thread, as this clock counts only the calling thread's
  // CPU; time spent blocked inside the call is left out.
  double start = threadCpuSeconds();
  int rc = RasEapMakeMessageTlsWrapper(in, out, size);
  double spent = threadCpuSeconds() - start;
  double now = gAuthcoreCpu.load();
  // A failed exchange loads the current total into now, so the next try adds to the newest value
  // and no other thread's share is lost. If now was 0.010 but another thread made it 0.013, a
  // spent of 0.002 ends as 0.015.
  while (!gAuthcoreCpu.compare_exchange_weak(now, now + spent)) {
  }
  return rc;
}

int timedTlsBegin() {
  double start = threadCpuSeconds();
  int rc = RasAuthcoreBeginWrapper();
  double spent = threadCpuSeconds() - start;
  double now = gAuthcoreCpu.load();
  while (!gAuthcoreCpu.compare_exchange_weak(now, now + spent)) {
  }
  return rc;
}

// Good for one entry: up, failed and failures are never set back, so once one is set a second
// enterNetwork would not wait for its own outcome. The benchmarks build a new host in every
// iteration.
class Bench_Host : public wimax::WiMAX_EAP_Host, public wimax::WiMAX_Credential_Host {
 public:
  Bench_Host() : sources(*this), glue(*this, framework()) {
    handle = OpenWiMAXDevice();
    // Registered in the body, when sources and glue exist, because the callback reaches both
    // through the this pointer given here.
    RegisterCallback(handle, &Bench_Host::callback, this);
  }
  ~Bench_Host() override {
    CloseWiMAXDevice();
    // Waits in the body, while the mutex, the flags and both helpers still exist for the threads
    // to use.
    glue.waitForAuthThreads();
  }
  // Static, because the constructor calls it in its initializer list before glue exists.
  static wimax::WiMAX_EAP_Framework framework() {
    wimax::WiMAX_EAP_Framework f;
    f.makeMessage = timedMakeMessage;
    f.tlsBegin = timedTlsBegin;
    return f;
  }
  static void callback(void* context, void* message, uint32_t length) {
    auto* self = static_cast<Bench_Host*>(context);
    fnd::Bytes m(static_cast<uint8_t*>(message), static_cast<uint8_t*>(message) + length);
    // The glue and the credential source are called without mu held:
    // wimaxFailureDisconnectOnMainThread locks it, and a std::mutex must not be locked twice by
    // one thread.
    switch (wimax::WM_MessageType(m)) {
      case wimax::TYPE_AUTHENTICATION: self->glue.callbackTYPE_AUTHENTICATION(m); break;
      case wimax::TYPE_SECURITY: self->sources.callbackTYPE_SECURITY(m); break;
      case wimax::TYPE_SERVICE_FLOW:
      case wimax::TYPE_NETWORK_ENTRY: {
        std::lock_guard<std::mutex> lock(self->mu);
        // A network entry message of a subtype other than 2 sets no flag; the waiter wakes, finds
        // its condition still false and sleeps on.
        if (wimax::WM_MessageType(m) == wimax::TYPE_SERVICE_FLOW) self->up = true;
        else if (wimax::WM_MessageSubtype(m) == 2) self->failed = true;
        self->changed.notify_all();
        break;
      }
      default: break;
    }
  }
  bool enterNetwork() {
    glue.reEap();
    uint8_t payload[4] = {};
    wimax::WM_SendRequest("WM_EntryRequest", handle, wimax::TYPE_NETWORK_ENTRY, 2, payload, 4);
    std::unique_lock<std::mutex> lock(mu);
    // The flags persist and are tested before the first sleep, so an outcome that arrives between
    // the request and this wait is not missed. After 30 seconds without one, up is still false and
    // the entry counts as failed.
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return up || failed || failures > 0; });
    return up;
  }
  int32_t sendEAPMessage(const char*, const uint8_t* m, uint32_t n) override { return SendWiMAXMessage(handle, m, n); }
  fnd::Value wimaxProfile() override {
    // The user name is the identity eapol.conf gives eapol_test, so both supplicants present the
    // same user to the server.
    return fnd::Value::dictionaryOf({{"Veldra Profile Name", "Bench"}, {"identity.username", "tlsuser"}, {"identity.realm", ""}});
  }
  std::optional<std::string> nai() override { return sources.getUserName() + sources.getRealm(); }
  std::string userName() override { return sources.getUserName(); }
  uint16_t useDeviceCertAndRelated() override { return sources.useDeviceCertAndRelated(); }
  uint16_t useKeychainCertAndRelated() override { return 0; }
  bool hasServiceToDial() override { return true; }
  bool isScanning() override { return false; }
  int connectionState() override { return 1; }
  void setConnectionStateOnMainThread(int) override {}
  void setMIPError(int) override {}
  void wimaxFailureDisconnectOnMainThread() override {
    std::lock_guard<std::mutex> lock(mu);
    ++failures;
    changed.notify_all();
  }
  bool isSupplicantTypeSet() override { return true; }
  void setSupplicantTypeSet() override {}
  bool isSupplicantPending() override { return false; }
  void setSupplicantPending() override {}
  int32_t sendSecurityMessage(const char*, const uint8_t* m, uint32_t n) override { return SendWiMAXMessage(handle, m, n); }
  uint32_t vendorID() override { return 0x198F; }
  std::optional<std::string> macAddressAscii() override { return std::string("001DE1102030"); }
  void requestSSInfo() override {}
  bool usingSplitSupplicant() override { return false; }
  bool signingPassphraseBlock(uint8_t*) override { return false; }
  std::string resourceFolder() override { return ""; }

  int32_t handle = -1;
  std::mutex mu;
  std::condition_variable changed;
  bool up = false, failed = false;
  int failures = 0;
  // Declared after mu, changed and the flags, so sources and glue are destroyed before the state
  // their callbacks use.
  wimax::WiMAX_Credential_Sources sources;
  wimax::WiMAX_EAP_Supplicant glue;
};

struct World {
  // Comes first because pki and server are built from it; members are destroyed in reverse order,
  // so the folder outlives both.
  tlstest::TempFolder dir;
  tlstest::Pki pki{dir};
  std::unique_ptr<eaptest::Hostapd> server;
  World() {
    // The trust setting goes to preferences of the run's own, never the user's.
    fnd::UserDefaults::setPreferencesDirectory(dir / "prefs");
    fnd::UserDefaults::resetStandardUserDefaults();
    pki.Make("radius.example.net");
    server = std::make_unique<eaptest::Hostapd>(dir);
    fnd::UserDefaults::standardUserDefaults().setObject(wimax::WiMAX_Trust_Anchors::kLocationsKey, fnd::Value(dir / "ca.pem"));
    // TLS 1.1 and 1.2 are switched off and a single cipher suite is offered, so that eapol_test
    // cannot settle on another handshake and skew the comparison. Security level 0 keeps OpenSSL
    // from refusing older algorithms.
    tlstest::WriteText(dir / "eapol.conf",
                       "network={\n  key_mgmt=IEEE8021X\n  eap=TLS\n  identity=\"tlsuser\"\n  ca_cert=\"" + dir / "ca.pem" +
                           "\"\n  client_cert=\"" + dir / "client.pem" + "\"\n  private_key=\"" + dir / "client.key" +
                           "\"\n  phase1=\"tls_disable_tlsv1_1=1 tls_disable_tlsv1_2=1\"\n"
                           "  openssl_ciphers=\"AES128-SHA:@SECLEVEL=0\"\n}\n");
  }
  ~World() {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(wimax::WiMAX_Trust_Anchors::kLocationsKey);
    fnd::UserDefaults::resetStandardUserDefaults();
  }
};

// The first call pays for making the certificates and starting the server; both benchmarks call it
// ahead of their loops, so that cost stays out of the measurements.
World& world() {
  static World w;
  return w;
}

void BM_NetworkEntry_Authcore(benchmark::State& state) {
  World& w = world();
  auto& chip = sim::wimax::SimulatedChip::instance();
  // The chip is one instance shared by both benchmarks, so each resets it before installing its
  // own credentials and authenticator, and again at the end.
  chip.reset();
  auto credentials = sim::wimax::SimulatedDeviceCredentials::install(chip);
  credentials->setCertificate(1, tlstest::ReadBytes(w.dir / "client.der"));
  credentials->setPrivateKey(1, tlstest::ReadBytes(w.dir / "client.key"));
  sim::wimax::RadiusServerSettings radius;
  radius.port = static_cast<uint16_t>(w.server->port);
  radius.secret = w.server->secret;
  auto authenticator = sim::wimax::SimulatedAuthenticator::install(chip, radius);
  double wall = 0, cpu = 0;
  int64_t entries = 0;
  for (auto _ : state) {
    // Runs while no host exists: the previous iteration's host has already been destroyed at the
    // end of its scope.
    EapTeardown();
    gAuthcoreCpu = 0;
    Bench_Host host;
    auto start = std::chrono::steady_clock::now();
    bool up = host.enterNetwork();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The counter is read only after this wait, so that late make-message calls are included. The
    // wall time was taken before it and ends with the outcome of the entry.
    host.glue.waitForAuthThreads();
    if (!up) {
      state.SkipWithError("network entry failed");
      break;
    }
    state.SetIterationTime(seconds);
    wall += seconds;
    cpu += gAuthcoreCpu.load();
    ++entries;
  }
  EapTeardown();
  chip.reset();
  if (entries) {
    state.counters["wall_ms"] = 1000.0 * wall / entries;
    state.counters["authcore_cpu_ms"] = 1000.0 * cpu / entries;
    // With 10 entries, 2.0 s of wall time and 0.5 s of CPU give 200 ms, 50 ms and 150 ms of
    // waiting.
    state.counters["waiting_ms"] = 1000.0 * (wall - cpu) / entries;
  }
}

// Covers only children that have ended and been waited for, so a difference of two readings shows
// a run's cost once that process has been reaped.
double childrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Counts every thread of this process but no child, so the simulated chip's work is in it and
// eapol_test's is not.
double selfCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// eapol_test's CPU seconds for one run with the given number of re-authentications; negative when
// it did not succeed every time.
double eapolTestCpu(World& w, int reauthentications) {
  double before = childrenCpuSeconds();
  testsupport::ProcessResult r = testsupport::runProcess(
      {"eapol_test", "-c", w.dir / "eapol.conf", "-a", "127.0.0.1", "-p", std::to_string(w.server->port), "-s",
       w.server->secret, "-r", std::to_string(reauthentications), "-t", "60"});
  // One SUCCESS is not enough: a later re-authentication may still fail, so FAILURE must be absent
  // as well. A real CPU difference is never below zero, which leaves -1 free to mark the error.
  if (!r.ok() || r.out.find("SUCCESS") == std::string::npos || r.out.find("FAILURE") != std::string::npos)
    return -1;
  return childrenCpuSeconds() - before;
}

void BM_NetworkEntry_PerExchange(benchmark::State& state) {
  const int kReauthentications = static_cast<int>(state.range(0));
  World& w = world();
  auto& chip = sim::wimax::SimulatedChip::instance();
  chip.reset();
  auto credentials = sim::wimax::SimulatedDeviceCredentials::install(chip);
  credentials->setCertificate(1, tlstest::ReadBytes(w.dir / "client.der"));
  credentials->setPrivateKey(1, tlstest::ReadBytes(w.dir / "client.key"));
  sim::wimax::RadiusServerSettings radius;
  radius.port = static_cast<uint16_t>(w.server->port);
  radius.secret = w.server->secret;
  auto authenticator = sim::wimax::SimulatedAuthenticator::install(chip, radius);
  double ours = 0, process = 0, many = 0, one = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    EapTeardown();
    gAuthcoreCpu = 0;
    double processBefore = selfCpuSeconds();
    {
      // The inner scope destroys the host before the second process reading, so building it and
      // closing it count towards the CPU per entry.
      Bench_Host host;
      bool up = host.enterNetwork();
      host.glue.waitForAuthThreads();
      if (!up) {
        state.SkipWithError("network entry failed");
        break;
      }
    }
    process += selfCpuSeconds() - processBefore;
    ours += gAuthcoreCpu.load();
    const double withMany = eapolTestCpu(w, kReauthentications);
    const double withNone = eapolTestCpu(w, 0);
    if (withMany < 0 || withNone < 0) {
      state.SkipWithError("eapol_test did not succeed");
      break;
    }
    many += withMany;
    one += withNone;
    ++pairs;
  }
  EapTeardown();
  chip.reset();
  if (pairs == 0) return;
  const double oursPerExchange = ours / pairs;
  // A run with N re-authentications makes N + 1 exchanges and the other makes one, so N remain; N
  // must not be zero. With 10 pairs, N = 20, many = 0.6 s and one = 0.2 s, this is 0.4 / 10 / 20 =
  // 0.002 s.
  const double theirsPerExchange = (many - one) / pairs / kReauthentications;
  state.counters["authcore_cpu_ms"] = 1000.0 * oursPerExchange;
  state.counters["process_cpu_ms"] = 1000.0 * process / pairs;
  state.counters["eapol_test_exchange_cpu_ms"] = 1000.0 * theirsPerExchange;
  state.counters["eapol_test_process_cpu_ms"] = 1000.0 * one / pairs;
  // The difference of two measured times can come out zero or negative, and then no ratio is
  // given.
  if (theirsPerExchange > 0) {
    state.counters["ratio"] = oursPerExchange / theirsPerExchange;
    std::printf("authcore CPU per EAP-TLS exchange / eapol_test CPU per exchange (%d re-authentications in one "
                "process, less a run with none) = %.3f (goal: at most 0.6); whole process per entry %.2f ms, "
                "eapol_test whole process for one entry %.2f ms\n",
                kReauthentications, oursPerExchange / theirsPerExchange, 1000.0 * process / pairs,
                1000.0 * one / pairs);
  }
}

// Manual time makes the reported time the one passed to SetIterationTime, without host set-up and
// teardown.
BENCHMARK(BM_NetworkEntry_Authcore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
// The argument is the number of re-authentications. The reported time spans whole iterations,
// eapol_test runs included; the counters carry the comparison.
BENCHMARK(BM_NetworkEntry_PerExchange)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
