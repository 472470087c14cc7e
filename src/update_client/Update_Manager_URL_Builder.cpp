// Update_Manager_URL_Builder: the 48 request fields, their sources and the request URLs.
#include "update_client/Update_Manager_URL_Builder.h"

#include <fmt/format.h>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_CCS_Request_Services.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Bundle.h"
#include "foundation/DateFormat.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/Installation_Global_Id_Fingerprint.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Bundle_Loader.h"

namespace update_client {
namespace {

constexpr const char* kCCS_Path = "/GetCCS";
constexpr const char* kHTTPS_Test_Path = "/QA---NO-CCS----BUT-GOOD-HTTPS----QA-TEST";
constexpr const char* kDefault_Version = "1.80.0022.0";
// Holds the field's name as well as its value, and its space is already encoded. It is sent when
// neither a receipt nor the build date gives a date.
constexpr const char* kDefault_Last_Update = "&lastupdate=2000-01-01%2000:00:00.0";

void Log(const std::string& line) { app::Controller_Log(line); }

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. "a b c" becomes "a%20b%20c" when a space is turned into "%20". The searched
// text must not be empty, or the loop would find it at each position without end.
std::string Replace_All(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// A host setting is used only when it is a plain host name or address with an optional port.
bool Is_Plain_Host(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  // With "/", "?", "@" and "%" refused, a setting can change the host and port but cannot add a
  // path, a query or a user name. Colons and brackets are let through for ports and IPv6
  // addresses. The characters are checked, not whether they form a valid name.
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
      return false;
  return true;
}

// Gives the stored host if it passes the check, and the built-in one if the setting is empty or
// refused. A bad setting therefore falls back without a message.
std::string Host_Setting(const char* key, const char* built_In) {
  const std::string host = fnd::UserDefaults::standardUserDefaults().objectForKey(key).toString();
  return Is_Plain_Host(host) ? host : std::string(built_In);
}

// A request URL is made only from an https base and only of characters a URL may carry.
bool Is_Valid_Request_URL(const std::string& text) {
  // The scheme alone has 8 characters, so at least one more must follow it.
  if (!fnd::hasPrefixIgnoringCase(text, "https://") || text.size() <= 8) return false;
  // Read as unsigned, so bytes from 0x80 up count as large values and are refused along with
  // control characters and spaces. The callers encode first and check afterwards; a plain space
  // would fail here.
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '}')
      return false;
  return true;
}

// Keeps a missing key apart from an empty text: the first gives no value, the second an empty
// string. The subvendor field depends on this difference.
std::optional<std::string> Info_Text(const char* key) {
  std::shared_ptr<fnd::Bundle> bundle = app::NS_Bundle_Approve::mainBundle();
  if (!bundle) return std::nullopt;
  if (const std::string* text = bundle->infoDictionary()[key].string()) return *text;
  return std::nullopt;
}

// Follows the chain from the controller to the engine anew on each call. A missing link gives
// null, and the callers then leave the field out or use a default.
Update_Manager_Support* Check_Engine() {
  auto* update = app::Controller_Role<app::Controller_Update_Services>();
  Update_Manager* manager = update ? update->Get_Update_Manager() : nullptr;
  return manager ? manager->Get_Update_Manager_Support() : nullptr;
}

}  // namespace

// ---- built-in base URLs

std::string Update_Manager_URL_Builder::Default_CCS_Base_URL() {
  // The scheme and the path are fixed here and in the three methods below. A setting supplies the
  // host at most, so it cannot turn the request into plain http.
  return "https://" + Host_Setting(kDefault_CCS_Host_Key, kDefault_CCS_Host) + kCCS_Path;
}
std::string Update_Manager_URL_Builder::Edition_CCS_Base_URL() {
  return "https://" + Host_Setting(kEdition_CCS_Host_Key, kEdition_CCS_Host) + kCCS_Path;
}
std::string Update_Manager_URL_Builder::QA_CCS_Base_URL() {
  return "https://" + Host_Setting(kQA_CCS_Host_Key, kQA_CCS_Host) + kCCS_Path;
}
std::string Update_Manager_URL_Builder::HTTPS_Test_URL() {
  return "https://" + Host_Setting(kHTTPS_Test_Host_Key, kHTTPS_Test_Host) + kHTTPS_Test_Path;
}
std::optional<std::string> Update_Manager_URL_Builder::CCS_Trusted_CA_File() {
  const std::string path = fnd::UserDefaults::standardUserDefaults().objectForKey(kCCS_Trusted_CA_File_Key).toString();
  if (path.empty()) return std::nullopt;
  return path;
}

// Index 1 is the second choice and is the default server whatever the product. For other indexes
// the first true case decides: the primary switched off gives the test URL, a missing controller
// or another skin the default, the test subvendor the QA server, and the rest the edition server.
std::string Update_Manager_URL_Builder::Get_Hardwired_Panic_CCS_Base_URL_String(int index) {
  if (index == 1) return Default_CCS_Base_URL();
  auto* controller = app::Controller_Role<app::Controller_CCS_Request_Services>();
  if (controller && controller->Get_Disable_Primary_CCS_URL_Until_Quit()) return HTTPS_Test_URL();
  if (!controller || !controller->Is_Skin_Choice_Product_Ostrowave()) return Default_CCS_Base_URL();
  if (fnd::equalsIgnoringCase(Info_Text("Optional_Subvendor_Id_For_Update_Server").value_or(""), "Test_Mac_Whitebox"))
    return QA_CCS_Base_URL();
  return Edition_CCS_Base_URL();
}

// ---- assemblers

std::optional<std::string> Update_Manager_URL_Builder::Get_Base_URL_From_CCS(const app::XML_Scan::Ref& tree,
                                                                             const std::string& for_Update,
                                                                             std::optional<std::string>* url_Used_Dbid,
                                                                             std::optional<std::string>* vendor_Numeric_Id) {
  // Cleared first, because the caller tries several ids with the same two variables. They are
  // filled before the service entry is looked for, so they can hold values even when no URL is
  // returned.
  if (url_Used_Dbid) url_Used_Dbid->reset();
  if (vendor_Numeric_Id) vendor_Numeric_Id->reset();
  app::XML_Scan::Ref updates = tree ? tree->descendentNamed("updates") : nullptr;
  if (!updates || updates->xml().value_or("").empty()) {
    Log("Get_Base_URL_From_CCS : Could not find 'updates' from tree xml start");
    return std::nullopt;
  }
  // A missing dbid is logged and does not stop the search; its field is then left out of the
  // request. The vendor number below is treated in the same way.
  const std::string dbid = updates->attributeNamed("dbid").value_or("");
  if (!dbid.empty()) {
    if (url_Used_Dbid) *url_Used_Dbid = dbid;
  } else {
    Log("Get_Base_URL_From_CCS : Could not find 'dbid' in tree xml");
  }
  const std::string vendor = updates->attributeNamed("vendornumericid").value_or("");
  if (!vendor.empty()) {
    if (vendor_Numeric_Id) *vendor_Numeric_Id = vendor;
  } else {
    Log("Get_Base_URL_From_CCS : Could not find 'vendornumericid' in tree xml");
  }
  // The URL comes from the entry whose id matches. If there is none, or it has no URL, no value is
  // returned, and State_Service skips the service.
  app::XML_Scan::Ref update = updates->childNamed_withAttribute("update", "id", for_Update);
  if (!update || update->xml().value_or("").empty()) {
    Log("Get_Base_URL_From_CCS : Could not find 'update' in tree xml of 'id' of desired string value");
    return std::nullopt;
  }
  app::XML_Scan::Ref url = update->descendentNamed("url");
  if (!url || url->xml().value_or("").empty()) return std::nullopt;
  const std::string text = url->description().value_or("");
  if (text.empty()) return std::nullopt;
  return text;
}

// The common path of the per-service methods below: find the base URL in the CCS reply, fill the
// request fields, join them, encode the text and check it. A failure at any step returns no value.
// Failures are logged for the login report alone.
std::optional<std::string> Update_Manager_URL_Builder::Assemble_Service_URL(const app::XML_Scan::Ref& tree,
                                                                            Update_Technology_Type technology,
                                                                            bool drop_Subvendor) {
  const bool report = technology == k_Update_Report_Login;
  // Lets through the first two failures of the login report, counted in a member, and returns true
  // when it has logged one. The caller uses that to limit the long dump of the tree in the same
  // way.
  auto problem = [&](const std::string& line) {
    if (!report || assemble_URL_Error_Count >= 2) return false;
    ++assemble_URL_Error_Count;
    Log(line);
    return true;
  };
  if (!tree) {
    problem("Error : Assemble_URL_Report_Login passed nil tree");
    return std::nullopt;
  }
  std::optional<std::string> dbid, vendor;
  std::optional<std::string> base;
  const std::optional<Update_Technology_Info> info = Get_Update_Technology_Info(technology);
  // The ids are tried in order and the first with a URL wins. The loop stops there, so dbid and
  // vendor come from that same lookup.
  for (const std::string& id : info->service_Ids) {
    base = Get_Base_URL_From_CCS(tree, id, &dbid, &vendor);
    if (base) break;
  }
  if (!base) {
    if (problem("Error : Assemble_URL_Report_Login bad result from Get_Base_URL_From_CCS")) {
      Log("Error : Assemble_URL_Report_Login tree item count = " + std::to_string(tree->count()));
      Log("=================================");
      Log("Error : Assemble_URL_Report_Login tree full xml dump = " + tree->xml().value_or(""));
      Log("=================================");
    }
    return std::nullopt;
  }
  // The fields are members shared by successive requests, so they must be filled right before
  // Compose_Request_String reads them.
  Initialize_Compose_Request_String(false, technology, drop_Subvendor, dbid, vendor);
  std::string text = Compose_Request_String(*base);
  // Works on the whole text, base URL included. "%" is not encoded, since values such as the
  // default date already carry "%20" and would come out as "%2520".
  for (auto [from, to] : {std::pair{" ", "%20"}, {"|", "%7C"}, {"#", "%23"}, {",", "%2C"}}) text = Replace_All(text, from, to);
  if (text.empty()) {
    problem("Error : Assemble_URL_Report_Login bad result Compose_Request_String");
    return std::nullopt;
  }
  if (!Is_Valid_Request_URL(text)) {
    problem("Error : Assemble_URL_Report_Login bad conversion of " + text);
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Report_Login(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Report_Login, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Feature_File(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Feature_File_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Broadband_Networks_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Broadband_Networks_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Wimax_Profiles_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Wimax_Profiles_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Preferred_Networks_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Preferred_Networks_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_DialingRule_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_DialingRule_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Tidewell_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Tidewell_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Applications_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Applications_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_General_Updates(const app::XML_Scan::Ref& tree) {
  // The one service request that asks for the subvendor to be dropped; the others pass false. The
  // drop still depends on the vendor and subvendor values tested in
  // Initialize_Compose_Request_String.
  return Assemble_Service_URL(tree, k_Update_General_Updates, true);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Software_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Software_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Firmware_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Firmware_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Driver_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Driver_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Voip_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_Voip_Update, false);
}
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_PRL_Update(const app::XML_Scan::Ref& tree) {
  return Assemble_Service_URL(tree, k_Update_PRL_Update, false);
}

// Builds the request for the CCS list itself. The base is passed in because no reply exists yet to
// look it up in, and for the same reason there is no dbid or vendor number to send. Brackets are
// encoded here, unlike in the service requests.
std::optional<std::string> Update_Manager_URL_Builder::Assemble_URL_Revised_CCS(const std::string& base_URL) {
  Initialize_Compose_Request_String(true, k_Update_CCS_Server, false, std::nullopt, std::nullopt);
  std::string text = Compose_Request_String(base_URL);
  for (auto [from, to] : {std::pair{" ", "%20"}, {"#", "%23"}, {",", "%2C"}, {"[", "%5B"}, {"]", "%5D"}})
    text = Replace_All(text, from, to);
  // "|" stays in the CCS request.
  const std::string checked = Replace_All(text, "|", "");
  if (!Is_Valid_Request_URL(checked)) return std::nullopt;
  return text;
}

// Joins the fields in the order of their indexes; an empty field simply vanishes. The product
// field carries no "&" of its own and follows the "?", so it has to stay the first.
std::string Update_Manager_URL_Builder::Compose_Request_String(const std::string& base_URL) const {
  std::string text = base_URL + "?";
  for (const std::string& field : fields) text += field;
  return text;
}

// Brings a version into one standard form by turning it into a number and back. If either step
// fails, the text is returned as it came, so the request still carries a version.
std::string Update_Manager_URL_Builder::Reconvert_Product_Version_String_For_CCS(const std::string& version) {
  std::uint64_t number = 0;
  std::string text;
  if (!Update_Manager_Bundle_Loader::Convert_Version_String_To_Integer_64(version, &number) ||
      !Update_Manager_Bundle_Loader::Convert_Integer_64_To_Version_String(number, &text, 0, 0, 0, 0))
    return version;
  return text;
}

// ---- the fields

void Update_Manager_URL_Builder::Initialize_Compose_Request_String(bool is_CCS_Request, Update_Technology_Type technology,
                                                                   bool use_Hack_Deleting_Subvendor,
                                                                   const std::optional<std::string>& url_Used_Dbid,
                                                                   const std::optional<std::string>& vendor_Numeric_Id) {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  auto* request = app::Controller_Role<app::Controller_CCS_Request_Services>();
  auto* update = app::Controller_Role<app::Controller_Update_Services>();
  if (!controller) app::Console_Log("SERIOUS WARNING : CCS XML Initialize_Compose_Request_String : main_Delegate still ni!");
  // Fields are set conditionally below, so without this a dbid or serial number from the previous
  // request could slip into this one.
  fields.fill({});

  const std::string product = Info_Text("Product_Id_For_Update_Server").value_or("");
  if (!product.empty()) {
    fields[m_ProductID] = "product=" + product;
  } else {
    fields[m_ProductID] = "product=QX_CDMA";
    Log("WARNING ! : Incompatible bundle plugin : plist extras MISSING = Product_Id_For_Update_Server ! (programmer forgot)");
  }
  const std::string vendor = Info_Text("Vendor_Id_For_Update_Server").value_or("");
  fields[m_VendorID] = "&vendor=" + (vendor.empty() ? std::string("NORQUILL") : vendor);
  // A missing key is logged as a packing mistake, while an empty text is a valid way to have no
  // subvendor and just leaves the field out.
  if (const std::optional<std::string> subvendor = Info_Text("Optional_Subvendor_Id_For_Update_Server")) {
    if (!subvendor->empty()) fields[m_SubVendorID] = "&subvendor=" + *subvendor;
  } else {
    Log("WARNING ! : Incompatible bundle plugin : plist extras MISSING? = Optional_Subvendor_Id_For_Update_Server ! "
        "(programmer forgot?)");
  }
  // Dropped when both values match this pair, ignoring case; with other values the flag has no
  // effect. It must run after both fields are set.
  if (use_Hack_Deleting_Subvendor && fnd::equalsIgnoringCase(fields[m_SubVendorID], "&subvendor=Tarvel") &&
      fnd::equalsIgnoringCase(fields[m_VendorID], "&vendor=NORQUILL"))
    fields[m_SubVendorID].clear();

  Update_Manager_Support* engine = controller ? Check_Engine() : nullptr;
  const std::optional<std::string> version = engine ? engine->Get_Application_Bundle_Version_Cached(false) : std::nullopt;
  if (version && !version->empty()) {
    // Brought into the standard form first; the default in the other branch is sent just as it is
    // written.
    fields[m_Version] = "&version=" + Reconvert_Product_Version_String_For_CCS(*version);
  } else {
    fields[m_Version] = std::string("&version=") + kDefault_Version;
    app::Console_Log(fnd::substitute(
        "SERIOUS WARNING : CCS XML Get_Application_Bundle_Version_Cached : corrupt or nonstandard application version field "
        "!!! defaulting to : %@",
        kDefault_Version));
  }
  std::string last_Update;
  // Both sources deliver the complete field, with "&lastupdate=" in front, so no name is added
  // here. A success with an empty text is treated like a failure and gives the default date.
  fields[m_LastUpdate] =
      Determine_Technology_Had_Installed_Update(technology, &last_Update) && !last_Update.empty() ? last_Update
                                                                                                  : kDefault_Last_Update;
  fields[m_Compression] = "&comp=1";
  fields[m_UpdateDataType] = engine && engine->Get_CCS_Test_Mode_Flag_Cached() ? "&test=1" : "&test=0";
  const std::string serial = controller ? controller->Get_Md5_GUI_Product_Serial() : std::string();
  const bool serial_Known = !serial.empty();
  if (serial_Known) fields[m_SerialNumber] = "&serialnumber=" + serial;
  fields[m_getPBData] = "&w=40";
  fields[m_QOS] = "&nqos=0";
  fields[m_PhoneBookver] = "&pbver=0";
  fields[m_OSVersion] = controller ? Operating_System_Field() : "&os=NQL_OS_MAC_10_5";
  fields[m_sUserType] = update && update->Get_Had_Admin_Privileges_At_Launch() ? "&usertype=admin" : "&usertype=user";
  fields[m_wifiLoginSuccess] = "&loginsuccess=0";
  fields[m_wifiLoginFailure] = "&loginfailure=0";
  fields[m_wifiConnectSuccess] = "&connectsuccess=0";
  fields[m_ethLoginSuccess] = "&eth_login=0";
  fields[m_ethLoginFailure] = "&eth_loginfail=0";
  fields[m_csdConnectSuccess] = "&csd_con=0";
  Connection_Fields();
  fields[m_dialupLoginSuccess] = "&dialupsuccess=0";
  fields[m_dialupLoginFailure] = "&dialupfailure=0";
  Get_Month_And_Year_For_Technology_Type(technology, &fields[m_month], &fields[m_year]);
  fields[m_sAPIVer] = technology == k_Update_Tidewell_Update ? "&apiver=3" : "&apiver=2";
  // The install date is sent together with the serial number or not at all.
  if (request && serial_Known) {
    const std::string installed = request->Get_Md5_GUI_Product_Claimed_Install_Date();
    if (!installed.empty()) fields[m_InstalledOn] = "&installedon=" + installed;
  }
  // PRL requests use selector 1, firmware requests 2 and the others 0. When the check is limited
  // to that one technology the selector goes back to 0: a PRL request in a full check uses 1, and
  // in a PRL-only check 0.
  int list_Selector = 0;
  if (technology == k_Update_PRL_Update) list_Selector = 1;
  if (technology == k_Update_Firmware_Update) list_Selector = 2;
  if (engine && ((technology == k_Update_PRL_Update && engine->Get_Suppress_Other_Technologies_Except_Prl()) ||
                 (technology == k_Update_Firmware_Update && engine->Get_Suppress_Other_Technologies_Except_Firmware())))
    list_Selector = 0;
  fields[m_FirmwareList] = Activate_CWAN_Firmware_List_Assembler(list_Selector);
  fields[m_PRLList] = Activate_PRL_List_Assembler(list_Selector);
  // Serial numbers leave the computer only if the product allows it; otherwise the field stays
  // empty.
  if (request && request->Is_Product_Allowing_CCS_Reported_Device_Serial_Numbers())
    fields[m_Serials_List] = Activate_Device_Serials_List_Assembler(list_Selector);
  fields[m_Driver_Version_List] = Activate_Driver_List_Assembler();
  // Both values come out of a CCS reply, so a request for that reply leaves them out even if they
  // were passed in.
  if (!is_CCS_Request) {
    if (url_Used_Dbid && !url_Used_Dbid->empty()) fields[m_sDatabaseID] = "&dbid=" + *url_Used_Dbid;
    if (vendor_Numeric_Id && !vendor_Numeric_Id->empty()) fields[m_sVendorNumericID] = "&vendornumericid=" + *vendor_Numeric_Id;
  }
  if (request) fields[m_pClientConnections] = request->Get_CCS_Active_Connection_If_Our_Drivers();
  fields[m_DataLanguage] = "&datalang=ALL";
  fields[m_DisplayLanguage] = "&displang=ENU";
  fields[m_UpdateReply] = "&back=false";
}

// Reports the highest system version that the computer has reached and the product allows. Without
// the registry the later versions cannot be told, and 10_5 is sent unless the engine finds 10.4 or
// earlier.
std::string Update_Manager_URL_Builder::Operating_System_Field() {
  Update_Manager_Support* engine = Check_Engine();
  const bool ten_Four = engine && engine->Determine_System_10_4_X_Or_Earlier();
  auto* request = app::Controller_Role<app::Controller_CCS_Request_Services>();
  sal::Installation_Global_Id_Fingerprint* identity = request ? request->Get_Installation_Eternal_Global_Registry() : nullptr;
  bool six = false, seven = false, eight = false;
  if (identity) {
    six = identity->Determine_System_10_6_Or_Later();
    seven = identity->Determine_System_10_7_Or_Later();
    eight = identity->Determine_System_10_8_Or_Later();
    struct Limit {
      bool* reached;
      bool allowed;
      const char* notice;
    };
    const Limit limits[] = {
        {&six, request->Is_Product_Allowing_OS_10_6_Reported_To_CCS(),
         "NOTICE : Mac OS version is greater than CCS server can support Limiting to NQL_OS_MAC_10_5 for safety"},
        {&seven, request->Is_Product_Allowing_OS_10_7_Reported_To_CCS(),
         "NOTICE : Mac OS version is greater than CCS server can support Limiting to NQL_OS_MAC_10_6 for safety"},
        {&eight, request->Is_Product_Allowing_OS_10_8_Reported_To_CCS(),
         "NOTICE : Mac OS version is greater than CCS server can support Limiting to NQL_OS_MAC_10_7 for safety"},
    };
    // Each version is tested by itself. On 10.8 with only 10.8 disallowed, eight is cleared and
    // the answer becomes 10_7. On 10.8 with only 10.7 disallowed, eight stays set and the answer
    // is 10_8.
    for (const Limit& limit : limits) {
      if (!*limit.reached || limit.allowed) continue;
      *limit.reached = false;
      // One counter serves these notices and the warning below, so after five messages in total
      // the log stays quiet. The flag is cleared above whether or not the notice is logged.
      if (limiting_OS_Version_String_CCS_Error_Count < 5) {
        ++limiting_OS_Version_String_CCS_Error_Count;
        Log(limit.notice);
      }
    }
    // Changes nothing in the answer: a later system also counts as 10.8, and the result follows
    // from the flags as before.
    if (identity->Determine_System_10_9_Or_Later() && limiting_OS_Version_String_CCS_Error_Count < 5) {
      ++limiting_OS_Version_String_CCS_Error_Count;
      Log("WARNING : Mac OS version is greater than CCS server can support Limiting to NQL_OS_MAC_10_8 for safety");
      Log("Enhance client and servers soon ?");
    }
  } else {
    Log("DANGER ! : Initialize_Compose_Request_String : eternal_Registry nil! affects CCS !");
  }
  // Tested from this special case down through the newest version, because a newer system also
  // sets the flags of the older ones. Tested the other way round, 10.8 would be reported as 10_6.
  if (ten_Four) return "&os=NQL_OS_MAC_10_4";
  if (eight) return "&os=NQL_OS_MAC_10_8";
  if (seven) return "&os=NQL_OS_MAC_10_7";
  if (six) return "&os=NQL_OS_MAC_10_6";
  return "&os=NQL_OS_MAC_10_5";
}

// Fills the fields about cell connections. Without a registry, fixed values stand in for them;
// with a registry that has no record, the fields stay empty and drop out of the request.
void Update_Manager_URL_Builder::Connection_Fields() {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  sal::Registry_Eternal_Item_Management* registry = controller ? controller->Get_Registry_Eternal_Item_Management() : nullptr;
  if (!registry) {
    fields[m_gprsConnectSuccess] = "&gprs_con=1";
    fields[m_wwanFirstLogon] = "&wwan_fl=2007-10-25%2018:58:24.000-0000";
    fields[m_wwanTimestamp] = "&wwan_ts=2007-10-25%2019:37:44.000-0000";
    return;
  }
  std::uint32_t count = 0;
  std::optional<fnd::Date> last;
  // The count is sent only when the date of the last connection is known too, so the two fields
  // appear together.
  if (registry->Get_Preference_Had_Cell_Good_Connect(&count, &last) && last) {
    fields[m_wwanTimestamp] = "&wwan_ts=" + sal::Registry_Eternal_Item_Management::Copy_Date_Into_String(*last, 0) + "-0000";
    fields[m_gprsConnectSuccess] = "&gprs_con=" + std::to_string(count);
  }
  std::optional<fnd::Date> first;
  if (registry->Fetch_Event_First_Good_Useful_Connection(&first) && first)
    fields[m_wwanFirstLogon] = "&wwan_fl=" + sal::Registry_Eternal_Item_Management::Copy_Date_Into_String(*first, 0) + "-0000";
}

void Update_Manager_URL_Builder::Get_Month_And_Year_For_Technology_Type(Update_Technology_Type technology_Type,
                                                                        std::string* ccs_Tally_Month,
                                                                        std::string* ccs_Tally_Year) {
  // Uses the computer's own time zone, unlike the build date below, which is kept in GMT. On the
  // last evening of a month the two can therefore name different months. The numbers are not
  // padded: March is sent as "&month=3".
  const fnd::DateComponents now = fnd::components(fnd::Date::now(), fnd::TimeZone::local());
  if (ccs_Tally_Month) *ccs_Tally_Month = fmt::format("&month={}", static_cast<int>(now.month));
  if (ccs_Tally_Year) *ccs_Tally_Year = fmt::format("&year={}", static_cast<int>(now.year));
  // The message is a notice only; both values have been filled by then and are still sent.
  if (technology_Type == k_Update_Wimax_Locations_Update || technology_Type > kUpdate_Technology_Last)
    Log("CCS Error: Get_Month_And_Year_For_Technology_Type got unknown technology type.");
}

// Finds the date from which updates are wanted and writes it as a complete "&lastupdate=" field.
// False makes the caller use its default date. The cases are bare numbers of
// Update_Technology_Type, so a change in the order of that enumeration would move technologies
// into other groups.
bool Update_Manager_URL_Builder::Determine_Technology_Had_Installed_Update(Update_Technology_Type technology,
                                                                          std::string* update_Str) {
  switch (technology) {
    case 0: case 8: case 21:
      return false;
    case 1: case 5: case 6: case 9: case 10: case 11: case 12: case 14: case 15: case 17: case 18: case 20: {
      // These technologies prefer the date in the receipt of the last installed update. Without
      // one they report the build date moved back by 45 days.
      if (std::optional<std::string> date = Get_Installed_Update_Timestamp_From_Receipts(technology)) {
        if (update_Str) *update_Str = "&lastupdate=" + *date;
        return true;
      }
      std::optional<std::string> text = Get_Default_CCS_Date_From_Plist_Key(true);
      if (update_Str && text) *update_Str = *text;
      return text.has_value();
    }
    case 2: case 3: case 7: case 13: case 16: case 19: {
      // No receipt is asked for here. Technologies 2 and 3 report the build date itself, and the
      // others in this group the date moved back.
      std::optional<std::string> text = Get_Default_CCS_Date_From_Plist_Key(technology != 2 && technology != 3);
      if (update_Str && text) *update_Str = *text;
      return text.has_value();
    }
    default:
      Log("CCS Error: Determine_Technology_Had_Installed_Update got unknown technology type.");
      return false;
  }
}

// Takes the server's date from the record of a good installation. An empty date counts as none, so
// the caller goes on to the build date instead of sending an empty field.
std::optional<std::string> Update_Manager_URL_Builder::Get_Installed_Update_Timestamp_From_Receipts(
    Update_Technology_Type technology) {
  auto* request = app::Controller_Role<app::Controller_CCS_Request_Services>();
  if (!request) return std::nullopt;
  std::optional<std::string> server_Date;
  std::optional<fnd::Date> last_Change;
  if (!request->Get_CCS_Update_Installed_Technology_Good_Date(technology, std::nullopt, &server_Date, &last_Change))
    return std::nullopt;
  if (!server_Date || server_Date->empty()) return std::nullopt;
  return server_Date;
}

// Makes the date field from the build time in the application's property list. A missing key, an
// unfilled placeholder or an unreadable date gives no value, and the request then carries the
// default date of the year 2000.
std::optional<std::string> Update_Manager_URL_Builder::Get_Default_CCS_Date_From_Plist_Key(bool backdate) {
  const char* key = "Build_Version_GMT_Time";
  const std::optional<std::string> text = Info_Text(key);
  if (!text) {
    Log(fnd::substitute("CCS Error : main plist is missing vital GMT key %@", key));
    app::Console_Log(fnd::substitute("SERIOUS WARNING : CCS Error : main plist is missing vital GMT key %@", key));
    return std::nullopt;
  }
  // The property list holds this word until a build step replaces it, so finding it means that no
  // real time was written.
  if (fnd::equalsIgnoringCase(*text, "BUILD_EXACT_GMT_TIME")) {
    Log("CCS Error : main plist is missing proper GMT build time! perl script phase not run!");
    app::Console_Log("SERIOUS WARNING : CCS Error : main plist is missing proper GMT build time! perl script phase not run!");
    return std::nullopt;
  }
  std::optional<fnd::Date> date = sal::Registry_Eternal_Item_Management::Copy_String_Into_Date(*text, fnd::TimeZone::gmt());
  if (!date) return std::nullopt;
  // A build of 1 March 2010 is reported as 15 January 2010. The shift is made in GMT, like the
  // reading and the writing, so no change to summer time can move the result.
  if (backdate) *date = fnd::addingDays(*date, -45, fnd::TimeZone::gmt());
  // Written as the GMT calendar date it was read as, whatever the computer's time zone.
  const std::string reported =
      sal::Registry_Eternal_Item_Management::Copy_Date_Into_String(*date, 0, fnd::TimeZone::gmt());
  Log(fnd::substitute("CCS : main app millisecond build time to be reported = '%@'", reported));
  return "&lastupdate=" + reported;
}

// ---- device lists

namespace {
// Joins the active and the inactive devices under one field name, each fetched through the member
// function passed in. With "A" and "B" the result is "&firmware=AB": no separator is added, so the
// strings must bring their own. If there are no active devices the name goes before the inactive
// ones, and with neither the field is empty.
std::string Device_List(const char* key, int list_Selector, std::string (Update_Manager_Support::*active)(int),
                        std::string (Update_Manager_Support::*inactive)(int)) {
  Update_Manager_Support* engine = Check_Engine();
  if (!engine) return {};
  const std::string now = (engine->*active)(list_Selector);
  const std::string before = (engine->*inactive)(list_Selector);
  std::string text;
  if (!now.empty()) text += key + now;
  if (!before.empty()) text += (text.empty() ? key : "") + before;
  return text;
}
}  // namespace

std::string Update_Manager_URL_Builder::Activate_CWAN_Firmware_List_Assembler(int list_Selector) {
  return Device_List("&firmware=", list_Selector, &Update_Manager_Support::Get_CCS_Active_Device_Model_Cached,
                     &Update_Manager_Support::Get_CCS_Inactive_Device_Firmware_Cached);
}
std::string Update_Manager_URL_Builder::Activate_PRL_List_Assembler(int list_Selector) {
  return Device_List("&prlversion=", list_Selector, &Update_Manager_Support::Get_CCS_Active_Device_Prl_Cached,
                     &Update_Manager_Support::Get_CCS_Inactive_Device_Prl_Cached);
}
std::string Update_Manager_URL_Builder::Activate_Device_Serials_List_Assembler(int list_Selector) {
  return Device_List("&device_sn=", list_Selector, &Update_Manager_Support::Get_CCS_Active_Device_Serials_Cached,
                     &Update_Manager_Support::Get_CCS_Inactive_Device_Serials_Cached);
}
// Unlike the three lists above, this one covers the active device alone and asks the controller
// instead of the engine. Without a known version the field is left out.
std::string Update_Manager_URL_Builder::Activate_Driver_List_Assembler() {
  auto* request = app::Controller_Role<app::Controller_CCS_Request_Services>();
  const std::optional<std::string> text = request ? request->Get_Current_Active_Device_Model_Driver_Version_String() : std::nullopt;
  if (!text || text->empty()) return {};
  return "&driverversion=" + *text;
}

}  // namespace update_client
