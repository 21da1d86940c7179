/*
 * Takes notification requests from callers and passes them on from a queue of its own. Each
 * request goes to the current test recorder if there is one, otherwise to a backend made on first
 * need and then kept. That backend is touched only in blocks on this queue. Responses travel the
 * other way, from the backend through a weak reference to the centre and on to its delegate.
 */
#include "platform/usernotifications/UserNotificationCenter.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/usernotifications/NotificationBackendDBus.h"
#include "platform/usernotifications/NotificationBackendLog.h"
#include "platform/usernotifications/NotificationRecorder.h"

namespace platform {

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::create(std::string bundleIdentifier, std::string applicationName)
{
    if (bundleIdentifier.empty())
        return nullptr;
    if (applicationName.empty())
        applicationName = bundleIdentifier;
    return std::make_shared<UserNotificationCenter>(std::move(bundleIdentifier), std::move(applicationName));
}

// The queue's label is built from the member, because the parameter has already been moved from.
UserNotificationCenter::UserNotificationCenter(std::string bundleIdentifier, std::string applicationName)
    : m_bundleIdentifier(std::move(bundleIdentifier))
    , m_applicationName(std::move(applicationName))
    , m_queue(DispatchQueue::create("platform.usernotifications." + m_bundleIdentifier))
{
}

UserNotificationCenter::~UserNotificationCenter() = default;

void UserNotificationCenter::setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate)
{
    m_delegate.set(std::move(delegate));
}

std::shared_ptr<UserNotificationCenterDelegate> UserNotificationCenter::delegate() const
{
    return m_delegate.get();
}

void UserNotificationCenter::requestAuthorization(uint32_t options, std::function<void(bool, std::optional<Error>)> completion)
{
    m_queue->async([self = shared_from_this(), options, completion = std::move(completion)] {
        // Asked when the block runs, so a recorder made after the centre still takes effect, and
        // no backend is created on its account.
        if (auto* recorder = NotificationRecorder::current()) {
            auto error = recorder->recordAuthorizationRequest(options);
            // A moved-from optional still holds a value, so !error gives the same answer whichever
            // argument is evaluated first.
            completion(!error, std::move(error));
            return;
        }
        if (!self->m_backend)
            self->m_backend = self->makeBackend();
        // The options reach only a recorder; backends have no parameter for them.
        self->m_backend->requestAuthorization(completion);
    });
}

void UserNotificationCenter::add(NotificationRequest request, std::function<void(std::optional<Error>)> completion)
{
    m_queue->async([self = shared_from_this(), request = std::move(request), completion = std::move(completion)] {
        if (auto* recorder = NotificationRecorder::current()) {
            completion(recorder->recordDelivery(self->m_bundleIdentifier, request));
            return;
        }
        if (!self->m_backend)
            self->m_backend = self->makeBackend();
        self->m_backend->add(request, completion);
    });
}

void UserNotificationCenter::deliverResponse(const NotificationResponse& response)
{
    // Without a living delegate the response is dropped. The empty function is the delegate's
    // completion, as nothing here waits for it.
    if (auto delegate = this->delegate())
        delegate->didReceiveNotificationResponse(*this, response, [] { });
}

std::shared_ptr<NotificationBackend> UserNotificationCenter::makeBackend()
{
    // The centre owns the backend, which keeps this handler; a strong reference would stop both
    // from being released.
    std::weak_ptr<UserNotificationCenter> weakSelf = weak_from_this();
    auto respond = [weakSelf](const NotificationResponse& response) {
        if (auto self = weakSelf.lock())
            self->deliverResponse(response);
    };
    // Decided once per centre: after falling back to the log, it stays there even if a session bus
    // turns up later.
    if (auto backend = NotificationBackendDBus::connect(m_applicationName, m_queue, respond))
        return backend;
    return std::make_shared<NotificationBackendLog>(m_applicationName);
}

}
