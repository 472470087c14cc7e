/*
 * Keeps one process-wide table of maker functions keyed by class name, guarded by a mutex, and
 * runs the chosen maker after the lock is released.
 */
#include "devices/DeviceControllerFactory.h"

#include <map>
#include <mutex>

#include "devices/DeviceController.h"

namespace devices {
namespace {

struct Table {
  std::mutex mu;
  std::map<std::string, DeviceControllerFactory::Maker> makers;
};
Table& table() {
  // Allocated on first use and never deleted, so calls during static initialization or process
  // exit still find a live table.
  static Table* t = new Table;
  return *t;
}

}  // namespace

void DeviceControllerFactory::registerClass(const std::string& className, Maker maker) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  if (maker) t.makers[className] = std::move(maker);
  else t.makers.erase(className);
}

bool DeviceControllerFactory::isRegistered(const std::string& className) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mu);
  return t.makers.count(className) > 0;
}

std::shared_ptr<DeviceController> DeviceControllerFactory::make(const std::string& className, fnd::RunLoop* loop) {
  Maker maker;
  {
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mu);
    auto it = t.makers.find(className);
    if (it == t.makers.end()) return nullptr;
    // Copied out so the maker can itself call the factory: std::mutex is not recursive.
    maker = it->second;
  }
  return maker(loop);
}

}  // namespace devices
