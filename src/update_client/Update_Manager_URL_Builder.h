#pragma once
// Update_Manager_URL_Builder: composes every request the update client sends to the CCS server.
// All have the form `CCS_Request_Query`: a base URL, "?" and 48 query fields in a fixed order
// (Request_Field below), each field text carrying its own "&" and key, then escaped. The CCS request
// (technology 8) goes to a CCS base URL; each service request goes to the base URL that the CCS
// reply names for the service, with the reply's "dbid" and "vendornumericid".
//
// The built-in base URLs have a fixed scheme (https) and path; their hosts are settings (user
// defaults, below). A request URL is made only for an https base; a base or a field that would
// make no valid URL gives no request.
//
// The builder keeps the 48 field texts of the last request and two error counters, nothing else.
// Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app_services/XML_Scan.h"
#include "update_client/Update_Technology_Type.h"

namespace update_client {

// The 48 query fields, in request order.
enum Request_Field : int {
  m_ProductID, m_VendorID, m_SubVendorID, m_Version, m_LastUpdate, m_Compression, m_UpdateDataType, m_SerialNumber,
  m_getPBData, m_ISPID, m_Domain, m_GDVer, m_GDid, m_QOS, m_PhoneBookver, m_OSVersion, m_sUserType,
  m_wifiLoginSuccess, m_wifiLoginFailure, m_wifiConnectSuccess, m_wifiTimestamp, m_wifiFirstLogon,
  m_ethLoginSuccess, m_ethLoginFailure, m_ethTimestamp, m_ethFirstLogon, m_gprsConnectSuccess,
  m_csdConnectSuccess, m_wwanFirstLogon, m_wwanTimestamp, m_dialupTS, m_dialupFL, m_dialupLoginSuccess,
  m_dialupLoginFailure, m_month, m_year, m_sAPIVer, m_InstalledOn, m_FirmwareList, m_PRLList, m_Serials_List,
  m_Driver_Version_List, m_sDatabaseID, m_sVendorNumericID, m_pClientConnections, m_DataLanguage,
  m_DisplayLanguage, m_UpdateReply,
  kRequest_Field_Count
};

class Update_Manager_URL_Builder {
 public:
  // User defaults naming the hosts ("name" or "name:port") of the built-in base URLs.
  static constexpr const char* kDefault_CCS_Host_Key = "CCS Server Host";
  static constexpr const char* kEdition_CCS_Host_Key = "Edition CCS Server Host";
  static constexpr const char* kQA_CCS_Host_Key = "QA CCS Server Host";
  static constexpr const char* kHTTPS_Test_Host_Key = "HTTPS Test Host";
  static constexpr const char* kDefault_CCS_Host = "ccs.ostrowave.example";
  static constexpr const char* kEdition_CCS_Host = "ccs.airdeck.ostrowave.example";
  static constexpr const char* kQA_CCS_Host = "ccs-qa.ostrowave.example";
  static constexpr const char* kHTTPS_Test_Host = "www.ostrowave.example";
  // The user default naming a PEM file of certificate authorities that the CCS transfers trust in
  // addition to the system's (the simulated world's CA); verification itself is never off.
  static constexpr const char* kCCS_Trusted_CA_File_Key = "CCS Trusted CA File";

  // The built-in base URLs: https, the host of their setting (its built-in value when the setting
  // is missing or not a plain host and port), and their fixed path.
  static std::string Default_CCS_Base_URL();
  static std::string Edition_CCS_Base_URL();
  static std::string QA_CCS_Base_URL();
  static std::string HTTPS_Test_URL();
  // The CA file of kCCS_Trusted_CA_File_Key; nullopt when unset or empty.
  static std::optional<std::string> CCS_Trusted_CA_File();

  // ---- request assemblers: the request URL for the service the CCS reply names, or nullopt
  std::optional<std::string> Assemble_URL_Report_Login(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Feature_File(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Broadband_Networks_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Wimax_Profiles_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Preferred_Networks_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_DialingRule_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Tidewell_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Applications_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_General_Updates(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Software_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Firmware_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Driver_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_Voip_Update(const app::XML_Scan::Ref& tree);
  std::optional<std::string> Assemble_URL_PRL_Update(const app::XML_Scan::Ref& tree);
  // `Assemble_URL_Revised_CCS:`: the CCS request to a CCS base URL.
  std::optional<std::string> Assemble_URL_Revised_CCS(const std::string& base_URL);

  // `Get_Base_URL_From_CCS:for_Update:url_Used_Dbid:vendor_Numeric_Id:`: the service's base URL
  // from the CCS reply; the reply's dbid and vendornumericid go to the outs (nullopt when missing).
  std::optional<std::string> Get_Base_URL_From_CCS(const app::XML_Scan::Ref& tree, const std::string& for_Update,
                                                   std::optional<std::string>* url_Used_Dbid,
                                                   std::optional<std::string>* vendor_Numeric_Id);
  // `Compose_Request_String:`: the base, "?" and the 48 field texts.
  std::string Compose_Request_String(const std::string& base_URL) const;
  // `Get_Hardwired_Panic_CCS_Base_URL_String:`: index 1 the default URL; any other the edition's
  // choice (below).
  std::string Get_Hardwired_Panic_CCS_Base_URL_String(int index);
  // `Reconvert_Product_Version_String_For_CCS:`: "01.03.016.0000" → "1.3.16.0"; the input when it
  // does not convert.
  static std::string Reconvert_Product_Version_String_For_CCS(const std::string& version);
  // `Display_Debug_Build_Safety_Warning`
  bool Display_Debug_Build_Safety_Warning() const { return false; }

  // ---- Update_Manager_URL_Builder(Private)
  void Initialize_Compose_Request_String(bool is_CCS_Request, Update_Technology_Type technology_Type,
                                         bool use_Hack_Deleting_Subvendor, const std::optional<std::string>& url_Used_Dbid,
                                         const std::optional<std::string>& vendor_Numeric_Id);
  bool Determine_Technology_Had_Installed_Update(Update_Technology_Type technology, std::string* update_Str);
  std::optional<std::string> Get_Installed_Update_Timestamp_From_Receipts(Update_Technology_Type technology);
  void Get_Month_And_Year_For_Technology_Type(Update_Technology_Type technology_Type, std::string* ccs_Tally_Month,
                                              std::string* ccs_Tally_Year);
  std::optional<std::string> Get_Default_CCS_Date_From_Plist_Key(bool backdate);
  std::string Activate_CWAN_Firmware_List_Assembler(int list_Selector);
  std::string Activate_PRL_List_Assembler(int list_Selector);
  std::string Activate_Device_Serials_List_Assembler(int list_Selector);
  std::string Activate_Driver_List_Assembler();

  // The field texts of the last request.
  const std::string& Get_Field(Request_Field field) const { return fields[field]; }

 private:
  std::optional<std::string> Assemble_Service_URL(const app::XML_Scan::Ref& tree, Update_Technology_Type technology,
                                                  bool drop_Subvendor);
  std::string Operating_System_Field();
  void Connection_Fields();

  std::array<std::string, kRequest_Field_Count> fields;
  std::uint32_t assemble_URL_Error_Count = 0;
  std::uint32_t limiting_OS_Version_String_CCS_Error_Count = 0;
};

}  // namespace update_client
