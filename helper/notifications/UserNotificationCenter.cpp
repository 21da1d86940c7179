/*
 * Posts a low-battery notification in two asynchronous steps and logs how each ends.
 * postLowBatteryNotification builds the whole request up front and asks for authorisation; the
 * reply goes to addNotificationRequest, which either passes on the authorisation error or adds the
 * request. The completion handed along the way receives the final outcome, so the success line is
 * written only after the add has gone through. A delegate call for a response is logged and
 * completed at once.
 */
#include "helper/notifications/UserNotificationCenter.h"

#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Localization.h"
#include "framework/support/Log.h"

#include <cstdio>
#include <cstdlib>

namespace ampora {

std::shared_ptr<UserNotificationCenter> UserNotificationCenter::create(std::string applicationName)
{
    auto notificationCenter = platform::UserNotificationCenter::create(std::string(applicationIdentifier), std::move(applicationName));
    if (!notificationCenter) {
        std::fputs("fatal: no notification centre for the main application's identifier\n", stderr);
        std::abort();
    }
    auto center = std::make_shared<UserNotificationCenter>(notificationCenter);
    // Set after construction because the delegate is passed as a shared_ptr, which the constructor
    // cannot yet obtain for its own object.
    notificationCenter->setDelegate(center);
    return center;
}

UserNotificationCenter::UserNotificationCenter(std::shared_ptr<platform::UserNotificationCenter> notificationCenter)
    : m_notificationCenter(std::move(notificationCenter))
{
}

void UserNotificationCenter::postLowBatteryNotification(const Device& device)
{
    const auto& log = Log::helperLog();
    const std::string identifier = device.identifier();
    log.debug("posting low battery notification for device %@", identifier);

    platform::NotificationRequest request;
    request.identifier = identifier;
    request.content.title = platform::formatLog(localized("Low Battery on %@"), device.deviceName());
    // The doubled percent sign prints one, so a level of 7 reads "7% of battery remaining".
    request.content.subtitle = platform::formatLog(localized("%d%% of battery remaining"), device.batteryPercentLevel());
    request.content.sound = platform::NotificationContent::Sound::defaultSound;
    log.debug("adding notification request %@", request.identifier);

    // The captured pointer keeps this object alive until the reply arrives, even when the caller
    // drops its own. shared_from_this throws if no shared_ptr owns the object.
    auto self = shared_from_this();
    m_notificationCenter->requestAuthorization(authorizationOptions, [self, request, identifier](bool, std::optional<platform::Error> error) {
        if (error)
            Log::helperLog().error("error requesting notification authorization: %@", error->localizedDescription());
        self->addNotificationRequest(request, error, [identifier](std::optional<platform::Error> outcome) {
            if (!outcome)
                Log::helperLog().info("succesfully sent low battery notification for device %@", identifier);
        });
    });
}

void UserNotificationCenter::addNotificationRequest(const platform::NotificationRequest& request, std::optional<platform::Error> authorizationError, Completion completion)
{
    // The caller has logged this error already, so it is only passed on, and the request is not
    // added.
    if (authorizationError) {
        completion(authorizationError);
        return;
    }
    m_notificationCenter->add(request, [identifier = request.identifier, completion = std::move(completion)](std::optional<platform::Error> error) {
        if (error)
            Log::helperLog().error("error adding notification request: %@", error->localizedDescription());
        else
            Log::helperLog().debug("succesfully added notification request %@", identifier);
        completion(error);
    });
}

void UserNotificationCenter::didReceiveNotificationResponse(platform::UserNotificationCenter&, const platform::NotificationResponse& response, std::function<void()> completionHandler)
{
    Log::helperLog().info("did receive notification response %@", response);
    completionHandler();
}

}
