#pragma once
// The helper tool's handler of the "CreateService" request.

#include <cstdint>

#include "foundation/Value.h"
#include "platform/HelperChannel.h"
#include "privhelper/CreateService.h"

namespace privhelper {

// Reads the request's keys, runs CreateService on behalf of the peer and fills "ResultCode" and
// "ResultData" into `response`. Returns the status for the reply's error key: 0, 100022 when
// "OldKeyName" or "PathToStream" is missing or not a string, -4960 when one does not convert.
std::int32_t DoCreateService(const platform::helper::PeerCredentials& peer, const fnd::Value& request,
                             fnd::Value& response, const CreateServiceEnvironment* environment = nullptr);

}  // namespace privhelper
