#pragma once

#include "platform/base/Recorder.h"
#include "platform/foundation/Error.h"
#include "platform/usernotifications/NotificationRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The fake backend of user notifications, for tests. While a recorder exists, every
// UserNotificationCenter in the process (made before or after it) records its authorisation
// requests and notifications here instead of showing them, and answers with the errors the test
// set (none by default). A recorder made while another exists takes over until it is destroyed.
//
//     platform::NotificationRecorder notifications;
//     codeUnderTest();
//     environment.runUntilIdle();
//     ASSERT_EQ(notifications.delivered().size(), 1u);
//
// Thread-safe.
class NotificationRecorder final : public Recorder<NotificationRecorder> {
public:
    struct Delivery {
        std::string bundleIdentifier;
        NotificationRequest request;
    };

    static OverrideSlot<NotificationRecorder*>& recorderOverride();

    void setAuthorizationError(std::optional<Error>);
    void setAddError(std::optional<Error>);

    std::vector<uint32_t> authorizationRequests() const;
    // Only the requests that were answered without an error.
    std::vector<Delivery> delivered() const;

    // Called by the centres.
    std::optional<Error> recordAuthorizationRequest(uint32_t options);
    std::optional<Error> recordDelivery(const std::string& bundleIdentifier, const NotificationRequest&);

private:
    std::optional<Error> m_authorizationError;
    std::optional<Error> m_addError;
    std::vector<uint32_t> m_authorizationRequests;
    std::vector<Delivery> m_delivered;
};

}
