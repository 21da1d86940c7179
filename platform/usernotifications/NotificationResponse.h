#pragma once

#include <string>

namespace platform {

// The user's reaction to a delivered notification: which request, and which action ("default"
// for activating the notification itself).
struct NotificationResponse {
    std::string requestIdentifier;
    std::string actionIdentifier;

    std::string description() const { return "<response " + actionIdentifier + " to " + requestIdentifier + ">"; }
};

}
