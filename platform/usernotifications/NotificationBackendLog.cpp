/*
 * Stands in for a notification service by writing each notification to the log. Completions are
 * called directly, before the method returns and on the caller's thread, and report success.
 */
#include "platform/usernotifications/NotificationBackendLog.h"

#include "platform/usernotifications/UserNotificationsLog.h"

namespace platform {

NotificationBackendLog::NotificationBackendLog(std::string applicationName)
    : m_applicationName(std::move(applicationName))
{
    // Logged once per backend, to explain why the notifications that follow appear only in the
    // log.
    userNotificationsLog().info("no desktop notification service on a session bus; notifications of %@ go to the log", m_applicationName);
}

void NotificationBackendLog::requestAuthorization(AuthorizationCompletion completion)
{
    completion(true, std::nullopt);
}

void NotificationBackendLog::add(const NotificationRequest& request, AddCompletion completion)
{
    userNotificationsLog().info("notification %@ from %@: %@: %@", request.identifier, m_applicationName, request.content.title, request.content.subtitle);
    completion(std::nullopt);
}

}
