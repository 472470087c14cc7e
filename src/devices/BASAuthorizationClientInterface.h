#pragma once
// The client of the privileged helper tool: sends a "CreateService" request, repairs the tool's
// installation once when the request cannot be delivered, shows an alert when the request fails,
// and answers the reply's "ResultCode" and "ResultData" (or a null value).

#include <memory>
#include <string>

#include "devices/HelperToolKit.h"
#include "foundation/Value.h"

namespace devices {

class BASAuthorizationClientInterface {
 public:
  BASAuthorizationClientInterface() = delete;

  // A dictionary with "ResultCode" (number) and "ResultData" (string), or null. `streamPath` is
  // the filled service template's path, "DELETE" or "RESTORE.SERVICE"; `oldKeyString` the
  // service ID to reuse or delete ("" for none). A null string leaves its key out of the request.
  static fnd::Value createServiceWithRights(AuthorizationRef rights, const char* streamPath, const char* oldKeyString,
                                            bool saveService, bool moveServiceToTopOfList);

  // The kit used (the Linux kit by default) and the bundle identifier (the main bundle's, else
  // the product's).
  static void setKit(std::shared_ptr<HelperToolKit> kit);
  static void setBundleIdentifier(std::string bundleID);

  // The request dictionary, in the order the tool expects its keys.
  static fnd::Value makeRequest(const char* streamPath, const char* oldKeyString, bool saveService,
                                bool moveServiceToTopOfList);
};

}  // namespace devices
