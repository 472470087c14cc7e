// The chip status dumps: link, sync and network-entry status lines, modem state indications, the
// statistics-reset answer, the record dumps and the neighbourhood table, including records cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sim/wimaxapi/SimulatedChip.h"
#include "support/WiMAX_Test_Support.h"
#include "wimax/WiMAX_Link_Diagnostics.h"

namespace wimax {
namespace {

using sim::wimax::putU32;
using test::Recording_Controller;

class LinkDiagnosticsTest : public ::testing::Test {
 protected:
  // Clears the log first and returns a copy, so an expectation sees just the lines of its own
  // call. Tests mostly compare the whole list, which also catches extra lines and a wrong order.
  std::vector<std::string> logOf(const std::function<void()>& fn) {
    controller.clearLog();
    fn();
    return controller.log();
  }
  Recording_Controller controller;
};

using Lines = std::vector<std::string>;

TEST_F(LinkDiagnosticsTest, LinkAndSyncStatusLines) {
  // Columns: code, line from DisplayLinkStatus, line from DisplaySyncStatus. Code 3 is the one
  // where they differ: the link text has a name for it and the sync text does not. An unknown code
  // is shown in hexadecimal, so 16 becomes 0x10, while 20, above that gap, has a name again.
  const std::vector<std::tuple<uint32_t, std::string, std::string>> cases = {
      {0, "BCM_CARD_CB : LINKUP_ACHIEVED", "BCM_CARD_CB : LINKUP_ACHIEVED"},
      {3, "BCM_CARD_CB : HOST_INITIATED_SYNC_DOWN", "BCM_CARD_CB : UNKNOWN ERROR, (0x3)"},
      {15, "BCM_CARD_CB : SHUTDOWN_RECEIVED_CMD", "BCM_CARD_CB : SHUTDOWN_RECEIVED_CMD"},
      {16, "BCM_CARD_CB : UNKNOWN ERROR, (0x10)", "BCM_CARD_CB : UNKNOWN ERROR, (0x10)"},
      {20, "BCM_CARD_CB : MAC_VERSION_SWITCH", "BCM_CARD_CB : MAC_VERSION_SWITCH"},
  };
  for (const auto& [code, link, sync] : cases) {
    EXPECT_EQ(Lines{link}, logOf([&] { DisplayLinkStatus(code); })) << code;
    EXPECT_EQ(Lines{sync}, logOf([&] { DisplaySyncStatus(code); })) << code;
  }
}

TEST_F(LinkDiagnosticsTest, ModemStateIndications) {
  // Builds the eight-byte record: the kind at offset 0, the value at 4.
  auto info = [](uint32_t kind, uint32_t value) {
    std::vector<uint8_t> v(8, 0);
    putU32(v, 0, kind);
    putU32(v, 4, value);
    return v;
  };
  // The kind picks the heading and the set of texts for the value. A value can be known but
  // silent, as 10 is for kind 2, which leaves just the heading; an unknown one adds "unknown" and
  // its number. An unknown kind gives a single line and its value is not reported.
  const std::vector<std::tuple<uint32_t, uint32_t, Lines>> cases = {
      {0, 4, {"DEVICE_STATUS_IND", "Device is ready"}},
      {0, 8, {"DEVICE_STATUS_IND", "unknown 8"}},
      {1, 18, {"CONNECTION_STATUS_IND", "Out of coverage notification and base band modem would try resync"}},
      {2, 10, {"LINK_STATUS_IND"}},
      {2, 16, {"LINK_STATUS_IND", "unknown 16"}},
      {2, 244, {"LINK_STATUS_IND", "Wating for Network Entry"}},
      {3, 1, {"Unknown status indicator 3"}},
  };
  for (const auto& [kind, value, lines] : cases) {
    auto v = info(kind, value);
    EXPECT_EQ(lines, logOf([&] { dumpModemStateInfo(v.data(), v.size()); })) << kind << "/" << value;
  }
  auto v = info(0, 4);
  // One byte short of the record, so nothing is logged, not even the heading; a null pointer is
  // handled the same way even with a full size.
  EXPECT_TRUE(logOf([&] { dumpModemStateInfo(v.data(), 7); }).empty());
  EXPECT_TRUE(logOf([&] { dumpModemStateInfo(nullptr, 8); }).empty());
}

TEST_F(LinkDiagnosticsTest, NetworkEntryStatusCodes) {
  // Codes 3 and 23 log nothing, which is different from 24, which is reported as unknown with its
  // decimal number.
  const std::vector<std::pair<uint32_t, Lines>> cases = {
      {1, {"PHY_SYNC_ERROR"}}, {16, {"SATEK_FAILURE"}}, {22, {"IDLE_MODE_FAILURE_CODE_RECEIVED"}},
      {3, {}},                 {23, {}},                {24, {"Unknown status: 24"}},
  };
  for (const auto& [code, lines] : cases) EXPECT_EQ(lines, logOf([&] { dumpNetStatusCode(code); })) << code;
}

TEST_F(LinkDiagnosticsTest, StatisticsResetAnswer) {
  // Here 1 means success and 0 failure. The function's own result is 1 in these three cases, so it
  // says nothing about the outcome; `result` starts at 0 to show that the call really sets it.
  for (auto [status, line] : std::vector<std::pair<uint32_t, std::string>>{
           {0, "\nFAILED TO APPLY RESET CONTROL POLICY!"},
           {1, "\nSUCCESSFULLY APPLIED RESET CONTROL POLICY!"},
           {7, "\nUKNOWN STATUS RETURNED FROM THE LIBRARY!!"}}) {
    int result = 0;
    EXPECT_EQ((Lines{"\n~~~~~~ STATISTICS RESET CONTROL RESPONSE ~~~~~~\n", line,
                     "\n\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n"}),
              logOf([&] { result = WM_StatisticsResetControlResponse(status); }));
    EXPECT_EQ(1, result);
  }
}

// A four-byte header and a 40-byte body. Byte 2 of the header is 1 here and 2 in the network entry
// message, which is how the two are told apart. In the body the status is at offset 0, offsets 4
// to 11 stay zero and the seven values follow from 12 to 36, four bytes each.
std::vector<uint8_t> syncStatusMessage(uint32_t status) {
  std::vector<uint8_t> m(4 + 40, 0);
  m[0] = 2;
  m[2] = 1;
  putU32(m, 4, status);
  putU32(m, 4 + 12, 17);
  putU32(m, 4 + 16, 21);
  putU32(m, 4 + 20, 2);
  // Stored as the two's complement of 63 in 32 bits; the log must read it as signed and show -63.
  putU32(m, 4 + 24, static_cast<uint32_t>(-63));
  putU32(m, 4 + 28, 3);
  putU32(m, 4 + 32, 2600000);
  putU32(m, 4 + 36, 10000);
  return m;
}

TEST_F(LinkDiagnosticsTest, SyncStatusValuesOnlyForSyncedOrWaiting) {
  const Lines values = {"BCM_CARD_CB :  PREAMBLE ID  : 17",        "BCM_CARD_CB :  CINR MEAN : 21 dB",
                        "BCM_CARD_CB :  CINR DEVIATION: 2 dB",     "BCM_CARD_CB :  RSSI MEAN: -63 dBm",
                        "BCM_CARD_CB :  RSSI DEVIATION: 3 dBm",    "BCM_CARD_CB :  CENTER FREQUENCY: 2600000 kHz",
                        "BCM_CARD_CB :  BANDWIDTH : 10000 kHz"};
  for (uint32_t status : {0u, 13u, 1u}) {
    auto m = syncStatusMessage(status);
    Lines expected = {"BCM_CARD_CB : ~~~~~~~~~~ SYNC STATUS RESPONSE RECEIVED ~~~~~~~~~~\n",
                      "BCM_CARD_CB :  SYNC STATUS  : "};
    expected.push_back(status == 0    ? "BCM_CARD_CB : LINKUP_ACHIEVED"
                       : status == 13 ? "BCM_CARD_CB : WAIT_FOR_NETWORK_ENTRY_CMD"
                                      : "BCM_CARD_CB : PHY_SYNC_ERROR");
    // Status 1 logs four lines: title, label, status text and closing line. The other two add the
    // seven values before the closing line, eleven in all.
    if (status != 1) expected.insert(expected.end(), values.begin(), values.end());
    expected.push_back("BCM_CARD_CB : ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n");
    EXPECT_EQ(expected, logOf([&] { NetEntryExitResponseLog(m.data(), m.size()); })) << status;
  }
  // Cut after the status: only what is there.
  auto m = syncStatusMessage(0);
  // Keeps 20 bytes of the body, enough for the status, the preamble at 12 and the CINR mean at 16.
  // With title, label and closing line that makes six lines.
  const Lines cut = logOf([&] { NetEntryExitResponseLog(m.data(), 4 + 20); });
  EXPECT_EQ(6u, cut.size());
  EXPECT_TRUE(logOf([&] { NetEntryExitResponseLog(nullptr, 40); }).empty());
}

TEST_F(LinkDiagnosticsTest, NetworkEntryStatusWithBaseInfoAndVendorData) {
  // Offsets in the whole message: status at 4, base info flag at 8, base info from 12, vendor
  // length at 48 and vendor data from 52, where three bytes are present whatever length is
  // announced.
  auto message = [](uint32_t vendorLength, bool withBaseInfo) {
    std::vector<uint8_t> m(4 + 48 + 3, 0);
    m[0] = 2;
    m[2] = 2;
    putU32(m, 4, 6);
    putU32(m, 8, withBaseInfo ? 1 : 0);
    // The ID is logged without leading zeros in its bytes: 0, a, 1, bc, 2 and ff run together as
    // "0a1bc2ff".
    const uint8_t id[6] = {0x00, 0x0A, 0x01, 0xBC, 0x02, 0xFF};
    std::memcpy(m.data() + 12, id, 6);
    m[12 + 6] = 4;
    m[12 + 7] = 33;
    // With the next byte this is a little-endian 16-bit number, 0xFFFE, which is -2 when read as
    // signed.
    m[12 + 8] = 0xFE;  // CINR mean -2
    m[12 + 9] = 0xFF;
    m[12 + 10] = 1;
    putU32(m, 12 + 12, 500);
    putU32(m, 12 + 16, 80);
    putU32(m, 12 + 20, 0x1F);
    putU32(m, 12 + 24, 2500);
    putU32(m, 12 + 28, 2600);
    putU32(m, 4 + 44, vendorLength);
    m[4 + 48] = 0xAB;
    m[4 + 49] = 0xCD;
    m[4 + 50] = 0xEF;
    return m;
  };
  auto m = message(3, true);
  const Lines lines = logOf([&] { NetEntryExitResponseLog(m.data(), m.size()); });
  const Lines expected = {
      "BCM_CARD_CB : ~~~~~~~~~~~ NETWORK ENTRY STATUS RESPONSE RECEIVED ~~~~~~~~~~\n",
      "BCM_CARD_CB :  NETENTRY STATUS  : ",
      "BCM_CARD_CB : PKM_FAILURE",
      "BCM_CARD_CB :  BASE ID : 0a1bc2ff",
      "BCM_CARD_CB :  PREAMBLE INDEX : 33",
      "BCM_CARD_CB :  UL CELL ID : 4",
      "BCM_CARD_CB :  CINR DEVIATION : 1 dB",
      "BCM_CARD_CB :  CINR MEAN : -2 dB",
      "BCM_CARD_CB :  DURATION : 500",
      "BCM_CARD_CB :  MEAN RSSI REPORT : 80",
      "BCM_CARD_CB :  STANDARD DEVIATION RSSI REPORT : 0x1F",
      "BCM_CARD_CB :  UL CENTER FREQUENCY : 2500 MHz",
      "BCM_CARD_CB :  DL CENTER FREQUENCY : 2600 MHz",
      "BCM_CARD_CB : VENDOR SPECIFIC DATA \n",
      "BCM_CARD_CB : AB CD EF",
      "BCM_CARD_CB : ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n",
  };
  EXPECT_EQ(expected, lines);
  // No base info; a vendor length of 0 or above 255 gives no vendor lines; a length beyond the
  // message logs only the bytes present.
  for (uint32_t vendorLength : {0u, 256u}) {
    auto n = message(vendorLength, false);
    // Four lines are title, label, status and closing line. 256 is the first length above the
    // limit, so it is treated like no vendor data.
    EXPECT_EQ(4u, logOf([&] { NetEntryExitResponseLog(n.data(), n.size()); }).size()) << vendorLength;
  }
  auto longVendor = message(200, false);
  // 200 bytes are announced but three are there. The dump must stop at the end of the message,
  // which gives six lines with the bytes on the fifth.
  const Lines l = logOf([&] { NetEntryExitResponseLog(longVendor.data(), longVendor.size()); });
  ASSERT_EQ(6u, l.size());
  EXPECT_EQ("BCM_CARD_CB : AB CD EF", l[4]);
}

TEST_F(LinkDiagnosticsTest, RecordDumpsNameEveryField) {
  std::vector<uint8_t> r(1004, 0);
  putU32(r, 0, 1004);
  putU32(r, 4, 77);
  r[220 + 14] = 0xF6;  // s8TxPower -10
  const uint8_t bsid[6] = {1, 2, 3, 0xA, 0xB, 0xC};
  std::memcpy(r.data() + 220 + 24, bsid, 6);
  putU32(r, 956, 1500);
  putU32(r, 964, static_cast<uint32_t>(-4));
  const Lines all = logOf([&] { dumpstStatistics_SS(r.data(), r.size()); });
  ASSERT_EQ(2u + 21u + 8u, all.size());
  EXPECT_EQ("u32SizeOfStatsStruct 1004", all[0]);
  EXPECT_EQ("u32NumOfFramesRecvd  77", all[1]);
  EXPECT_EQ("s8TxPower -10", all[2 + 8]);
  EXPECT_EQ("u8Unused_3[0] 0", all[2 + 14]);
  EXPECT_EQ("au8BSID : 01 02 03 0A 0B 0C", all[2 + 18]);
  EXPECT_EQ("u8Unused2[1] 0", all[2 + 20]);
  EXPECT_EQ("u32DLRate 1500", all[2 + 21 + 3]);
  EXPECT_EQ("s32CurrentOffsetBs -4", all[2 + 21 + 5]);
  EXPECT_EQ("u32NwEntryGtbCount 0", all.back());

  std::vector<uint8_t> link(120, 0);
  putU32(link, 16, static_cast<uint32_t>(-71));
  putU32(link, 56 + 4 * 15, 99);
  const Lines l = logOf([&] { dumpStLinkStats(link.data(), link.size()); });
  ASSERT_EQ(14u + 16u + 1u, l.size());
  EXPECT_EQ("s32CurrentRssi -71", l[4]);
  EXPECT_EQ("u32TransportCid[15] 99", l[29]);
  EXPECT_EQ("s32CurrentRssi -71", l[30]);

  std::vector<uint8_t> ho(412, 0);
  putU32(ho, 20, 5);
  putU32(ho, 116, static_cast<uint32_t>(-3));
  const Lines h = logOf([&] { dumpStHoEventInfo(ho.data(), ho.size()); });
  ASSERT_EQ(5u + 48u + 1u + 48u + 1u, h.size());
  EXPECT_EQ("s32IntraFAPreambleIndex[0] 5", h[5]);
  EXPECT_EQ("s32MeanCINRIntraFANbrBS[0] -3", h[6]);
  EXPECT_EQ("s32HOLatency 0", h.back());

  // Sizes of the smaller records, and a record cut short logs only its whole fields.
  std::vector<uint8_t> z(64, 0);
  EXPECT_EQ(4u, logOf([&] { dumpStErrorCounter(z.data(), 16); }).size());
  EXPECT_EQ(7u, logOf([&] { dumpStHoEventInfoEx(z.data(), 28); }).size());
  EXPECT_EQ(14u, logOf([&] { dumpStDPStatistics(z.data(), 56); }).size());
  EXPECT_EQ(6u, logOf([&] { dumpStMPStatistics(z.data(), 24); }).size());
  // These fields are single bytes, so 12 bytes give 12 lines; the records above have four-byte
  // fields, so 16 bytes give four.
  EXPECT_EQ(12u, logOf([&] { dumpStCPStatistics(z.data(), 12); }).size());
  // 13 bytes hold three whole fields and one byte of the next, which is left out.
  EXPECT_EQ(3u, logOf([&] { dumpStDPStatistics(z.data(), 13); }).size());
  // 200 bytes end before the block at 220, so just the two leading fields are logged.
  EXPECT_EQ(2u, logOf([&] { dumpstStatistics_SS(r.data(), 200); }).size());
}

TEST_F(LinkDiagnosticsTest, NeighbourhoodTable) {
  fnd::Value stations = fnd::Value::Dictionary{};
  // The station is stored under its own ID, which is also repeated as a field of the entry.
  stations.set("0000000102AABB01", fnd::Value::dictionaryOf({{"Base Station ID", "0000000102AABB01"},
                                                            {"Center Frequency", 2600.5},
                                                            {"NAP ID", 0x102},
                                                            {"Preamble Index", 7},
                                                            {"RSS", -61},
                                                            {"CINR", 24}}));
  const Lines lines = logOf([&] { dumpNeighborhood(stations); });
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("\r\r", lines[0]);
  EXPECT_EQ("BSID              Center Freq.   NAP ID      Preamble     HO RSSI   HO CINR  ", lines[1]);
  EXPECT_EQ(std::string(77, '-'), lines[2]);
  // The frequency gets two decimals, 2600.5 becoming 2600.50, the NAP ID is hexadecimal and the
  // station ID is shown at full length.
  EXPECT_EQ("0000000102AABB01    2600.50 kHz      0x102        7             -61         24", lines[3]);
  // An empty value is not a table of stations, so even the heading is left out.
  EXPECT_TRUE(logOf([&] { dumpNeighborhood(fnd::Value()); }).empty());
}

}  // namespace
}  // namespace wimax
