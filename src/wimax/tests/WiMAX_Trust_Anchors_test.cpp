// The WiMAX server CAs: which locations the setting (or the default) names, what each gives, what
// reaches the EAP framework, and that every bad configuration leaves no anchor rather than a
// wider set. Certificates come from the openssl command line.
#include "wimax/WiMAX_Trust_Anchors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "platform/CertificateStore.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"
#include "support/WiMAX_Test_Support.h"

namespace {

using wimax::WiMAX_Trust_Anchors;

void RunOk(const std::vector<std::string>& args) {
  testsupport::ProcessResult r = testsupport::runProcess(args);
  ASSERT_TRUE(r.ok()) << args[1] << ": " << r.err;
}

// The carrier's CA (shipped in the bundle's CarrierCA folder), another CA the user may name, and
// a file of each kind.
struct Pki {
  testsupport::TempFolder dir{"wimax-anchors"};
  Pki() {
    for (std::string name : {"carrier", "custom"}) {
      RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / (name + ".key"), "-out",
             dir / (name + ".pem"), "-days", "30", "-subj", "/CN=" + name + " CA"});
    }
    RunOk({"openssl", "x509", "-in", dir / "custom.pem", "-outform", "DER", "-out", dir / "custom.der"});
  }
};

const Pki& Shared() {
  static Pki pki;
  return pki;
}

std::string commonNameOf(const fnd::Bytes& der) {
  std::optional<platform::CertificateInfo> info = platform::readCertificate(der);
  return info ? info->commonName : "?";
}

class TrustAnchors : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const Pki& pki = Shared();
    // An application bundle whose CarrierCA folder holds the carrier's CA beside a note.
    const std::string carrierFolder = bundle.path() + "/Test.app/Contents/Resources/CarrierCA";
    fs::create_directories(carrierFolder);
    fs::copy_file(pki.dir / "carrier.pem", carrierFolder + "/carrier.pem");
    std::ofstream(carrierFolder + "/README.txt") << "carrier CAs go here\n";
    fnd::Bundle::setMainBundlePath(bundle.path() + "/Test.app");
    // A folder of the user's own CAs (PEM and DER), an empty one, and one of other files.
    fs::create_directories(folders / "custom");
    fs::copy_file(pki.dir / "custom.der", folders / "custom/custom.der");
    fs::create_directories(folders / "empty");
    fs::create_directories(folders / "notes");
    std::ofstream(folders / "notes/list.txt") << "-----BEGIN CERTIFICATE-----\nnot base64\n";
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(WiMAX_Trust_Anchors::kLocationsKey);
    WiMAX_Trust_Anchors::clearSimulatedWorldAnchors();
  }
  void TearDown() override {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(WiMAX_Trust_Anchors::kLocationsKey);
    WiMAX_Trust_Anchors::clearSimulatedWorldAnchors();
    fnd::Bundle::setMainBundlePath("");
  }

  wimax::test::Recording_Controller controller;
  testsupport::TempFolder bundle{"wimax-anchor-bundle"};
  testsupport::TempFolder folders{"wimax-anchor-folders"};
};

TEST_F(TrustAnchors, DefaultIsTheSystemFolderAndTheBundlesCarrierFolder) {
  const std::string carrierFolder = fnd::Bundle::mainBundle()->resourcePath() + "/CarrierCA";
  EXPECT_EQ(WiMAX_Trust_Anchors::locations(),
            (std::vector<std::string>{WiMAX_Trust_Anchors::kSystemCAFolder, carrierFolder}));
  std::vector<std::string> problems;
  const std::vector<fnd::Bytes> anchors = WiMAX_Trust_Anchors::certificates(&problems);
  EXPECT_TRUE(problems.empty());
  std::vector<std::string> names;
  for (const fnd::Bytes& der : anchors) names.push_back(commonNameOf(der));
  EXPECT_NE(std::find(names.begin(), names.end(), "carrier CA"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "custom CA"), names.end());
  EXPECT_EQ(WiMAX_Trust_Anchors::installIntoAuthcore(), anchors.size());
  EXPECT_FALSE(controller.logged("No WiMAX server CA certificates: server certificates will not be trusted"));

  // The simulated world's CA comes after the locations and is used whatever they are.
  WiMAX_Trust_Anchors::addSimulatedWorldAnchor(Shared().dir / "custom.pem");
  EXPECT_EQ(WiMAX_Trust_Anchors::locations().back(), Shared().dir / "custom.pem");
}

TEST_F(TrustAnchors, SettingNamesTheOnlyLocationsAndBadOnesFailClosed) {
  struct Case {
    const char* name;
    fnd::Value setting;
    std::vector<std::string> trusted;  // common names of the anchors handed to the framework
    std::vector<std::string> logged;
  };
  const std::string noAnchors = "No WiMAX server CA certificates: server certificates will not be trusted";
  const std::vector<Case> cases = {
      {"a folder of the user's CAs", fnd::Value(folders / "custom"), {"custom CA"}, {}},
      {"one file", fnd::Value(Shared().dir / "carrier.pem"), {"carrier CA"}, {}},
      {"a list of locations", fnd::Value::arrayOf({folders / "custom", Shared().dir / "carrier.pem"}),
       {"custom CA", "carrier CA"}, {}},
      {"a missing folder", fnd::Value(folders / "gone"), {},
       {"WiMAX server CA location \"" + folders / "gone" + "\" does not exist; it gives no trusted certificate",
        noAnchors}},
      {"an empty folder", fnd::Value(folders / "empty"), {},
       {"WiMAX server CA location \"" + folders / "empty" + "\" holds no PEM or DER certificate", noAnchors}},
      {"a folder without certificates", fnd::Value(folders / "notes"), {},
       {"WiMAX server CA location \"" + folders / "notes" + "\" holds no PEM or DER certificate", noAnchors}},
      {"an empty path", fnd::Value(std::string()), {},
       {"WiMAX server CA location \"\" does not exist; it gives no trusted certificate", noAnchors}},
      {"an empty list", fnd::Value(fnd::Value::Array{}), {}, {noAnchors}},
      {"not a path", fnd::Value(int64_t{1}), {},
       {"WiMAX server CA setting \"WiMAX Server CA Locations\" is not a path or a list of paths; it names no "
        "trusted certificate",
        noAnchors}},
      {"one good location among bad ones", fnd::Value::arrayOf({folders / "gone", int64_t{7}, folders / "custom"}),
       {"custom CA"},
       {"WiMAX server CA location \"" + folders / "gone" + "\" does not exist; it gives no trusted certificate",
        "WiMAX server CA setting \"WiMAX Server CA Locations\" is not a path or a list of paths; it names no "
        "trusted certificate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the default anchors in the framework, so a bad setting must take
    // them away, not keep them.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(WiMAX_Trust_Anchors::kLocationsKey);
    ASSERT_GT(WiMAX_Trust_Anchors::installIntoAuthcore(), 0u);
    controller.clearLog();

    fnd::UserDefaults::standardUserDefaults().setObject(WiMAX_Trust_Anchors::kLocationsKey, c.setting);
    std::vector<std::string> names;
    for (const fnd::Bytes& der : WiMAX_Trust_Anchors::certificates()) names.push_back(commonNameOf(der));
    EXPECT_EQ(names, c.trusted);
    EXPECT_EQ(WiMAX_Trust_Anchors::installIntoAuthcore(), c.trusted.size());
    for (const std::string& line : c.logged) EXPECT_TRUE(controller.logged(line)) << line;
    if (!c.trusted.empty()) EXPECT_FALSE(controller.logged(noAnchors));
  }
}

}  // namespace
