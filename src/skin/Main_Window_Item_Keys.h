#pragma once
// The item keys by which the main window of this edition (the Ostrowave edition) addresses the
// items of its skin: window buttons, technology tabs, the account buttons, the per-technology
// connect buttons, status, time and roaming texts of the filtered panels, the signal meters, and
// the connection details of the "cdma grouping". Whole keys are looked up as they stand; the
// partial end keys are matched against the end of every key (letter case ignored). Every skin of
// this edition must carry an item for each whole key and at least one for each partial key.

#include <array>
#include <string_view>

namespace skin::main_window_keys {

// Window buttons and indicators.
inline constexpr std::string_view k_Close = "imagebutton:cdma grouping:Close";
inline constexpr std::string_view k_Minimize = "imagebutton:cdma grouping:Minimize";
inline constexpr std::string_view k_Maximize = "imagebutton:cdma grouping:Maximize";
inline constexpr std::string_view k_My_Account = "imagebutton:cdma grouping:myaccount";
inline constexpr std::string_view k_Fuel_Guage = "imagebutton:cdma grouping:fuelguage";

// Technology tabs.
inline constexpr std::string_view k_Wimax_Tab = "imagebutton:cdma grouping:wimax.button";
inline constexpr std::string_view k_Gprs_Tab_Top = "imagebutton:cdma grouping:gprs.button.Top";
inline constexpr std::string_view k_Gprs_Tab_Bottom = "imagebutton:cdma grouping:gprs.button.Bottom";
inline constexpr std::string_view k_Top_Tab_Background = "image:cdma grouping:Top_Tab_Background";
inline constexpr std::string_view k_Bottom_Tab_Background = "image:cdma grouping:Bottom_Tab_Background";

// Connect buttons of the cell modems and of WiMAX.
inline constexpr std::array<std::string_view, 4> k_Gprs_Connect = {
    "imagebutton:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwifi::connectedwifi:gprs Connect",
    "imagebutton:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax::connectedwimax:gprs Connect",
    "imagebutton:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal::normal:gprs Connect",
    "imagebutton:GV==_nodevice grouping:technology grouping:nodevice grouping:nodevice Connect"};
inline constexpr std::array<std::string_view, 6> k_Wimax_Connect = {
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:GR$$_GPRSRadioState:GV==_off::off:wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:GR$$_GPRSRadioState:GV==_on::on:wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedwifi:GR$$_GPRSRadioState:GV==_off::off:wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedwifi:GR$$_GPRSRadioState:GV==_on::on:wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_off::off:wimaxui Connect",
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Connect"};

// Status texts (scrolling), in the order the visible one is searched: cell modem, WiMAX, Wi-Fi.
inline constexpr std::array<std::string_view, 3> k_Gprs_Status = {
    "scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwifi::connectedwifi:gprs Status",
    "scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax::connectedwimax:gprs Status",
    "scrollingtext:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal::normal:gprs Status"};
inline constexpr std::array<std::string_view, 6> k_Wimax_Status = {
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:GR$$_GPRSRadioState:GV==_off:GR$$_wimaxRadioState:GV==_on::on:wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:GR$$_GPRSRadioState:GV==_on::on:wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedwifi:GR$$_GPRSRadioState:GV==_off:GR$$_wimaxRadioState:GV==_on::on:wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedwifi:GR$$_GPRSRadioState:GV==_on::on:wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_off:GR$$_wimaxRadioState:GV==_on::on:wimaxui Status",
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Status"};
inline constexpr std::array<std::string_view, 3> k_Wifi_Status = {
    "scrollingtext:GV==_wifi grouping:GR$$_wifi subgrouping:GV==_connectedgprs::connectedgprs:wifi Status",
    "scrollingtext:GV==_wifi grouping:GR$$_wifi subgrouping:GV==_connectedwimax::connectedwimax:wifi Status",
    "scrollingtext:GV==_wifi grouping:GR$$_wifi subgrouping:GV==_normal::normal:wifi Status"};

// Connection time texts (main and alternate) and the roaming banner.
inline constexpr std::string_view k_Wimax_Time = "text:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:cdma grouping:wimaxui Time";
inline constexpr std::string_view k_Wimax_Time_Alternate = "text:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_connectedgprs:cdma grouping:wimaxui Time";
inline constexpr std::string_view k_Gprs_Time = "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal:cdma grouping:gprs Time";
inline constexpr std::string_view k_Gprs_Time_Alternate = "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax:cdma grouping:gprs Time";
inline constexpr std::string_view k_Roaming_Wimax_Pane = "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax:cdma grouping:roamingtext";
inline constexpr std::string_view k_Roaming = "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_normal:cdma grouping:roamingtext";

// Connection details: kind, "cdma grouping", ":" and the name.
inline constexpr std::string_view k_Bytes_Received = "text:cdma grouping:GPRS BytesReceived";
inline constexpr std::string_view k_Bytes_Sent = "text:cdma grouping:GPRS BytesSent";
inline constexpr std::string_view k_Bytes_Total = "text:cdma grouping:GPRS total";
inline constexpr std::string_view k_Signal_Value = "text:cdma grouping:GPRS SignalValue";
inline constexpr std::string_view k_Time_Icon = "image:cdma grouping:GPRS timeicon";
inline constexpr std::string_view k_Connection_Icon = "image:cdma grouping:GPRS connectionicon";
inline constexpr std::string_view k_Received_Icon = "image:cdma grouping:GPRS receivedicon";
inline constexpr std::string_view k_Sent_Icon = "image:cdma grouping:GPRS senticon";
inline constexpr std::string_view k_Total_Icon = "image:cdma grouping:GPRS totalicon";
inline constexpr std::string_view k_Details_Background = "image:cdma grouping:GPRS_Background";
// The byte counts of a WiMAX modem, and a cell modem's total while it is connected.
inline constexpr std::string_view k_Wimax_Bytes_Received = "text:cdma grouping:wimaxui received";
inline constexpr std::string_view k_Wimax_Bytes_Sent = "text:cdma grouping:wimaxui sent";
inline constexpr std::string_view k_Wimax_Bytes_Total = "text:cdma grouping:wimaxui total";
inline constexpr std::string_view k_Mobile_Transferred = "text:cdma grouping:Mobile Transferred";

// Partial end keys: the connect buttons and the signal meters of either technology.
inline constexpr std::string_view k_Wimax_Connect_End = ":wimaxui Connect";
inline constexpr std::string_view k_Gprs_Connect_End = ":gprs Connect";
inline constexpr std::string_view k_Wimax_Signal_End = ":wimaxui Signal_Strength";
inline constexpr std::string_view k_Gprs_Signal_End = ":gprs Signal_Strength";

// Every whole key above.
inline constexpr std::array<std::string_view, 52> k_All_Whole_Keys = {
    k_Close, k_Minimize, k_Maximize, k_My_Account, k_Fuel_Guage, k_Wimax_Tab, k_Gprs_Tab_Top, k_Gprs_Tab_Bottom,
    k_Top_Tab_Background, k_Bottom_Tab_Background,
    k_Gprs_Connect[0], k_Gprs_Connect[1], k_Gprs_Connect[2], k_Gprs_Connect[3],
    k_Wimax_Connect[0], k_Wimax_Connect[1], k_Wimax_Connect[2], k_Wimax_Connect[3], k_Wimax_Connect[4], k_Wimax_Connect[5],
    k_Gprs_Status[0], k_Gprs_Status[1], k_Gprs_Status[2],
    k_Wimax_Status[0], k_Wimax_Status[1], k_Wimax_Status[2], k_Wimax_Status[3], k_Wimax_Status[4], k_Wimax_Status[5],
    k_Wifi_Status[0], k_Wifi_Status[1], k_Wifi_Status[2],
    k_Wimax_Time, k_Wimax_Time_Alternate, k_Gprs_Time, k_Gprs_Time_Alternate, k_Roaming_Wimax_Pane, k_Roaming,
    k_Bytes_Received, k_Bytes_Sent, k_Bytes_Total, k_Signal_Value, k_Time_Icon, k_Connection_Icon, k_Received_Icon,
    k_Sent_Icon, k_Total_Icon, k_Details_Background, k_Wimax_Bytes_Received, k_Wimax_Bytes_Sent, k_Wimax_Bytes_Total,
    k_Mobile_Transferred};
inline constexpr std::array<std::string_view, 4> k_All_Partial_End_Keys = {k_Wimax_Connect_End, k_Gprs_Connect_End,
                                                                          k_Wimax_Signal_End, k_Gprs_Signal_End};

}  // namespace skin::main_window_keys
