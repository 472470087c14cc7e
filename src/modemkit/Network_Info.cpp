/*
 * Builds one picture of the card's network state from several separate diagnostic queries and
 * turns it into a bar count. The connection state and HDR state decide whether there is service
 * and of which kind; the snapshot then refines that, and signal figures come from the RSSI record
 * or, failing that, from the snapshot and gain record. Channels and status words are optional
 * extras whose failure is ignored. Get_Bars runs the whole query each time and uses only the
 * quality and signal figures.
 */
#include "modemkit/Network_Info.h"

#include <cmath>

#include "foundation/ByteOrder.h"
#include "modemkit/Diag_Commands.h"
#include "modemkit/NV_Items.h"

namespace {
// The signal values 125 and 118 lie just outside the ranges Get_Bars accepts (up to 124 and 117),
// so its answer stays -1. Other fields are left as the caller had them.
void no_service(Network_Info* info) {
  info->service_state = 0;
  info->quality_1x = 0;
  info->signal_1x = 125;
  info->quality_hdr = 0;
  info->signal_hdr = 118;
}
}  // namespace

Modemkit_Status GetNetworkInfo(Network_Info* info) {
  if (info == nullptr) return kMKBadArgument;
  Diag_CM_State_Record cm{};
  // A failed state query counts as no service, not as an error, so the caller still gets
  // kMKSuccess.
  if (Diag_Subsys_Get_CM_State_Info(&cm) != kMKSuccess || cm.fields[1] != 5) {
    no_service(info);
    return kMKSuccess;
  }
  uint32_t kind = cm.fields[2];
  Diag_HDR_State_Record hdr{};
  bool have_hdr = Diag_Subsys_Get_HDR_State_Info(&hdr) == kMKSuccess;
  bool hdr_up = have_hdr && hdr.bytes[1] == 4 && (hdr.bytes[2] == 2 || hdr.bytes[2] == 3);
  if (kind == 0 && hdr_up) kind = 4;
  if (kind < 1 || kind > 5) {
    no_service(info);
    return kMKSuccess;
  }
  Diag_Snapshot_Record snap{};
  Modemkit_Status st = Diag_Get_New_Snapshot(&snap);
  if (st != kMKSuccess) return st;
  info->hdr_flag = (have_hdr && hdr.bytes[8] != 0) ? 1 : 0;
  switch (kind) {
    case 1: info->service_state = 1; break;
    case 2:
      switch (snap.bytes[18]) {
        case 2:
        case 3: info->service_state = 2; break;
        case 4:
        case 5: info->service_state = 3; break;
        case 6:
        case 7: info->service_state = (info->hdr_flag && hdr_up) ? 6 : 5; break;
        default: break;
      }
      break;
    case 4: info->service_state = 6; break;
    default: break;
  }
  Diag_RSSI_Record rssi{};
  bool have_rssi = Diag_Get_RSSI(&rssi) == kMKSuccess;
  if (have_rssi) {
    info->quality_1x = rssi.quality_1x;
    info->signal_1x = rssi.signal_1x;
    info->quality_hdr = rssi.quality_hdr;
    info->signal_hdr = rssi.signal_hdr;
  }
  // Two zero signals count as no reading, so the estimate below replaces them.
  if (!have_rssi || (rssi.signal_1x == 0 && rssi.signal_hdr == 0)) {
    uint32_t f = fnd::getLE32(snap.bytes);
    info->quality_1x = static_cast<uint16_t>(f);
    info->signal_1x = static_cast<uint16_t>(f);
    Diag_Gain_Record gain{};
    if (Diag_TAGraph_Read(&gain) == kMKSuccess) {
      int rx = static_cast<int8_t>(gain.bytes[0]);
      // For rx = -60: -20 - 63.248 truncates to -83, so signal_1x becomes 83 and quality_1x (125 -
      // 83) * 31 / 50 = 26.
      long v = static_cast<long>(std::trunc(static_cast<double>(rx / 3) - 63.248));
      if (v < 0) {
        long c = -v;
        if (c < 75) c = 75;
        if (c > 125) c = 125;
        info->signal_1x = static_cast<uint16_t>(c);
        info->quality_1x = static_cast<uint16_t>((125 - c) * 31 / 50);
      }
    }
    if (info->service_state == 6) {
      // Small values are read as quality, larger ones as signal: 16 gives signal 99, while 100
      // stays as signal and gives quality 15.
      if (f <= 32) {
        info->quality_hdr = static_cast<uint16_t>(f);
        info->signal_hdr = static_cast<uint16_t>(125.0 - 50.0 * f / 31.0);
      } else if (f <= 74) {
        info->quality_hdr = 32;
        info->signal_hdr = 75;
      } else if (f <= 125) {
        info->signal_hdr = static_cast<uint16_t>(f);
        info->quality_hdr = static_cast<uint16_t>((125 - f) * 31 / 50);
      } else {
        info->quality_hdr = 0;
        info->signal_hdr = 125;
      }
    } else {
      info->quality_hdr = 0;
      info->signal_hdr = 118;
    }
  }
  info->dormant = snap.bytes[38] == 4 ? 1 : 0;
  info->roaming = snap.bytes[20] <= 2 ? snap.bytes[20] : 3;
  info->hdr_service = 0;
  if (info->service_state == 6) info->hdr_service = snap.bytes[42] == 1 ? 2 : 1;
  uint16_t a = 0, b = 0;
  if (nam_pcdmach_read(0, &a, &b, nullptr) == kMKSuccess) {
    info->primary_channels[0] = a;
    info->primary_channels[1] = b;
  }
  if (nam_scdmach_read(0, &a, &b, nullptr) == kMKSuccess) {
    info->secondary_channels[0] = a;
    info->secondary_channels[1] = b;
  }
  Diag_Status_Record status{};
  if (Diag_Get_Status(&status) == kMKSuccess) {
    info->status_word1 = fnd::getLE16(&status.bytes[33]);
    info->status_word2 = fnd::getLE16(&status.bytes[38]);
    info->status_word3 = fnd::getLE16(&status.bytes[40]);
  }
  return kMKSuccess;
}

Modemkit_Status Get_Bars(int bars, int* out) {
  if (out == nullptr || bars < 2) return kMKBadArgument;
  *out = -1;
  // Zeroed first because GetNetworkInfo does not write every field on every path.
  Network_Info info{};
  Modemkit_Status st = GetNetworkInfo(&info);
  if (st != kMKSuccess) return st;
  double step = 30.0 / (bars - 1);
  auto count_below = [step](uint16_t quality) {
    int n = 0;
    while (n * step < quality) ++n;
    return n;
  };
  // HDR is preferred whenever its signal is in range; 1x is used only otherwise. With 5 bars the
  // step is 7.5, so quality 16 gives 3.
  if (info.signal_hdr >= 1 && info.signal_hdr <= 117)
    *out = count_below(info.quality_hdr);
  else if (info.signal_1x >= 1 && info.signal_1x <= 124)
    *out = count_below(info.quality_1x);
  return st;
}
