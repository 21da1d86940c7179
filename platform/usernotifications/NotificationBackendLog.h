#pragma once

#include "platform/usernotifications/NotificationBackend.h"

#include <string>

namespace platform {

// Shows notifications as info lines of the log, for sessions without a desktop notification
// service. Always authorised.
class NotificationBackendLog final : public NotificationBackend {
public:
    explicit NotificationBackendLog(std::string applicationName);

    void requestAuthorization(AuthorizationCompletion) override;
    void add(const NotificationRequest&, AddCompletion) override;

private:
    std::string m_applicationName;
};

}
