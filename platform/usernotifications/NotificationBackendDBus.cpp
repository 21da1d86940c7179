#include "platform/usernotifications/NotificationBackendDBus.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/usernotifications/UserNotificationsLog.h"

#include <cstring>
#include <systemd/sd-bus.h>

namespace platform {

namespace {

constexpr const char* serviceName = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interfaceName = "org.freedesktop.Notifications";
constexpr uint64_t callTimeoutMicroseconds = 5'000'000;

Error errorFrom(const sd_bus_error& busError, int result)
{
    const char* message = busError.message ? busError.message : strerror(-result);
    return Error(busError.name ? busError.name : "org.freedesktop.DBus.Error.Failed", -result,
        { { Error::localizedDescriptionKey, Value(message) } });
}

// Builds and sends Notify; answers the id the service gave the notification.
int callNotify(sd_bus* bus, const std::string& applicationName, uint32_t replacesID, const NotificationContent& content, sd_bus_error* busError, uint32_t* id)
{
    sd_bus_message* message = nullptr;
    sd_bus_message* reply = nullptr;
    int result = sd_bus_message_new_method_call(bus, &message, serviceName, objectPath, interfaceName, "Notify");
    if (result >= 0)
        result = sd_bus_message_append(message, "susss", applicationName.c_str(), replacesID, "", content.title.c_str(), content.subtitle.c_str());
    if (result >= 0)
        result = sd_bus_message_append(message, "as", 2, "default", "");
    if (result >= 0)
        result = sd_bus_message_open_container(message, 'a', "{sv}");
    if (result >= 0 && content.sound == NotificationContent::Sound::defaultSound)
        result = sd_bus_message_append(message, "{sv}", "sound-name", "s", "message-new-instant");
    if (result >= 0)
        result = sd_bus_message_close_container(message);
    if (result >= 0)
        result = sd_bus_message_append(message, "i", -1);
    if (result >= 0)
        result = sd_bus_call(bus, message, callTimeoutMicroseconds, busError, &reply);
    if (result >= 0)
        result = sd_bus_message_read(reply, "u", id);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(message);
    return result;
}

}

std::shared_ptr<NotificationBackendDBus> NotificationBackendDBus::connect(std::string applicationName, std::shared_ptr<DispatchQueue> queue, ResponseHandler respond)
{
    sd_bus* bus = nullptr;
    if (int result = sd_bus_open_user(&bus); result < 0) {
        userNotificationsLog().debug("no session bus: %s", strerror(-result));
        return nullptr;
    }
    auto backend = std::make_shared<NotificationBackendDBus>(bus, std::move(applicationName), std::move(queue), std::move(respond));
    sd_bus_match_signal(bus, &backend->m_actionSlot, serviceName, objectPath, interfaceName, "ActionInvoked", actionInvoked, backend.get());
    backend->armWatch();
    return backend;
}

NotificationBackendDBus::NotificationBackendDBus(sd_bus* bus, std::string applicationName, std::shared_ptr<DispatchQueue> queue, ResponseHandler respond)
    : m_bus(bus)
    , m_applicationName(std::move(applicationName))
    , m_queue(std::move(queue))
    , m_respond(std::move(respond))
{
    sd_bus_set_method_call_timeout(m_bus, callTimeoutMicroseconds);
}

NotificationBackendDBus::~NotificationBackendDBus()
{
    {
        std::lock_guard lock(m_watchMutex);
        m_watch.reset();
    }
    sd_bus_slot_unref(m_actionSlot);
    sd_bus_flush_close_unref(m_bus);
}

void NotificationBackendDBus::requestAuthorization(AuthorizationCompletion completion)
{
    sd_bus_error busError = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int result = sd_bus_call_method(m_bus, serviceName, objectPath, interfaceName, "GetCapabilities", &busError, &reply, "");
    std::optional<Error> error;
    if (result < 0)
        error = errorFrom(busError, result);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&busError);
    processIncoming();
    completion(!error, std::move(error));
}

void NotificationBackendDBus::add(const NotificationRequest& request, AddCompletion completion)
{
    auto known = m_notificationIDs.find(request.identifier);
    uint32_t id = 0;
    sd_bus_error busError = SD_BUS_ERROR_NULL;
    int result = callNotify(m_bus, m_applicationName, known == m_notificationIDs.end() ? 0 : known->second, request.content, &busError, &id);
    std::optional<Error> error;
    if (result < 0)
        error = errorFrom(busError, result);
    else
        m_notificationIDs[request.identifier] = id;
    sd_bus_error_free(&busError);
    processIncoming();
    completion(std::move(error));
}

int NotificationBackendDBus::actionInvoked(sd_bus_message* message, void* userData, sd_bus_error*)
{
    auto* backend = static_cast<NotificationBackendDBus*>(userData);
    uint32_t id = 0;
    const char* action = nullptr;
    if (sd_bus_message_read(message, "us", &id, &action) < 0)
        return 0;
    for (const auto& [identifier, notificationID] : backend->m_notificationIDs) {
        if (notificationID == id) {
            backend->m_respond({ identifier, action });
            break;
        }
    }
    return 0;
}

void NotificationBackendDBus::armWatch()
{
    if (m_broken)
        return;
    std::weak_ptr<NotificationBackendDBus> weakSelf = weak_from_this();
    auto watch = RunLoop::main().addFileDescriptor(sd_bus_get_fd(m_bus), [weakSelf] {
        if (auto self = weakSelf.lock())
            self->busReadable();
    });
    std::lock_guard lock(m_watchMutex);
    m_watch = std::move(watch);
}

// Main thread. The watch is level-triggered: it is paused until the queue has read what is there.
void NotificationBackendDBus::busReadable()
{
    Subscription paused;
    {
        std::lock_guard lock(m_watchMutex);
        paused = std::move(m_watch);
    }
    if (!paused)
        return;
    paused.reset();
    std::weak_ptr<NotificationBackendDBus> weakSelf = weak_from_this();
    m_queue->async([weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->processIncoming();
            self->armWatch();
        }
    });
}

void NotificationBackendDBus::processIncoming()
{
    int result = 0;
    while (!m_broken && (result = sd_bus_process(m_bus, nullptr)) > 0) { }
    if (result < 0 && !m_broken) {
        m_broken = true;
        userNotificationsLog().error("lost the session bus: %s", strerror(-result));
    }
}

}
