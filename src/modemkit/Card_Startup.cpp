/*
 * Opens the port, asks the card for its version and device info, and turns the answers into the
 * identity and capability record that the command builders consult. The order matters: the version
 * reply fixes the subsystem number that the device info request needs, and the capabilities decide
 * which log masks are switched on. The exported calls check the caller's record and the
 * loader_initialized flag before they enter the loader.
 */
#include "modemkit/Card_Startup.h"

#include <strings.h>

#include <cstring>

#include "foundation/ByteOrder.h"
#include "modemkit/Diag_Commands.h"
#include "modemkit/Diag_Dispatcher.h"
#include "modemkit/GPS_Session.h"

Modemkit_Status StartupLoader(const char* path) {
  if (Card().loader_initialized.load()) return kMKAlreadyStarted;
  if (path == nullptr || path[0] == '\0') return kMKBadArgument;
  Card().gps.satellite_count.store(0);
  Card().gps.got_valid_fix.store(false);
  Modemkit_Status opened = Diag_Open_Port(path, Process_Diag_Response);
  if (opened != kMKSuccess) return opened;

  Diag_Version_Record version{};
  // Without a version reply there is no model to work with, so the port is closed again and the
  // caller gets busy, whatever the request's own status was.
  if (Diag_Get_Software_Version(&version) != kMKSuccess) {
    ShutdownLoader(false);
    Card().loader_initialized.store(false);
    return kMKBusy;
  }
  Identify_Model(Card().identity, version.bytes[48], fnd::getLE16(&version.bytes[49]));

  Diag_Device_Info_Record info{};
  // A failed read does not stop start-up; the name, carrier and model_index then keep the values
  // they had.
  if (Diag_Read_Device_Info(&info) == kMKSuccess) {
    std::memset(Card().identity.model_name, 0, sizeof Card().identity.model_name);
    std::memcpy(Card().identity.model_name, info.bytes, strnlen(reinterpret_cast<const char*>(info.bytes), 31));
    char name[77] = {};
    std::memcpy(name, info.bytes + 24, 76);  // record bytes 24..99, always terminated here
    // V is tested first, so a name holding both capitals counts as carrier 1. The search is
    // case-sensitive, unlike the model-name comparison below.
    if (std::strchr(name, 'V'))
      Card().identity.carrier = 1;
    else if (std::strchr(name, 'S'))
      Card().identity.carrier = 2;
    else
      Card().identity.carrier = 0;
    Card().identity.model_index = 0;
    for (int i = 1; i < kModelNameCount; ++i) {
      if (::strcasecmp(name, szDevModelStr[i]) == 0) {
        Card().identity.model_index = static_cast<uint32_t>(i);
        break;
      }
    }
  }

  // Must follow the device info, because mass_storage, mip_temp_settings, activation_dates and
  // eri_write_in_one_request depend on the carrier or model_index.
  Card().fill_capabilities();

  Diag_Event_Report(true);
  Diag_Set_Log_Mask(0x1154, true);
  if (Card().capabilities().qsc_chipset) {
    Diag_Set_Log_Mask(0x137C, true);
    Diag_Set_Log_Mask(0x1385, true);
  }
  Card().loader_initialized.store(true);
  return kMKSuccess;
}

Modemkit_Status ShutdownLoader(bool send_serial_change) {
  EndGPSDataReporting();  // the GPS reader ends with the loader
  // Requests need the reader for their replies; when the reader itself shuts down, the port is
  // gone and nothing is asked of the card.
  if (!Diag_On_Reader_Thread() && Diag_Port_Is_Open()) {
    Diag_Event_Report(false);
    Diag_Set_Log_Mask(0xFFFF, false);
    if (send_serial_change) Diag_Serial_Chg();
  }
  Diag_Close_Port();
  return kMKSuccess;
}

// ---- exported interface ----

extern "C" {

MODEMKIT_API int Startup(Modemkit_Startup_Record* record) {
  if (record == nullptr || record->portType > 12 || record->devicePath[0] == '\0') return 209;
  // A record with version 0 only gets the version filled in; the port stays closed until the
  // caller calls again.
  if (record->version == 0) {
    record->version = 1;
    return 215;
  }
  if (Card().loader_initialized.load()) return 202;
  // The extra byte stays zero, so a devicePath that fills all 256 bytes still ends in a
  // terminator.
  char path[257] = {};
  std::memcpy(path, record->devicePath, 256);
  Modemkit_Status st = StartupLoader(path);
  record->version = 1;
  if (st == kMKSuccess) {
    std::memset(Card().device_path, 0, sizeof Card().device_path);
    std::memcpy(Card().device_path, path, strnlen(path, sizeof Card().device_path - 1));
  }
  return Startup_Result_For_Status(st);
}

MODEMKIT_API int Shutdown(void) {
  if (!Card().loader_initialized.load()) return 201;
  return ShutdownLoader(true) == kMKSuccess ? 1 : 204;
}

}  // extern "C"
