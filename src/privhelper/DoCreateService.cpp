#include "privhelper/DoCreateService.h"

#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "foundation/Strings.h"
#include "foundation/Syslog.h"
#include "privhelper/CommandSet.h"

namespace privhelper {
namespace {

constexpr size_t kStringBufferSize = 1024;

void trace(const std::string& line) { fnd::syslog::debug(line); }

// A request string as a C string of at most 1023 bytes of UTF-8: the status is 100022 when the
// key is missing or not a string, -4960 when it does not convert.
std::int32_t extractString(const fnd::Value& request, const char* key, std::string& out, const char* name) {
  const std::string* s = request[key].string();
  if (!s) {
    trace(fmt::format("*** DoCreateService() - {} doesn't exist\n", name));
    return platform::helper::kStatusBadRequest;
  }
  if (s->size() >= kStringBufferSize || !fnd::isValidUTF8(*s) || s->find('\0') != std::string::npos) {
    trace(fmt::format("*** DoCreateService() - {} failed to convert to a C string\n", name));
    return platform::helper::kStatusConversionFailed;
  }
  out = *s;
  return 0;
}

// A number read as a signed 32-bit integer: YES when the read is exact and the value non-zero.
// A boolean is not a number here.
std::optional<bool> extractFlag(const fnd::Value& request, const char* key) {
  const fnd::Value& v = request[key];
  if (v.isInteger()) {
    std::int64_t i = *v.getInteger();
    bool exact = i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max();
    return exact && i != 0;
  }
  if (v.isReal()) {
    double d = *v.getReal();
    bool exact = d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max() &&
                 static_cast<double>(static_cast<std::int32_t>(d)) == d;
    return exact && d != 0;
  }
  return std::nullopt;
}

// The outcome text as a reply can carry it: malformed UTF-8 and control characters (which an
// XML property list cannot hold) become replacement characters, so the reply always goes out.
std::string replyText(const char* buffer) {
  std::string text = fnd::decodeText(std::string_view(buffer), fnd::TextEncoding::UTF8, true).value_or("");
  for (char& c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

std::int32_t DoCreateService(const platform::helper::PeerCredentials& peer, const fnd::Value& request,
                             fnd::Value& response, const CreateServiceEnvironment* environment) {
  trace("*** Entering DoCreateService()\n");
  std::int32_t status = 0;

  trace("*** DoCreateService() - about to extract OldKeyName\n");
  std::string oldKeyName;
  status = extractString(request, kOldKeyName, oldKeyName, "OldKeyName");
  trace(fmt::format("*** DoCreateService() - extracted OldKeyName - error: {}\n", status));

  trace("*** DoCreateService() - about to extract PathToStream\n");
  std::string pathToStream;
  if (status == 0) {
    status = extractString(request, kPathToStream, pathToStream, "PathToStream");
    trace(fmt::format("*** DoCreateService() - extracted PathToStream - error: {}\n", status));
  }

  trace("*** DoCreateService() - about to extract SaveService\n");
  bool saveService = false;
  if (status == 0) {
    std::optional<bool> flag = extractFlag(request, kSaveService);
    if (!flag) trace("*** DoCreateService() - SaveService doesn't exist\n");
    saveService = flag.value_or(false);
    trace(fmt::format("*** DoCreateService() - extracted SaveService - error: {}\n", 0));
  }

  trace("*** DoCreateService() - about to extract MoveServiceToTop\n");
  bool moveServiceToTop = false;
  if (status == 0) {
    std::optional<bool> flag = extractFlag(request, kMoveServiceToTop);
    if (!flag) trace("*** DoCreateService() - MoveService doesn't exist\n");
    moveServiceToTop = flag.value_or(false);
    trace(fmt::format("*** DoCreateService() - extracted MoveServiceStream - error: {}\n", 0));
  }

  trace("*** DoCreateService() - about to CreateService()\n");
  if (status == 0) {
    char outputBuffer[kCreateServiceOutputSize];
    std::memset(outputBuffer, 0, sizeof outputBuffer);
    CreateServiceEnvironment env = environment ? *environment : CreateServiceEnvironment();
    // Files are read on behalf of the peer, not of the tool.
    env.caller = peer.uid;
    int result = CreateService(env, oldKeyName.c_str(), pathToStream.c_str(), saveService, moveServiceToTop,
                               outputBuffer);
    trace(fmt::format("*** DoCreateService() - CreateService() returned {}\n", result));
    response.set(kResultCode, result);
    outputBuffer[kCreateServiceOutputSize - 1] = '\0';
    if (outputBuffer[0] == '\0') trace("*** DoCreateService() - outputBuffer is empty\n");
    else trace(fmt::format("*** DoCreateService() - outputBuffer is: {}\n", outputBuffer));
    response.set(kResultData, replyText(outputBuffer));
  }

  trace(fmt::format("*** Leaving DoCreateService() with error: {}\n", status));
  return status;
}

}  // namespace privhelper
