#pragma once

#include "platform/base/Subscription.h"
#include "platform/usernotifications/NotificationBackend.h"
#include "platform/usernotifications/NotificationResponse.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <systemd/sd-bus.h>

namespace platform {

class DispatchQueue;

// The desktop notification service (org.freedesktop.Notifications) on the session bus, through
// sd-bus. Notify carries the application name, the title as summary, the subtitle as body, a
// "default" action (so activating the notification comes back as a response), the freedesktop
// "message-new-instant" sound name as a hint when the content asks for the default sound, and as
// replaces_id the id the service gave the last notification of the same request identifier.
//
// The bus connection belongs to the centre's queue: every call and every read of incoming signals
// happens there. The main run loop watches the connection and hands incoming messages to the queue.
class NotificationBackendDBus final : public NotificationBackend, public std::enable_shared_from_this<NotificationBackendDBus> {
public:
    using ResponseHandler = std::function<void(const NotificationResponse&)>;

    // On `queue`. nullptr when no session bus can be reached.
    static std::shared_ptr<NotificationBackendDBus> connect(std::string applicationName, std::shared_ptr<DispatchQueue> queue, ResponseHandler);
    ~NotificationBackendDBus() override;

    // Authorisation asks the service for its capabilities: an error means it cannot be reached.
    void requestAuthorization(AuthorizationCompletion) override;
    void add(const NotificationRequest&, AddCompletion) override;

    NotificationBackendDBus(sd_bus*, std::string applicationName, std::shared_ptr<DispatchQueue>, ResponseHandler);

private:
    static int actionInvoked(sd_bus_message*, void* userData, sd_bus_error*);
    void armWatch();
    void busReadable();
    void processIncoming();

    sd_bus* const m_bus;
    sd_bus_slot* m_actionSlot = nullptr;
    const std::string m_applicationName;
    const std::shared_ptr<DispatchQueue> m_queue;
    const ResponseHandler m_respond;
    // On m_queue: the id the service gave each request identifier's latest notification.
    std::map<std::string, uint32_t, std::less<>> m_notificationIDs;
    bool m_broken = false;
    std::mutex m_watchMutex;
    Subscription m_watch;
};

}
