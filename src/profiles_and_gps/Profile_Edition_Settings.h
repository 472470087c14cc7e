#pragma once
// Values of the edition's build used by the profile store: the default WiMAX realm domain, the
// fixed device identity and certificate thumbprint of new WiMAX profiles (CMake cache variables of
// the same names; the defaults are this edition's values), and the password of the profile export
// file, which is the update content's resource password (the one cache variable
// AIRDECK_RESOURCE_PASSWORD), so that files written by an earlier installation stay readable.

#include <string>

namespace pgs {

// `k_DEFAULT_WIMAX_REALM`: the domain written after "@" in a new WiMAX profile's realm.
extern const char* const k_DEFAULT_WIMAX_REALM;
// 12 upper-case hexadecimal digits.
extern const char* const k_DEFAULT_WIMAX_DEVICE_IDENTITY;
// 40 lower-case hexadecimal digits.
extern const char* const k_DEFAULT_WIMAX_CERT_THUMBPRINT;
// The password of the profile export and import file.
const std::string& Profile_File_Password();

}  // namespace pgs
