#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// An error as the platform reports it: a domain, a code and a user-info dictionary.
//
//   platform::Error error(platform::Error::posixDomain, EINVAL, {
//       { platform::Error::localizedFailureReasonErrorKey, platform::Value("The bundle has no identifier.") } });
//   log.error("registration failed: %@", error);   // %@ writes description()
//
// A value type; immutable after construction, so it may be read from any thread.
class Error {
public:
    static constexpr const char* posixDomain = "NSPOSIXErrorDomain";
    static constexpr const char* localizedDescriptionKey = "NSLocalizedDescription";
    static constexpr const char* localizedFailureReasonErrorKey = "NSLocalizedFailureReason";
    static constexpr const char* urlErrorKey = "NSURL";
    static constexpr const char* filePathErrorKey = "NSFilePath";

    Error(std::string domain, int64_t code, Value::Dictionary userInfo = {});

    const std::string& domain() const { return m_domain; }
    int64_t code() const { return m_code; }
    const Value::Dictionary& userInfo() const { return m_userInfo; }

    // The user-info description when there is one; otherwise "The operation couldn’t be
    // completed. " followed by the failure reason, or for the POSIX domain the system's text for
    // the code, or "(<domain> error <code>.)".
    std::string localizedDescription() const;
    std::optional<std::string> localizedFailureReason() const;

    // Error Domain=<domain> Code=<code> "<localizedDescription>" UserInfo={key=value, ...}
    // (the UserInfo part only when there is user info).
    std::string description() const;

    bool operator==(const Error&) const = default;

private:
    std::optional<std::string> userInfoString(const char* key) const;

    std::string m_domain;
    int64_t m_code;
    Value::Dictionary m_userInfo;
};

} // namespace platform
