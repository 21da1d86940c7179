#pragma once

#include "platform/usernotifications/NotificationResponse.h"

#include <functional>

namespace platform {

class UserNotificationCenter;

// Told of the user's responses to the centre's notifications, on the centre's queue. The delegate
// calls `completionHandler` once it has dealt with the response.
class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual void didReceiveNotificationResponse(UserNotificationCenter&, const NotificationResponse&, std::function<void()> completionHandler) = 0;
};

}
