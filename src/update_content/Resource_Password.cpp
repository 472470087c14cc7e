/*
 * Builds the password string once, on the first call, and returns that same string afterwards.
 */
#include "update_content/Resource_Password.h"

#ifndef AIRDECK_RESOURCE_PASSWORD
#error "AIRDECK_RESOURCE_PASSWORD must be set by the build"
#endif

namespace update_content {

const std::string& Get_Resource_Password() {
  static const std::string password = AIRDECK_RESOURCE_PASSWORD;
  return password;
}

}  // namespace update_content
