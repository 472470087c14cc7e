// Starting and ending the card session: the port and its reader (Diag_Loader), the card's
// identification (Card_Capabilities), the event report and log masks (Diag_Dispatcher), and at the
// end the GPS reader and the serial change.
#pragma once

#include "modemkit/Diag_Loader.h"

Modemkit_Status StartupLoader(const char* path);
Modemkit_Status ShutdownLoader(bool send_serial_change);
