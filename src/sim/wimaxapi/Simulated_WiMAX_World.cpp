/*
 * Builds a simulated WiMAX network from a scenario and ties the state of its link to addresses in
 * the dynamic store. Preparing reads the scenario and may launch the RADIUS server; starting
 * installs the network on the shared chip, applies the section, sets up the network's time and
 * authenticator, then hooks two callbacks. An admission publishes the address for the modem's
 * services, and a link going down withdraws it. Both callbacks hold a raw pointer to the world, so
 * the destructor has to unhook them.
 */
#include "sim/wimaxapi/Simulated_WiMAX_World.h"

#include <cstdlib>

#include "foundation/PropertyList.h"
#include "platform/DynamicStore.h"
#include "platform/NetworkServiceStore.h"
#include "platform/Paths.h"
#include "platform/UsbMonitor.h"
#include "sim/wimaxapi/WiMAX_Scenario.h"

namespace sim::wimax {

std::unique_ptr<Simulated_WiMAX_World> Simulated_WiMAX_World::startFromEnvironment(std::vector<std::string>* problems) {
  return startFromEnvironment(prepareFromEnvironment(), problems);
}

Simulated_WiMAX_World::Prepared_Start Simulated_WiMAX_World::prepareFromEnvironment(fnd::RunLoop* loop) {
  Prepared_Start prepared;
  if (platform::UsbMonitor::defaultSource() != platform::UsbMonitor::Source::Simulated) return prepared;
  const char* path = std::getenv("AIRDECK_SCENARIO");
  if (!path || !*path) return prepared;
  fnd::Value scenario;
  if (!fnd::plist::readFile(path, scenario)) return prepared;
  if (!scenario["WiMAX"].isDictionary()) return prepared;
  // Filled in only once each test above has passed, so a null scenario tells startFromEnvironment
  // that there is no world to start. The launch below reads the section from here because the
  // local value has been moved from.
  prepared.scenario = std::move(scenario);
  prepared.radiusFolder = platform::Paths::root() + "/var/lib/airdeck/SimulatedRadius";
  prepared.radius = launchSimulatedRadiusServer(prepared.scenario["WiMAX"], prepared.radiusFolder, loop);
  return prepared;
}

std::unique_ptr<Simulated_WiMAX_World> Simulated_WiMAX_World::startFromEnvironment(
    Prepared_Start prepared, std::vector<std::string>* problems) {
  // Asked again here because prepareFromEnvironment leaves the chip untouched, and its empty
  // result alone would not tell real devices from a missing scenario.
  if (platform::UsbMonitor::defaultSource() != platform::UsbMonitor::Source::Simulated) {
    // Real devices: no stand-in runs, and a real modem never opens the simulated chip.
    SimulatedChip::instance().setPresent(false);
    return nullptr;
  }
  if (prepared.scenario.isNull()) return nullptr;
  return start(prepared.scenario, prepared.radiusFolder, problems, std::move(prepared.radius));
}

std::unique_ptr<Simulated_WiMAX_World> Simulated_WiMAX_World::start(const fnd::Value& scenario,
                                                                     const std::string& radiusFolder,
                                                                     std::vector<std::string>* problems,
                                                                     std::optional<Launched_Radius_Server> radius) {
  std::unique_ptr<Simulated_WiMAX_World> world(new Simulated_WiMAX_World());
  const fnd::Value& section = scenario["WiMAX"];
  SimulatedChip& chip = SimulatedChip::instance();
  // The network comes first: the scenario is written into it, and the time driver and the link
  // callback need it too.
  world->mNetwork = SimulatedNetwork::install(chip);
  std::vector<std::string> skipped = applyWiMAXScenario(section, *world->mNetwork);
  // The chip's reports may come up to a second late: then they share the program's once-a-second
  // wake-up instead of waking its thread on their own.
  world->mNetworkTime = std::make_unique<Network_Time_Driver>(world->mNetwork, fnd::RunLoop::current(), 0.5, 1.0);
  world->mRadius = installSimulatedRadiusWorld(chip, section, radiusFolder, std::move(radius));
  skipped.insert(skipped.end(), world->mRadius.problems.begin(), world->mRadius.problems.end());
  if (std::optional<std::string> s = section["Interface"].getString()) world->mInterface = *s;
  if (std::optional<std::string> s = section["Address"].getString()) world->mAddress = *s;
  if (std::optional<std::string> s = section["Router"].getString()) world->mRouter = *s;
  // This pointer stays good when the unique_ptr is handed to the caller: only ownership moves, the
  // object keeps its place on the heap.
  Simulated_WiMAX_World* self = world.get();
  if (world->mRadius.authenticator) world->mRadius.authenticator->setOnAdmitted([self] { self->publishAddress(); });
  world->mNetwork->setOnLinkDown([self] { self->withdrawAddress(); });
  if (problems) *problems = std::move(skipped);
  return world;
}

Simulated_WiMAX_World::~Simulated_WiMAX_World() {
  // Time stops first, so that no tick drives the network during the teardown. The callbacks are
  // cleared next because the network and the authenticator are shared and may outlive this world.
  mNetworkTime.reset();
  if (mRadius.authenticator) mRadius.authenticator->setOnAdmitted(nullptr);
  if (mNetwork) mNetwork->setOnLinkDown(nullptr);
}

// Looks the services up afresh on each call, so one added or moved to another interface since the
// last call is taken into account. If the services cannot be listed the result is empty, and
// publishing or withdrawing then changes nothing.
std::vector<std::string> Simulated_WiMAX_World::modemServiceStateKeys() const {
  std::vector<std::string> keys;
  platform::NetworkServiceStore services;
  std::vector<std::string> ids;
  if (services.copyServiceIDs(ids) != platform::NetworkServiceStore::kOk) return keys;
  for (const std::string& id : ids) {
    fnd::Value interface;
    if (services.copyEntity(id, "Interface", interface) != platform::NetworkServiceStore::kOk) continue;
    if (interface[platform::NetworkServiceStore::kDeviceName].toString() != mInterface) continue;
    keys.push_back(platform::DynamicStore::keyCreateNetworkServiceEntity("State:", id, "IPv4"));
  }
  return keys;
}

void Simulated_WiMAX_World::publishAddress() {
  auto store = platform::DynamicStore::create("Simulated WiMAX network");
  if (!store) return;
  for (const std::string& key : modemServiceStateKeys())
    store->setValue(key, fnd::Value::dictionaryOf({{"Addresses", fnd::Value::arrayOf({mAddress})}, {"Router", mRouter}}));
}

void Simulated_WiMAX_World::withdrawAddress() {
  auto store = platform::DynamicStore::create("Simulated WiMAX network");
  if (!store) return;
  // Only keys that hold a value are removed, so withdrawing a second time finds nothing to do.
  for (const std::string& key : modemServiceStateKeys())
    if (!store->copyValue(key).isNull()) store->removeValue(key);
}

}  // namespace sim::wimax
