/*
 * Builds the texts of an error from its three fields. The short description tries the user info
 * first, then the system's text for a POSIX code, and last the domain and code; the long one wraps
 * that result and appends the user info.
 */
#include "platform/foundation/Error.h"

#include <cstring>

namespace platform {

namespace {

constexpr std::string_view couldNotComplete = "The operation couldn\u2019t be completed. ";

std::string systemErrorText(int64_t code)
{
    // This relies on the GNU strerror_r, which returns the text and may leave the buffer unused,
    // so the returned pointer is what counts.
    char buffer[256];
    return strerror_r(static_cast<int>(code), buffer, sizeof buffer);
}

} // namespace

Error::Error(std::string domain, int64_t code, Value::Dictionary userInfo)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_userInfo(std::move(userInfo))
{
}

std::optional<std::string> Error::userInfoString(const char* key) const
{
    // An entry that is not a string is treated as absent, so the callers go on to their next
    // fallback.
    auto entry = m_userInfo.find(std::string_view(key));
    if (entry == m_userInfo.end() || !entry->second.stringValue())
        return std::nullopt;
    return *entry->second.stringValue();
}

std::optional<std::string> Error::localizedFailureReason() const
{
    return userInfoString(localizedFailureReasonErrorKey);
}

std::string Error::localizedDescription() const
{
    if (auto description = userInfoString(localizedDescriptionKey))
        return *description;
    std::string text(couldNotComplete);
    if (auto reason = localizedFailureReason())
        return text + *reason;
    // The range check keeps the cast to int in systemErrorText from changing the code.
    if (m_domain == posixDomain && m_code > 0 && m_code <= INT32_MAX)
        return text + systemErrorText(m_code);
    return text + "(" + m_domain + " error " + std::to_string(m_code) + ".)";
}

std::string Error::description() const
{
    std::string text = "Error Domain=" + m_domain + " Code=" + std::to_string(m_code) + " \"" + localizedDescription() + "\"";
    if (m_userInfo.empty())
        return text;
    text += " UserInfo={";
    bool first = true;
    for (const auto& [key, value] : m_userInfo) {
        text += first ? "" : ", ";
        first = false;
        text += key + "=" + value.description();
    }
    return text + "}";
}

} // namespace platform
