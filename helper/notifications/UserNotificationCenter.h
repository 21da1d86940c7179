#pragma once

#include "framework/model/Device.h"
#include "platform/usernotifications/UserNotificationCenter.h"

#include <functional>
#include <memory>
#include <optional>

namespace ampora {

// The helper's low-battery notifications. Its notification centre is made for the main
// application's bundle identifier (the application identifier) and named after the main
// application, so the notifications belong to it and not to the background helper.
//
// The helper makes one and hands it to the device service; a centre that cannot be made is a
// packaging error and ends the process. postLowBatteryNotification
// may be called from any thread (the device service calls it on the main queue); the
// authorisation and add completions and the delegate call run on the platform centre's queue and
// only log.
class UserNotificationCenter final : public platform::UserNotificationCenterDelegate, public std::enable_shared_from_this<UserNotificationCenter> {
public:
    // Sound, alert and provides-app-notification-settings: 38.
    static constexpr uint32_t authorizationOptions = platform::UserNotificationCenter::sound
        | platform::UserNotificationCenter::alert | platform::UserNotificationCenter::providesAppNotificationSettings;

    // Made for the application identifier, shown as applicationName, and the delegate of its
    // platform centre.
    static std::shared_ptr<UserNotificationCenter> create(std::string applicationName);

    const std::shared_ptr<platform::UserNotificationCenter>& notificationCenter() const { return m_notificationCenter; }

    // Title "Low Battery on %@" with the device's name, subtitle "%d%% of battery remaining" with
    // its level, the default sound, the device's identifier as the request identifier.
    void postLowBatteryNotification(const Device&);

    void didReceiveNotificationResponse(platform::UserNotificationCenter&, const platform::NotificationResponse&, std::function<void()> completionHandler) override;

    explicit UserNotificationCenter(std::shared_ptr<platform::UserNotificationCenter>);

private:
    using Completion = std::function<void(std::optional<platform::Error>)>;
    void addNotificationRequest(const platform::NotificationRequest&, std::optional<platform::Error> authorizationError, Completion);

    const std::shared_ptr<platform::UserNotificationCenter> m_notificationCenter;
};

}
