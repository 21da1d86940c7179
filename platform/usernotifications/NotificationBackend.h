#pragma once

#include "platform/foundation/Error.h"
#include "platform/usernotifications/NotificationRequest.h"

#include <functional>
#include <optional>

namespace platform {

// Where a UserNotificationCenter's requests go; internal to this area. Every member is called on
// the centre's queue and calls its completion there, once.
class NotificationBackend {
public:
    using AuthorizationCompletion = std::function<void(bool granted, std::optional<Error>)>;
    using AddCompletion = std::function<void(std::optional<Error>)>;

    virtual ~NotificationBackend() = default;
    virtual void requestAuthorization(AuthorizationCompletion) = 0;
    virtual void add(const NotificationRequest&, AddCompletion) = 0;
};

}
