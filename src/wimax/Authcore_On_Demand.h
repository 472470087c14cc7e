#pragma once
// The EAP framework's variables as the WiMAX glue reaches them. The framework (libauthcore.so) is
// opened when the first connection sets it up (Authcore_On_Demand.cpp holds the stand-ins of its
// functions), so its variables are reached through its handle instead of being linked.

#include "authcore/Log.h"
#include "authcore/RasEapRecords.h"

namespace wimax {

// The framework's variables (pEapInput, pEapUserData, gSupplicantLog), loading the framework;
// nullptr when it cannot be loaded.
PPP_EAP_INPUT** Authcore_Eap_Input();
unsigned char** Authcore_Eap_User_Data();
SupplicantLogFunction* Authcore_Log_Hook();

// Routes the framework's log lines to `hook` unless they go elsewhere already: at once when the
// framework is loaded, else as soon as it is (asking does not load it).
void Route_Authcore_Log(SupplicantLogFunction hook);

}  // namespace wimax
