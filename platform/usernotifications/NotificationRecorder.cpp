/*
 * Keeps what the centres send during a test and answers with the errors the test has set. Test
 * code and the centres' queues may call in at the same time, so all recorded state and both errors
 * are accessed under one mutex, and the getters return copies made while it is held.
 */
#include "platform/usernotifications/NotificationRecorder.h"

namespace platform {

OverrideSlot<NotificationRecorder*>& NotificationRecorder::recorderOverride()
{
    static auto* slot = new OverrideSlot<NotificationRecorder*>; // kept for the process's life
    return *slot;
}

void NotificationRecorder::setAuthorizationError(std::optional<Error> error)
{
    std::lock_guard lock(m_mutex);
    m_authorizationError = std::move(error);
}

void NotificationRecorder::setAddError(std::optional<Error> error)
{
    std::lock_guard lock(m_mutex);
    m_addError = std::move(error);
}

std::vector<uint32_t> NotificationRecorder::authorizationRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_authorizationRequests;
}

std::vector<NotificationRecorder::Delivery> NotificationRecorder::delivered() const
{
    std::lock_guard lock(m_mutex);
    return m_delivered;
}

std::optional<Error> NotificationRecorder::recordAuthorizationRequest(uint32_t options)
{
    std::lock_guard lock(m_mutex);
    // Recorded even when an error is set, unlike a delivery, which is kept only if it succeeds.
    m_authorizationRequests.push_back(options);
    return m_authorizationError;
}

std::optional<Error> NotificationRecorder::recordDelivery(const std::string& bundleIdentifier, const NotificationRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (!m_addError)
        m_delivered.push_back({ bundleIdentifier, request });
    return m_addError;
}

}
