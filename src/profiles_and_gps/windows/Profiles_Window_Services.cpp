/*
 * Holds the installed services in one function-local static.
 */
#include "profiles_and_gps/windows/Profiles_Window_Services.h"

namespace pgs {

namespace {
// Created on first use, so Install does not depend on static initialisation order.
std::shared_ptr<Profiles_Window_Services>& installed() {
  static std::shared_ptr<Profiles_Window_Services> services;
  return services;
}
}  // namespace

Profiles_Window_Services* Profiles_Window_Services::shared() { return installed().get(); }

void Profiles_Window_Services::Install(std::shared_ptr<Profiles_Window_Services> services) {
  installed() = std::move(services);
}

}  // namespace pgs
