#pragma once
// The program's libcurl, opened at the first transfer and closed again once unused for a while
// (On_Demand_Curl.cpp).

namespace platform {

// Whether libcurl is open now (asking opens nothing).
bool Curl_Library_Is_Open();
// Closes libcurl now when no handle of it is alive and no call into it is under way; true when it
// is closed afterwards.
bool Close_Curl_Library_If_Unused();
// `hook` (or none) is called on the thread that closes libcurl, right before each closing: the
// transfers have been over for a while then.
void Set_Curl_Closing_Hook(void (*hook)());

}  // namespace platform
