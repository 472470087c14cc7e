// NV item access: read and write of the card's numbered non-volatile items, and one small
// wrapper per item that knows its number and layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modemkit/Diag_Loader.h"
#include "modemkit/Diag_Replies.h"

#pragma pack(push, 1)
// Item 465, also the caller's record (97 bytes).
struct Mip_Gen_User_Profile {
  // One-byte packing puts the fields back to back, so their order and widths fix the layout: nai
  // starts at byte 2, mn_ha_spi at 75, mn_aaa_spi at 80 and home_address at 85. The 32-bit fields
  // can therefore lie off a four-byte boundary; copy their values out instead of keeping a
  // uint32_t pointer to them.
  uint8_t index;
  // This byte can hold up to 255 while nai has room for 72, so check it against 72 before using it
  // as a copy length.
  uint8_t nai_length;
  uint8_t nai[72];
  uint8_t mn_ha_spi_set;
  uint32_t mn_ha_spi;
  uint8_t mn_aaa_spi_set;
  uint32_t mn_aaa_spi;
  uint8_t reverse_tunneling;
  uint32_t home_address;
  uint32_t primary_ha_address;
  uint32_t secondary_ha_address;
};

// Item 466, also the caller's record (35 bytes).
struct Mip_SS_User_Profile {
  // The profile number leads the record, as in Mip_Gen_User_Profile. The rest follows without
  // gaps: mn_ha at bytes 2 to 17, mn_aaa_length at 18, mn_aaa at 19 to 34.
  uint8_t index;
  // The arrays keep their full 16 bytes whatever the length bytes say, so the record is 35 bytes
  // even for a short key.
  uint8_t mn_ha_length;
  uint8_t mn_ha[16];
  uint8_t mn_aaa_length;
  uint8_t mn_aaa[16];
};

// Item 10033.
struct OMA_Config {
  // Four single bytes put value4 at byte 4 and make the record 6 bytes long. Inserting or widening
  // a field moves everything after it.
  uint8_t dm_enabled;
  uint8_t prl_update_enabled;
  uint8_t flag2;
  uint8_t value3;
  uint16_t value4;
};
#pragma pack(pop)
// These checks stop the build when a field or packing change alters a size. Both profile records
// fit within the 132 bytes of a block.
static_assert(sizeof(NV_Block) == 132);
static_assert(sizeof(Mip_Gen_User_Profile) == 97);
static_assert(sizeof(Mip_SS_User_Profile) == 35);

// The block is the only parameter, so the choice of item and its data both have to travel in it.
// Set it up before the call.
Modemkit_Status Diag_NV_Read(NV_Block* block);
// The pointer is not const, so do not count on the block being unchanged after the call.
Modemkit_Status Diag_NV_Write(NV_Block* block);

