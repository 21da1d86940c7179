#pragma once

#include "platform/usernotifications/NotificationBackend.h"
#include "platform/usernotifications/NotificationResponse.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class DBusConnection;
class DispatchQueue;

// The desktop notification service (org.freedesktop.Notifications) on the process's session-bus
// connection (DBusConnection::sessionBus()). Notify carries the application name, the title as
// summary, the subtitle as body, a "default" action (so activating the notification comes back as
// a response), the freedesktop "message-new-instant" sound name as a hint when the content asks
// for the default sound, and as replaces_id the id the service gave the last notification of the
// same request identifier.
//
// Threads: called on the centre's queue, where completions and responses are delivered too. The
// connection is the main run loop's: each request goes there and waits for the one before it, so
// a notification always knows the id of the one it replaces; nothing blocks the centre's queue.
class NotificationBackendDBus final : public NotificationBackend {
public:
    using ResponseHandler = std::function<void(const NotificationResponse&)>;

    // nullptr when no session bus can be reached.
    static std::shared_ptr<NotificationBackendDBus> connect(std::string applicationName, std::shared_ptr<DispatchQueue> queue, ResponseHandler);
    ~NotificationBackendDBus() override;

    // Authorisation asks the service for its capabilities: an error means it cannot be reached.
    void requestAuthorization(AuthorizationCompletion) override;
    void add(const NotificationRequest&, AddCompletion) override;

    struct Session;
    explicit NotificationBackendDBus(std::shared_ptr<Session>);

private:
    // Main thread only; released there.
    std::shared_ptr<Session> m_session;
};

}
