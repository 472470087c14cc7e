/*
 * Binds build-time macros to the profile store's constants; the password becomes one std::string,
 * built on the first call and then shared by reference.
 */
#include "profiles_and_gps/Profile_Edition_Settings.h"

namespace pgs {

const char* const k_DEFAULT_WIMAX_REALM = AIRDECK_DEFAULT_WIMAX_REALM;
const char* const k_DEFAULT_WIMAX_DEVICE_IDENTITY = AIRDECK_DEFAULT_WIMAX_DEVICE_IDENTITY;
const char* const k_DEFAULT_WIMAX_CERT_THUMBPRINT = AIRDECK_DEFAULT_WIMAX_CERT_THUMBPRINT;
const std::string& Profile_File_Password() {
  static const std::string password = AIRDECK_RESOURCE_PASSWORD;
  return password;
}

}  // namespace pgs