// nv_status, where given, receives the card's NV status.
Modemkit_Status nam_pref_mode_get(uint8_t nam, uint16_t* mode, uint16_t* nv_status = nullptr);
Modemkit_Status nam_pref_mode_set(uint8_t nam, uint16_t mode, uint16_t* nv_status = nullptr);
// GetNetworkInfo calls this with nam 0 and keeps a and b, in that order, as primary_channels[0]
// and [1], but only when the result is kMKSuccess.
Modemkit_Status nam_pcdmach_read(uint8_t nam, uint16_t* a, uint16_t* b, uint16_t* nv_status = nullptr);
// Same shape as nam_pcdmach_read; GetNetworkInfo puts this pair into secondary_channels.
Modemkit_Status nam_scdmach_read(uint8_t nam, uint16_t* a, uint16_t* b, uint16_t* nv_status = nullptr);
// No length goes with akey, so the text has to mark its own end: pass a null-terminated string.
Modemkit_Status A_Key_Write(uint8_t nam, const char* akey, uint16_t* nv_status = nullptr);
// Unlike its neighbours, this pair offers no nv_status, so a caller has only the returned status
// to go by.
Modemkit_Status nam_min1_min2_read(uint8_t nam, char* buffer, size_t size);
// text is a plain char pointer, so a string literal will not do: pass a writable array, and a copy
// if the original text is still needed.
Modemkit_Status nam_min1_min2_write(uint8_t nam, char* text);
Modemkit_Status nam_hsid_flag_get(uint8_t nam, uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status nam_fsid_flag_get(uint8_t nam, uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status nam_fnid_flag_get(uint8_t nam, uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status nam_accolc_read(uint8_t nam, uint8_t* accolc, uint16_t* nv_status = nullptr);
Modemkit_Status nam_accolc_write(uint8_t nam, uint8_t accolc, uint16_t* nv_status = nullptr);
Modemkit_Status IsDeviceLocked(uint8_t* locked, uint16_t* nv_status = nullptr);
Modemkit_Status lock_code_get(char* buffer, size_t size, uint16_t* nv_status = nullptr);
// The 4 in the parameter is not enforced, since an array parameter is really a pointer. The caller
// must supply four readable bytes.
Modemkit_Status change_lock_code(const uint8_t code[4], uint8_t* changed);
Modemkit_Status auto_lock_flag_get(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status auto_lock_flag_set(uint8_t flag, uint16_t* nv_status = nullptr);
Modemkit_Status Enable_Extended_Messages(uint8_t on, uint16_t* nv_status = nullptr);
Modemkit_Status nam_mcc_read(uint8_t nam, char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status nam_11_12_read(uint8_t nam, char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status nam_directory_number_read(uint8_t nam, char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status nam_directory_number_write(uint8_t nam, const char* digits, uint16_t* nv_status = nullptr);
Modemkit_Status warranty_code_read(char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status nam_system_pref_get(uint8_t nam, uint16_t* pref, uint16_t* nv_status = nullptr);
// Each array needs room for 20 values, 40 bytes, and the compiler does not check it. Entries at
// the same position in sids and nids belong together.
Modemkit_Status nam_home_sid_nid_read(uint8_t nam, uint16_t sids[20], uint16_t nids[20], uint16_t* nv_status = nullptr);
// No count is passed, so give both arrays the same 20 entries that the read uses.
Modemkit_Status nam_home_sid_nid_write(uint8_t nam, const uint16_t* sids, const uint16_t* nids,
                                       uint16_t* nv_status = nullptr);
Modemkit_Status nam_lock_flag_get(uint8_t nam, uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status nam_lock_flag_set(uint8_t nam, uint8_t flag, uint16_t* nv_status = nullptr);
Modemkit_Status get_mdr_mode(uint8_t* mode, uint16_t* nv_status = nullptr);
Modemkit_Status pkt_orig_string_read(char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status primary_dns_get(uint32_t* address, uint16_t* nv_status = nullptr);
Modemkit_Status secondary_dns_get(uint32_t* address, uint16_t* nv_status = nullptr);
Modemkit_Status get_scrm_enabling_flag(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status nam_roam_pref_get(uint8_t nam, uint16_t* pref, uint16_t* nv_status = nullptr);
Modemkit_Status nam_roam_pref_set(uint8_t nam, uint16_t pref, uint16_t* nv_status = nullptr);
Modemkit_Status mip_qcmip_read(uint8_t* pref, uint16_t* nv_status = nullptr);
Modemkit_Status GetMIPPref(uint8_t* pref, uint16_t* nv_status = nullptr);
Modemkit_Status SetMIPPref(uint8_t pref, uint16_t* nv_status = nullptr);
Modemkit_Status mip_retries_read(uint8_t* value, uint16_t* nv_status = nullptr);
Modemkit_Status mip_retries_write(uint8_t value, uint16_t* nv_status = nullptr);
Modemkit_Status mip_retry_int_read(uint8_t* value, uint16_t* nv_status = nullptr);
Modemkit_Status mip_retry_int_write(uint8_t value, uint16_t* nv_status = nullptr);
Modemkit_Status mip_pre_re_rrq_time_read(uint8_t* value, uint16_t* nv_status = nullptr);
Modemkit_Status mip_pre_re_rrq_time_write(uint8_t value, uint16_t* nv_status = nullptr);
Modemkit_Status mip_active_prof_read(uint8_t* profile, uint16_t* nv_status = nullptr);
Modemkit_Status mip_active_prof_write(uint8_t profile, uint16_t* nv_status = nullptr);
// The profile number is a separate argument here because out is only filled by the call.
Modemkit_Status mip_gen_user_prof_read(uint8_t profile, Mip_Gen_User_Profile* out, uint16_t* nv_status = nullptr);
// There is no profile argument: the record's own index field is the only place to say which
// profile is meant. The whole record is passed, so to change one field, read the profile, alter it
// and write it back.
Modemkit_Status mip_gen_user_prof_write(const Mip_Gen_User_Profile* profile, uint16_t* nv_status = nullptr);
// As with mip_gen_user_prof_write, the profile is named by the index field inside the record.
Modemkit_Status mip_ss_user_prof_write(const Mip_SS_User_Profile* profile, uint16_t* nv_status = nullptr);
// out must have room for 43 bytes; the bound in the declaration is not checked by the compiler.
Modemkit_Status get_hdramp_address_data(uint8_t out[43], uint16_t* nv_status = nullptr);
Modemkit_Status mip_qc_drs_opt_read(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status mip_qc_drs_opt_write(uint8_t flag, uint16_t* nv_status = nullptr);
Modemkit_Status mip_bis_mn_ha_auth_read(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status mip_bis_mn_ha_auth_write(uint8_t flag, uint16_t* nv_status = nullptr);
Modemkit_Status hybrid_pref_set(uint8_t pref, uint16_t* nv_status = nullptr);
Modemkit_Status mip_rrq_if_tfrk_read(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status mip_rrq_if_tfrk_write(uint8_t flag, uint16_t* nv_status = nullptr);
Modemkit_Status mip_enable_prof_read(uint8_t profile, uint8_t* enabled, uint16_t* nv_status = nullptr);
Modemkit_Status mip_enable_prof_write(uint8_t profile, uint8_t enabled, uint16_t* nv_status = nullptr);
Modemkit_Status total_tx_data_count_get(uint32_t* count, uint16_t* nv_status = nullptr);
Modemkit_Status total_rx_data_count_get(uint32_t* count, uint16_t* nv_status = nullptr);
Modemkit_Status activation_date_read(uint32_t* date, uint16_t* nv_status = nullptr);
Modemkit_Status refurbish_date_read(uint32_t* date, uint16_t* nv_status = nullptr);
Modemkit_Status refurbish_status_read(uint8_t* status, uint16_t* nv_status = nullptr);
Modemkit_Status hdr_an_auth_password_get(char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status hdr_an_auth_password_set(const char* text, uint16_t* nv_status = nullptr);
Modemkit_Status hdr_an_auth_user_id_get(char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status hdr_an_auth_user_id_set(const char* text, uint16_t* nv_status = nullptr);
Modemkit_Status ReadFID(char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status is_gps_smartmode_enabled(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status enable_gps_smartmode(uint8_t on, uint16_t* nv_status = nullptr);
Modemkit_Status diag_activation_ctl_get(uint8_t* control, uint16_t* nv_status = nullptr);
Modemkit_Status is_brisklane_enabled(uint8_t* flag, uint16_t* nv_status = nullptr);
// Besides the two statuses this setter has a separate result, changed, which stands before
// nv_status and has no default, so it must be passed.
Modemkit_Status enable_brisklane(uint8_t on, uint8_t* changed, uint16_t* nv_status = nullptr);
Modemkit_Status is_gps_autostart_enabled(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status enable_gps_autostart(uint8_t on, uint16_t* nv_status = nullptr);
Modemkit_Status ppp_an_auth_status_get(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status pri_checksum_get(uint16_t* checksum, uint16_t* nv_status = nullptr);
Modemkit_Status pri_version_num_get(uint8_t* version, uint16_t* nv_status = nullptr);
// The result is 15 bytes with no length or terminator promised, so handle it as raw bytes and not
// as a string.
Modemkit_Status diag_modem_identity_get(uint8_t out[15], uint16_t* nv_status = nullptr);
Modemkit_Status diag_modem_identity_set(const uint8_t identity[15], uint16_t* nv_status = nullptr);
Modemkit_Status is_dm_interface_enabled(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status enable_dm_interface(uint8_t on, uint16_t* nv_status = nullptr);
Modemkit_Status is_gps_interface_enabled(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status enable_gps_interface(uint8_t on, uint16_t* nv_status = nullptr);
Modemkit_Status get_external_memory_card_slot_status(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status enable_external_memory_card_slot(uint8_t on, uint16_t* nv_status = nullptr);
Modemkit_Status pri_part_num_get(char* buffer, size_t size, uint16_t* nv_status = nullptr);
Modemkit_Status diag_autoinstall_enable_get(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status diag_autoinstall_enable_set(uint8_t flag, uint16_t* nv_status = nullptr);
Modemkit_Status diag_mass_storage_enable_flag_get(uint8_t* flag, uint16_t* nv_status = nullptr);
Modemkit_Status diag_mass_storage_enable_flag_set(uint8_t flag, uint16_t* nv_status = nullptr);
Modemkit_Status diag_autoinstall_disable_timeout_get(uint8_t* value, uint16_t* nv_status = nullptr);
Modemkit_Status diag_autoinstall_disable_timeout_set(uint8_t value, uint16_t* nv_status = nullptr);
Modemkit_Status diag_oma_config_get(OMA_Config* out, uint16_t* nv_status = nullptr);
// The setter takes the complete record. To alter one field, start from the record given by
// diag_oma_config_get, so that the others keep their values.
Modemkit_Status diag_oma_config_set(const OMA_Config* config, uint16_t* nv_status = nullptr);

// Activated when directory number and MIN are both longer than 5 characters and neither
// begins with "000000".
Modemkit_Status IsDeviceActivated(uint8_t nam, bool* activated);
