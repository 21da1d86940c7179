/*
 * Builds the two kinds of error, with their text made once at construction and handed out by both
 * text readers.
 */
#include "framework/sources/mobiledevice/MobileDeviceError.h"

#include "platform/foundation/Error.h"

namespace ampora {

MobileDeviceError MobileDeviceError::error(AMStatus status)
{
    return MobileDeviceError(Case::error, status);
}

MobileDeviceError MobileDeviceError::valueUnavailable()
{
    return MobileDeviceError(Case::valueUnavailable, std::nullopt);
}

// Keeping the text as a member lets what() return a pointer that stays valid as long as the error
// does.
MobileDeviceError::MobileDeviceError(Case kind, std::optional<AMStatus> status)
    : m_case(kind)
    , m_status(status)
    , m_description(platform::Error("AmporaKit.MobileDevice.MobileDeviceError", static_cast<int64_t>(kind)).localizedDescription())
{
}

std::string MobileDeviceError::localizedDescription() const
{
    return m_description;
}

const char* MobileDeviceError::what() const noexcept
{
    return m_description.c_str();
}

}
