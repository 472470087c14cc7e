#pragma once
// Feature_File_Strings_Rec: the feature-file texts the controller keeps at hand for the 3G status
// line (the no-device message, the GPRS-connected and GPRS-ready status texts, the balloon text and
// whether balloons are shown), each text with a flag telling whether the feature file had it. The
// controller fills it from the feature file at start-up and after a new feature file was installed;
// the device manager reads it when it pushes a device's status to the main window. Editions that
// read these texts when they are shown leave it empty.

#include <optional>
#include <string>

namespace app {

struct Feature_File_Strings_Rec {
  std::optional<std::string> no_Device_Message;
  bool no_Device_Message_Result = false;
  std::optional<std::string> gPRS_Connected_Status_Text;
  bool gPRS_Connected_Status_Result = false;
  std::optional<std::string> gPRS_Ready_Status_Text;
  bool gPRS_Ready_Status_Result = false;
  std::optional<std::string> gPRS_Connected_Status_Baloon_Text;
  bool gPRS_Connected_Status_Baloon_Result = false;
  bool should_Show_Balloon = false;
};

}  // namespace app
