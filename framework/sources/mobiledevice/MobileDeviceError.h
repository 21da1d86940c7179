#pragma once

#include "platform/mobiledevice/MobileDeviceFramework.h"

#include <exception>
#include <optional>
#include <string>

namespace ampora {

// What the operations of MobileDevice throw: a framework call failed with a non-zero status
// (`error`), or the device did not give a value that a read needs (`valueUnavailable`).
// A value type; safe to read from any thread.
class MobileDeviceError : public std::exception {
public:
    enum class Case { error, valueUnavailable };

    static MobileDeviceError error(AMStatus status);
    static MobileDeviceError valueUnavailable();

    Case kind() const { return m_case; }
    // The status of an `error`; none for `valueUnavailable`.
    std::optional<AMStatus> status() const { return m_status; }

    // "The operation couldn’t be completed. (AmporaKit.MobileDevice.MobileDeviceError error <n>.)",
    // n being the case's position (0 for `error`, 1 for `valueUnavailable`).
    std::string localizedDescription() const;
    const char* what() const noexcept override;

private:
    MobileDeviceError(Case kind, std::optional<AMStatus> status);

    Case m_case;
    std::optional<AMStatus> m_status;
    std::string m_description;
};

}
