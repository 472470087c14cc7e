// Linux_Controller_Parts: the simulated world's configuration server.
#include <cstdlib>
#include <system_error>

#include "application/Linux_Controller_Parts_Impl.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/AnalyticsReporter.h"
#include "update_client/Update_Manager_File_Downloader.h"
#include "update_client/Update_Manager_Support_Engine.h"
#include "update_client/Update_Manager_URL_Builder.h"

namespace application {

namespace {

// The world's server of the scenario (AIRDECK_SCENARIO), run by the bundle's simccs; nullptr when
// the scenario has no server.
std::unique_ptr<sim::ccs::Simulated_CCS_Server_Process> Start_World_Server(fnd::RunLoop* loop, std::vector<std::string>* problems) {
  const char* scenario = std::getenv("AIRDECK_SCENARIO");
  if (!scenario || !*scenario) return nullptr;
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  const std::string program = bundle ? bundle->pathForAuxiliaryExecutable("simccs") : std::string();
  if (program.empty()) {
    problems->push_back("the bundle has no simccs");
    return nullptr;
  }
  return sim::ccs::Simulated_CCS_Server_Process::Start(program, problems, loop);
}

}  // namespace

void Linux_Controller_Parts::Begin_Simulated_CCS_Server() {
  if (d->ccs_Server || d->ccs_Server_Starting.valid()) return;
  try {
    d->ccs_Server_Starting = std::async(std::launch::async, [loop = &d->loop] {
      Impl::CCS_Server_Start start;
      start.server = Start_World_Server(loop, &start.problems);
      return start;
    });
  } catch (const std::system_error&) {
    // No thread: Start_Simulated_CCS_Server starts the server itself.
  }
}

void Linux_Controller_Parts::Start_Simulated_CCS_Server() {
  if (d->ccs_Server) return;
  std::vector<std::string> problems;
  if (d->ccs_Server_Starting.valid()) {
    Impl::CCS_Server_Start start = d->ccs_Server_Starting.get();
    d->ccs_Server = std::move(start.server);
    problems = std::move(start.problems);
  } else {
    d->ccs_Server = Start_World_Server(&d->loop, &problems);
  }
  auto log = [this](const std::string& line) {
    if (d->controller) d->controller->Log_Error(line, "");
  };
  for (const std::string& problem : problems) log("Simulated configuration server: " + problem);
  if (!d->ccs_Server) return;
  // Registered defaults are volatile: the user's own settings still win, and nothing of this run's
  // port is written.
  using Builder = update_client::Update_Manager_URL_Builder;
  fnd::Value::Dictionary defaults;
  for (const char* key : {Builder::kDefault_CCS_Host_Key, Builder::kEdition_CCS_Host_Key, Builder::kQA_CCS_Host_Key})
    defaults[key] = fnd::Value(d->ccs_Server->Host());
  defaults[Builder::kCCS_Trusted_CA_File_Key] = fnd::Value(d->ccs_Server->CA_Path());
  // The world's analytics collector has the same authority.
  defaults[sal::kAnalyticsServerCAFileKey] = fnd::Value(d->ccs_Server->CA_Path());
  // The world's full updates are signed by the world's own update signer.
  if (!d->ccs_Server->Update_Signer_Keyring_Path().empty())
    defaults[update_client::Update_Manager_File_Downloader::kUpdate_Package_Signer_Identity_Key] =
        fnd::Value(d->ccs_Server->Update_Signer_Keyring_Path());
  // The update check's two public probe sites are the simulated world's server as well.
  using Engine = update_client::Update_Manager_Support_Engine;
  defaults[Engine::kFirewall_Test_URL_1_Key] = fnd::Value(d->ccs_Server->CCS_Base_URL());
  defaults[Engine::kFirewall_Test_URL_2_Key] = fnd::Value(d->ccs_Server->CCS_Base_URL());
  fnd::UserDefaults::standardUserDefaults().registerDefaults(defaults);
  log("Simulated configuration server started at " + d->ccs_Server->CCS_Base_URL());
}

const sim::ccs::Simulated_CCS_Server_Process* Linux_Controller_Parts::Get_Simulated_CCS_Server() const { return d->ccs_Server.get(); }

}  // namespace application
