// Update_Manager: the two internet reachability probes (at launch and the reconfirmation).
#include <mutex>
#include <system_error>
#include <thread>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/UserDefaults.h"
#include "platform/Reachability.h"
#include "update_client/Update_Manager.h"

namespace update_client {

struct Update_Manager::Reachability_Probes {
  std::mutex lock;
  fnd::RunLoop* loop = nullptr;  // where results go; cleared when the manager ends (under `lock`)
  Host_Reachable_Slot slots[2];  // the loop's thread only
};

namespace {

bool Reachable(const Update_Manager::Host_Reachable_Slot& slot) {
  return slot.host_Reachable && (slot.flags & platform::kReachability_Reachable) != 0 &&
         (slot.flags & platform::kReachability_Connection_Required) == 0;
}

}  // namespace

Update_Manager::Reachability_Probes_Holder::~Reachability_Probes_Holder() {
  if (!probes) return;
  std::lock_guard<std::mutex> guard(probes->lock);
  probes->loop = nullptr;
}

Update_Manager::Reachability_Probes& Update_Manager::Get_Reachability_Probes() const {
  if (!host_Reachable.probes) {
    host_Reachable.probes = std::make_shared<Reachability_Probes>();
    host_Reachable.probes->loop = loop_ ? loop_ : &fnd::RunLoop::current();
  }
  return *host_Reachable.probes;
}

std::string Update_Manager::Reachability_Test_Host() const {
  std::string host = fnd::UserDefaults::standardUserDefaults()
                         .objectForKey(kReachability_Test_Host_Key)
                         .toString(kReachability_Test_Host_Default);
  return host.empty() ? std::string(kReachability_Test_Host_Default) : host;
}

void Update_Manager::Start_Internet_Reachable_If_Needed(bool check) {
  Reachability_Probes& probes = Get_Reachability_Probes();
  Host_Reachable_Slot& slot = probes.slots[check ? 1 : 0];
  if (slot.pending) return;
  if (slot.initialized) {
    if (!check) return;
    slot = Host_Reachable_Slot{};
  }
  slot.pending = true;
  const std::string host = Reachability_Test_Host();
  std::shared_ptr<Reachability_Probes> shared = host_Reachable.probes;
  // `Check_Internet_Reachable:check:`: one blocking query, then the result goes to the loop.
  auto body = [shared, host, check] {
    std::uint32_t flags = 0;
    const bool queried = platform::checkReachabilityByName(host, &flags);
    std::weak_ptr<Reachability_Probes> weak = shared;
    std::lock_guard<std::mutex> guard(shared->lock);
    if (!shared->loop) return;
    shared->loop->post([weak, check, queried, flags] {
      std::shared_ptr<Reachability_Probes> probes = weak.lock();
      if (!probes) return;
      {
        std::lock_guard<std::mutex> guard(probes->lock);
        if (!probes->loop) return;  // the manager has ended
      }
      Host_Reachable_Slot& slot = probes->slots[check ? 1 : 0];
      slot.flags = flags;
      slot.host_Reachable = queried;
      slot.initialized = true;
      slot.pending = false;
      Inform_Gui_Possible_Connectivity_Change_Result(Reachable(slot));
    });
  };
  // A plain detached thread: it needs no run loop of its own, and it touches nothing but the
  // shared slots and the system's resolver and sockets, so it may still run while the program ends.
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    // No thread: the probe fails like a failed query.
    slot.pending = false;
    slot.initialized = true;
    slot.host_Reachable = false;
    slot.flags = 0;
    Inform_Gui_Possible_Connectivity_Change_Result(false);
  }
}

bool Update_Manager::Was_Internet_Reachable(bool* unknown, bool check) const {
  const Host_Reachable_Slot& slot = Get_Reachability_Probes().slots[check ? 1 : 0];
  if (!slot.initialized) {
    if (unknown) *unknown = !check;
    return false;
  }
  if (unknown) *unknown = false;
  return Reachable(slot);
}

Update_Manager::Host_Reachable_Slot Update_Manager::Get_Host_Reachable_Slot(bool check) const {
  return Get_Reachability_Probes().slots[check ? 1 : 0];
}

void Update_Manager::Inform_Gui_Possible_Connectivity_Change_Result(bool result) {
  auto* update = app::Controller_Role<app::Controller_Update_Services>();
  if (!update) return;
  auto* main = app::Controller_Role<app::Controller_Main_Window_Services>();
  if (main && !main->Get_Primary_Application_Almost_Initialiazed()) return;
  update->Inform_Gui_Possible_Connectivity_Change_Result(result);
}

}  // namespace update_client
