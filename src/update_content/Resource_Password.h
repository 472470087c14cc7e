#pragma once
// The resource password: the build setting (CMake cache variable AIRDECK_RESOURCE_PASSWORD) with
// which the content files of the bundle are enciphered at build time, the content loader deciphers
// them and the installer enciphers delivered copies. Resources shipped enciphered with it must stay
// readable, so it changes only together with every enciphered resource.

#include <string>

namespace update_content {

const std::string& Get_Resource_Password();

}  // namespace update_content
