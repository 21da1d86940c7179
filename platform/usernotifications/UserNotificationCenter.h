#pragma once

#include "platform/base/WeakDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/usernotifications/NotificationRequest.h"
#include "platform/usernotifications/UserNotificationCenterDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class DispatchQueue;
class NotificationBackend;

// Posts desktop notifications on behalf of an application, named by its bundle identifier.
//
//     auto center = platform::UserNotificationCenter::create("org.example.App", "Example");
//     center->requestAuthorization(UserNotificationCenter::alert | UserNotificationCenter::sound,
//         [](bool granted, std::optional<Error> error) { ... });
//     center->add({ "battery", { "Low Battery", "5% remaining", NotificationContent::Sound::defaultSound } },
//         [](std::optional<Error> error) { ... });
//
// Backend, chosen when the centre is made: the desktop notification service on the session D-Bus
// when the bus can be reached (application name, summary = title, body = subtitle, the default
// sound as a hint, the earlier notification of the same identifier replaced), otherwise the log
// (one info line per notification). While a NotificationRecorder exists, every centre hands its
// requests to the recorder instead.
//
// Every member may be called from any thread. Completions and delegate calls run on the centre's
// own serial queue, never on the caller's stack. The delegate is held weakly.
class UserNotificationCenter : public std::enable_shared_from_this<UserNotificationCenter> {
public:
    // Authorisation options, as bits.
    static constexpr uint32_t badge = 1 << 0;
    static constexpr uint32_t sound = 1 << 1;
    static constexpr uint32_t alert = 1 << 2;
    static constexpr uint32_t providesAppNotificationSettings = 1 << 5;

    // nullptr when the bundle identifier is empty. `applicationName` is what the desktop shows as
    // the sender; empty: the bundle identifier.
    static std::shared_ptr<UserNotificationCenter> create(std::string bundleIdentifier, std::string applicationName);
    ~UserNotificationCenter();

    const std::string& bundleIdentifier() const { return m_bundleIdentifier; }
    const std::string& applicationName() const { return m_applicationName; }

    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate>);
    std::shared_ptr<UserNotificationCenterDelegate> delegate() const;

    // Desktop notifications need no permission: the answer is granted unless the notification
    // service cannot be reached, which comes back as an error.
    void requestAuthorization(uint32_t options, std::function<void(bool granted, std::optional<Error>)> completion);
    void add(NotificationRequest, std::function<void(std::optional<Error>)> completion);

    // Called by the backends on the centre's queue.
    void deliverResponse(const NotificationResponse&);

    UserNotificationCenter(std::string bundleIdentifier, std::string applicationName);

private:
    std::shared_ptr<NotificationBackend> makeBackend();

    const std::string m_bundleIdentifier;
    const std::string m_applicationName;
    const std::shared_ptr<DispatchQueue> m_queue;
    // Touched only on m_queue.
    std::shared_ptr<NotificationBackend> m_backend;
    WeakDelegate<UserNotificationCenterDelegate> m_delegate;
};

}
