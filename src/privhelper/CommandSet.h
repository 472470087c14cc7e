#pragma once
// The helper tool's command table, shared by privhelper and the application: each command with
// the authorization right that guards it. The table ends with an entry whose fields are empty.

#include <string>

#include "foundation/Value.h"

namespace privhelper {

// The application's bundle identifier; it names the right, the socket, the installed tool and its
// job.
constexpr const char* kBundleIdentifier = "com.ostrowave.cell.mac.faroline.connectionmanager";

struct BASCommandSpec {
  const char* commandName;
  const char* rightName;
  const char* rightDefaultRule;  // the rule a right gets when it is first defined
  const char* rightDescriptionKey;
  const void* userData;
};

// "CreateService" guarded by "<bundle id>.CreateService" (administrator authentication).
extern const BASCommandSpec kBASAuthorizationCommandSet[];

constexpr const char* kCreateServiceCommand = "CreateService";
// The standard rule that asks for an administrator's name and password.
constexpr const char* kRuleAuthenticateAsAdmin = "authenticate-admin";

// Request and reply keys.
constexpr const char* kOldKeyName = "OldKeyName";
constexpr const char* kPathToStream = "PathToStream";
constexpr const char* kSaveService = "SaveService";
constexpr const char* kMoveServiceToTop = "MoveServiceToTop";
constexpr const char* kResultCode = "ResultCode";
constexpr const char* kResultData = "ResultData";

// Special values of PathToStream, and the markers around the service ID in the outcome text.
constexpr const char* kDeletePath = "DELETE";
constexpr const char* kRestorePath = "RESTORE.SERVICE";
constexpr const char* kServiceIDMarker = "XXZZXXVV";

// The right that guards `commandName`; empty for an unknown command.
std::string rightForCommand(const std::string& commandName);

// The service ID between the first two markers of an outcome text; empty when there is none.
std::string serviceIDFromResult(const std::string& resultData);

// The installed tool's job description: Label the bundle identifier, Disabled, OnDemand,
// ProgramArguments (the installed tool's path), ServiceIPC, and the socket entry "MasterSocket"
// (Unix, Stream, the socket path, mode 438).
fnd::Value helperToolJob(const std::string& bundleID);

}  // namespace privhelper
