/*
 * Turns statuses from the layer below into the result codes that exported operations return, and
 * holds the service programming code check and the sleep they share. The maps differ on purpose of
 * use: one status can give different codes, so an operation must keep to its own map. Statuses a
 * map does not list become 204.
 */
#include "modemkit/Api_Common.h"

#include <chrono>
#include <thread>

#include "modemkit/Diag_Commands.h"

int Full_Map(Modemkit_Status s) {
  // The cast to int lets plain numbers stand as cases beside the named statuses.
  switch (static_cast<int>(s)) {
    case kMKSuccess: return 0;
    case kMKErrorReply13:
    case kMKErrorReply14:
    case kMKNotSupported:
    case kMKNotOnModel: return 212;
    case kMKErrorReply15: return 210;
    case kMKErrorReply47:
    case kMKErrorReply42: return 404;
    case kMKTimeout: return 200;
    case kMKBadArgument: return 209;
    case kMKWriteFailed: return 405;
    case kMKBadReply: return 216;
    case kMKModeMismatch: return 105;
    case kMKBufferTooSmall: return 206;
    case 16: return 201;
    case kMKNoDeviceFile: return 100;
    case 29: return 300;
    case 34: return 211;
    case kMKAlreadyStarted: return 202;
    case kMKBusy: return 101;
    case kMKFieldTestOn: return 220;
    case kMKFieldTestOff: return 221;
    case kMKNoMemory: return 205;
    case kMKSMSEmpty: return 600;
    default: return 204;
  }
}

int Radio_Map(Modemkit_Status s) {
  switch (s) {
    case kMKSuccess: return 0;
    case kMKTimeout: return 200;
    // A failed write counts as 101 here, the same as busy, where Full_Map and Profile_Map give
    // 405.
    case kMKWriteFailed: return 101;
    case kMKModeMismatch: return 105;
    case kMKNoDeviceFile: return 100;
    case kMKBusy: return 101;
    default: return 204;
  }
}

int Profile_Map(Modemkit_Status s) {
  switch (s) {
    case kMKSuccess: return 0;
    case kMKErrorReply42: return 404;
    case kMKTimeout: return 200;
    case kMKWriteFailed: return 405;
    default: return 204;
  }
}

int GPS_Map(Modemkit_Status s) {
  if (s == kMKSuccess) return 0;
  return (s == kMKErrorReply13 || s == kMKErrorReply14) ? 212 : 204;
}

bool SPC_Accepted(const char* spc) {
  if (spc == nullptr || spc[0] == '\0') return false;
  bool accepted = false;
  // Both the exchange and the card's verdict must be good; a failed exchange looks like a refused
  // code to the caller.
  return Diag_SPC(spc, &accepted) == kMKSuccess && accepted;
}

void Sleep_Units(uint32_t seconds) {
  // Widened to 64 bits before multiplying, so a large count cannot overflow. The unit sets the
  // real length of a protocol second.
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<uint64_t>(seconds) * Modemkit_Time_Unit_Ms()));
}
