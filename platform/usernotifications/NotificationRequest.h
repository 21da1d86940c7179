#pragma once

#include "platform/usernotifications/NotificationContent.h"

#include <string>

namespace platform {

// One notification to deliver at once (there are no triggers). A request whose identifier was
// delivered before by the same centre replaces that notification.
struct NotificationRequest {
    std::string identifier;
    NotificationContent content;

    std::string description() const { return identifier; }
};

}
