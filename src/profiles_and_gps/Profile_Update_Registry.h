#pragma once
// What the profile store uses of the update client's registry of cached files (the update
// manager's `Get_Update_Manager_Registry`): the GPRS network file's values and the deciphered
// bytes of a cached carrier file. The update content subsystem answers these questions; the
// controller hands its registry out through Controller_Profiles_And_Gps_Services.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Bytes.h"
#include "foundation/Date.h"
#include "foundation/Strings.h"

namespace pgs {

// File kinds (`Supported_File_Enum`) the profile store reads.
constexpr std::uint16_t k_SUPPORTED_FILE_GPRS_NETWORK = 29;
constexpr std::uint16_t k_SUPPORTED_FILE_UPDATABLE_WIMAX_NETWORK = 30;

class Profile_Update_Registry {
 public:
  virtual ~Profile_Update_Registry() = default;

  // `Get_Gprs_Feature:`: a query path into the GPRS network file ("gprs ::network :>id :=1 ::apn");
  // the value text, or nullopt when the file is not loaded or the path gives nothing.
  virtual std::optional<std::string> Get_Gprs_Feature(const std::string& path) = 0;

  // `Load_Encrypted_File_From_Best_Cache:encodingUsed:disk_File_Date:`: the deciphered bytes of
  // the best cached copy of file kind `kind`, with the text encoding they are in and the file's
  // date; nullopt when there is no usable copy (the registry logs why).
  virtual std::optional<fnd::Bytes> Load_Encrypted_File_From_Best_Cache(std::uint16_t kind,
                                                                       fnd::TextEncoding* encodingUsed,
                                                                       std::optional<fnd::Date>* disk_File_Date) = 0;
};

}  // namespace pgs
