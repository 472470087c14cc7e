// The DIAG command set: one request per operation, its reply read by the parsers of
// Diag_Replies.h, and the composite operations built from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modemkit/Diag_Loader.h"
#include "modemkit/Diag_Replies.h"

// Plain commands.
Modemkit_Status Diag_Get_Software_Version(Diag_Version_Record* out);
// The value comes back through the pointer and the return value carries the status, so test the
// status before using what the pointer holds.
Modemkit_Status Diag_Get_ESN(uint32_t* esn);
Modemkit_Status Diag_Get_Status(Diag_Status_Record* out);
Modemkit_Status Diag_TAGraph_Read(Diag_Gain_Record* out);
// The timeout is in seconds, and reply waits in Diag_Loader.cpp multiply seconds by a settable
// time unit: with a unit of 10 ms, 5 seconds last 50 ms.
Modemkit_Status Diag_Mode_Change(uint16_t mode, uint32_t timeout_s);
Modemkit_Status Mode_Change_Radio_Offline_Digital();
Modemkit_Status Mode_Change_Radio_Reset();
Modemkit_Status Mode_Change_Radio_Offline_FTM();
Modemkit_Status Diag_Start_Origination_Call(const char* digits, uint32_t count, uint16_t service_option);
Modemkit_Status End_Call();
Modemkit_Status ReadPilotOffset(Diag_Pilot_Set_Record* out);
// The verdict on the code comes back through accepted, separately from the returned status, so a
// caller has to look at both.
Modemkit_Status Diag_SPC(const char* code, bool* accepted);
Modemkit_Status Diag_Serial_Chg();
// bit_count counts bits while data_len counts bytes. Being 16 bits wide, it can describe at most
// 65535 bits, that is 8191 whole bytes and 7 bits.
Modemkit_Status Diag_PRL_Write(uint8_t sequence, uint8_t more, uint8_t nam, uint16_t bit_count,
                               const uint8_t* data, size_t data_len);
// The 16 is not enforced, since an array parameter is a plain pointer: the caller must supply room
// for 16 four-byte values, 64 bytes.
Modemkit_Status Diag_FER_Read(uint32_t out[16]);
Modemkit_Status Diag_Get_Status_Snapshot(uint8_t out[35]);
Modemkit_Status Diag_Ext_Build_ID(uint32_t* value1, uint32_t* value2, char* text1, size_t size1,
                                  char* text2, size_t size2);
// Neither masks nor out comes with a length, so the caller has to size both for the id range.
Modemkit_Status Config_Extended_Messages(uint16_t first_id, uint16_t last_id, const uint8_t* masks,
                                         uint8_t* out);

// Subsystem commands of the card maker's subsystem.
Modemkit_Status Diag_NV_Backup(Diag_NV_Backup_Record* out);
Modemkit_Status Diag_NV_Restore(Diag_NV_Backup_Record* out);
Modemkit_Status Diag_Get_New_Snapshot(Diag_Snapshot_Record* out);
Modemkit_Status Diag_Get_ERI(Diag_ERI_Record* out, uint16_t* error);
Modemkit_Status Diag_Get_Local_CDMA_Network_Time(Diag_Time_Record* out);
Modemkit_Status lock_flag_set(uint8_t operation, const uint8_t* code, size_t code_len, uint8_t* out);
Modemkit_Status lock_code_verify(const uint8_t* code, size_t code_len, bool* correct);
Modemkit_Status Diag_Read_Device_Info(Diag_Device_Info_Record* out);
Modemkit_Status Diag_Read_PRL_Version(uint16_t* version);
Modemkit_Status Diag_IOTA_CMD(uint32_t operation, uint8_t out[256]);
Modemkit_Status Diag_Factory_Restore(Diag_Factory_Restore_Record* out);
Modemkit_Status Diag_Set_Mip_Temp_AAA_SS(const uint8_t* secret, uint32_t length, uint8_t* out);
Modemkit_Status Diag_Set_Mip_Temp_NAI(const uint8_t* nai, uint32_t length, uint8_t* out);
Modemkit_Status Diag_Read_Temperature(uint8_t sensor, uint32_t* out);
Modemkit_Status Diag_Get_RSSI(Diag_RSSI_Record* out);
Modemkit_Status Diag_Is_LED_On(bool* on);
Modemkit_Status Diag_LED_On_Off_Ctl(bool on);
// The setter below takes both flags together, so changing one means reading the pair here first
// and passing the other back unchanged.
Modemkit_Status diag_multiport_event_filter_get(uint8_t port, uint8_t* flag1, uint8_t* flag2);
Modemkit_Status diag_multiport_event_filter_set(uint8_t port, uint8_t flag1, uint8_t flag2);
Modemkit_Status diag_oma_cmd(uint32_t operation, uint8_t out[8]);
Modemkit_Status Diag_Check_Password(uint8_t profile, uint8_t* out);
// Two pointer and length pairs of the same types stand side by side, so swapping the secrets still
// compiles; keep the order at call sites.
Modemkit_Status Diag_Program_Mip_Password(uint8_t profile, const uint8_t* aaa_secret, uint32_t aaa_len,
                                          const uint8_t* ha_secret, uint32_t ha_len, uint8_t* out);

// Other subsystems.
Modemkit_Status Diag_Subsys_Get_CM_State_Info(Diag_CM_State_Record* out);
Modemkit_Status Diag_Subsys_Get_HDR_State_Info(Diag_HDR_State_Record* out);
Modemkit_Status Diag_ERI_Clear();
Modemkit_Status Diag_ERI_Write(const uint8_t* data, uint32_t length);

// Composite operations.
Modemkit_Status ReadLastMIPError(uint8_t* out);
// The length is a 32-bit count, whereas one Diag_PRL_Write request describes at most 65535 bits,
// so a longer list cannot fit in a single request.
Modemkit_Status Prl_Write(uint8_t nam, const uint8_t* prl, uint32_t length);

// One request cycle of a subsystem command: the reply must echo 0x4B, subsystem and command.
Modemkit_Status Diag_Subsys_Request(const uint8_t* payload, uint32_t len, uint32_t timeout_s,
                                    std::vector<uint8_t>& reply);
