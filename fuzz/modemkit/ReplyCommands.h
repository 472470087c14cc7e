// The host commands whose replies the replies target feeds: each reads or sets something on the
// card and decodes the card's reply. Shared by the target and the seed maker (which records the
// simulated card's real replies to the same commands).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "modemkit/Diag_Commands.h"
#include "modemkit/Diag_Dispatcher.h"
#include "modemkit/GPS_Session.h"
#include "modemkit/Network_Info.h"
#include "modemkit/NV_Items.h"
#include "modemkit/WMS_Codec.h"

namespace modemkitfuzz {

// Each entry packs one host command with fixed arguments into a callable that takes nothing and
// returns nothing, so a caller can run any of them the same way. An entry keeps its result buffers
// on its own stack or heap and drops both the status and the decoded values; what a run exercises
// is the sending of the request and the reading of the reply. Since the arguments are constants,
// variation between runs comes from the replies and the card state. The replies target picks an
// entry by position, so the order of the list is part of its input format.
inline const std::vector<std::function<void()>>& replyCommands() {
  // Built once, at the first call, by the lambda that is invoked on the spot; later calls return
  // the same vector, which stays valid until exit and is const to its users.
  static const std::vector<std::function<void()>> commands = [] {
    std::vector<std::function<void()>> c;
    // The record is left uninitialised because nothing reads it after the call. An entry that
    // starts to use its result has to check the status first, as the message-list entry with
    // delete[] does.
    c.push_back([] { Diag_Version_Record r; Diag_Get_Software_Version(&r); });
    c.push_back([] { uint32_t esn; Diag_Get_ESN(&esn); });
    c.push_back([] { Diag_Status_Record r; Diag_Get_Status(&r); });
    c.push_back([] { Diag_Gain_Record r; Diag_TAGraph_Read(&r); });
    c.push_back([] { Diag_Mode_Change(1, 1); });
    c.push_back([] { Diag_Pilot_Set_Record r; ReadPilotOffset(&r); });
    c.push_back([] { bool ok; Diag_SPC("000000", &ok); });
    // No length goes with the array in this call, so its 16 elements have to match what the callee
    // fills. The same holds for the other fixed arrays below that are passed without a sizeof.
    c.push_back([] { uint32_t fer[16]; Diag_FER_Read(fer); });
    c.push_back([] { uint8_t s[35]; Diag_Get_Status_Snapshot(s); });
    // The sizes are taken with sizeof while t1 and t2 are still arrays in this scope, giving 32
    // each; moved into a helper that takes char pointers, the same expression would give the size
    // of a pointer.
    c.push_back([] {
      uint32_t a, b;
      char t1[32], t2[32];
      Diag_Ext_Build_ID(&a, &b, t1, sizeof t1, t2, sizeof t2);
    });
    // The masks are zeroed because they are input to the command: leftover stack bytes there could
    // make the same fuzz input behave differently from run to run. The output array needs no such
    // start value.
    c.push_back([] { uint8_t masks[64] = {}, out[64]; Config_Extended_Messages(0, 10, masks, out); });
    c.push_back([] { Diag_NV_Backup_Record r; Diag_NV_Backup(&r); });
    c.push_back([] { Diag_Snapshot_Record r; Diag_Get_New_Snapshot(&r); });
    c.push_back([] { Diag_ERI_Record r; uint16_t e; Diag_Get_ERI(&r, &e); });
    c.push_back([] { Diag_Time_Record r; Diag_Get_Local_CDMA_Network_Time(&r); });
    // The code is four characters without a terminating zero, so its length has to be passed and
    // must not be found by a string function.
    c.push_back([] { bool ok; const uint8_t code[4] = {'1', '2', '3', '4'}; lock_code_verify(code, 4, &ok); });
    c.push_back([] { Diag_Device_Info_Record r; Diag_Read_Device_Info(&r); });
    c.push_back([] { uint16_t v; Diag_Read_PRL_Version(&v); });
    c.push_back([] { uint8_t out[256]; Diag_IOTA_CMD(1, out); });
    c.push_back([] { Diag_Factory_Restore_Record r; Diag_Factory_Restore(&r); });
    c.push_back([] { uint32_t t; Diag_Read_Temperature(0, &t); });
    c.push_back([] { Diag_RSSI_Record r; Diag_Get_RSSI(&r); });
    c.push_back([] { bool on; Diag_Is_LED_On(&on); });
    c.push_back([] { uint8_t a, b; diag_multiport_event_filter_get(0, &a, &b); });
    c.push_back([] { uint8_t out[8]; diag_oma_cmd(1, out); });
    c.push_back([] { uint8_t out[8]; Diag_Check_Password(0, out); });
    c.push_back([] { Diag_CM_State_Record r; Diag_Subsys_Get_CM_State_Info(&r); });
    c.push_back([] { Diag_HDR_State_Record r; Diag_Subsys_Get_HDR_State_Info(&r); });
    c.push_back([] { uint8_t out[8]; ReadLastMIPError(out); });
    c.push_back([] { Network_Info info; GetNetworkInfo(&info); });
    c.push_back([] { int out; Get_Bars(1, &out); });
    // The block carries the item number into the call, so it is zeroed first and then given its
    // item; the other fields thus go in with known values.
    c.push_back([] { NV_Block b{}; b.item = 10; Diag_NV_Read(&b); });
    c.push_back([] { uint16_t m; nam_pref_mode_get(0, &m); });
    c.push_back([] { uint16_t a, b; nam_pcdmach_read(0, &a, &b); });
    c.push_back([] { char buf[32]; nam_min1_min2_read(0, buf, sizeof buf); });
    c.push_back([] { uint8_t v; nam_accolc_read(0, &v); });
    c.push_back([] { uint8_t v; IsDeviceLocked(&v); });
    c.push_back([] { char buf[16]; lock_code_get(buf, sizeof buf); });
    c.push_back([] { char buf[16]; nam_mcc_read(0, buf, sizeof buf); });
    c.push_back([] { char buf[16]; nam_11_12_read(0, buf, sizeof buf); });
    c.push_back([] { char buf[32]; nam_directory_number_read(0, buf, sizeof buf); });
    c.push_back([] { char buf[32]; warranty_code_read(buf, sizeof buf); });
    c.push_back([] { uint16_t s[20], n[20]; nam_home_sid_nid_read(0, s, n); });
    c.push_back([] { char buf[128]; pkt_orig_string_read(buf, sizeof buf); });
    c.push_back([] { uint32_t a; primary_dns_get(&a); });
    c.push_back([] { Mip_Gen_User_Profile p; mip_gen_user_prof_read(0, &p); });
    c.push_back([] { uint8_t out[43]; get_hdramp_address_data(out); });
    c.push_back([] { char buf[64]; hdr_an_auth_user_id_get(buf, sizeof buf); });
    c.push_back([] { char buf[64]; ReadFID(buf, sizeof buf); });
    c.push_back([] { uint8_t out[15]; diag_modem_identity_get(out); });
    c.push_back([] { char buf[64]; pri_part_num_get(buf, sizeof buf); });
    c.push_back([] { OMA_Config o; diag_oma_config_get(&o); });
    c.push_back([] { bool a; IsDeviceActivated(0, &a); });
    c.push_back([] { uint32_t out; DiagConfigureGPS(1, 2, &out); });
    c.push_back([] { uint32_t out; DiagGPSEndCmd(&out); });
    c.push_back([] { GPS_Position_Record r; DiagGPSGetLastKnownPosition(&r); });
    c.push_back([] { uint8_t buf[256]; uint32_t n; Diag_Get_Event_Mask(buf, sizeof buf, &n); });
    c.push_back([] { Diag_Set_Log_Mask(0x1160, true); });
    c.push_back([] { Diag_Event_Report(true); });
    // Passes null where the next entry passes the address of a transaction byte, so the pair
    // covers the call with and without that argument.
    c.push_back([] { uint32_t n; WMS_Msg_Entry* list = nullptr; WMSDiag_GetMsgList(nullptr, &n, &list); });
    // On success the list belongs to the caller and is released with delete[], being an array. It
    // starts as null, so a success that leaves it untouched is harmless too, and after a failure
    // it is not touched.
    c.push_back([] {
      uint8_t txn = 0;
      uint32_t n = 0;
      WMS_Msg_Entry* list = nullptr;
      if (WMSDiag_GetMsgList(&txn, &n, &list) == kMKSuccess) delete[] list;
    });
    // The capacity handed over is read from the vector itself, so changing the 512 keeps buffer
    // and limit in step. The vector frees the area when the entry returns, whatever the status.
    c.push_back([] {
      uint8_t txn = 0;
      std::vector<uint8_t> area(512);
      uint32_t got = 0;
      WMSDiag_ReadMsg(&txn, 1, area.data(), static_cast<uint32_t>(area.size()), &got);
    });
    // There are 62 entries, and the replies target takes its first byte modulo that number: byte
    // 70 gives index 8, the status snapshot. With a 63rd entry the same byte would give index 7,
    // the FER read, so even appending changes what stored inputs reach.
    return c;
  }();
  return commands;
}

}  // namespace modemkitfuzz
