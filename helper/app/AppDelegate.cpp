/*
 * Drives the helper from launch on: display settings go to the Touch Bar and menu-bar controllers,
 * reporting and the updater are started, and the listener opens. Changed settings come back
 * through `preferencesCenterDidUpdate()` and take the same route as at launch, through
 * `applyDisplayPreferences()`. The updater calls back to learn which application to relaunch, to
 * announce a found update and to have the running main application ended first. These answers
 * depend on the helper lying inside a main application's bundle; elsewhere the updater part stays
 * idle.
 */
#include "helper/app/AppDelegate.h"

#include "framework/support/Log.h"
#include "helper/app/MainApplicationBundle.h"
#include "helper/menubar/BatteryExtraObserver.h"
#include "helper/menubar/MenuBarController.h"
#include "helper/service/ConnectionCenter.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/Bundle.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/system/SystemVersion.h"
#include "platform/reporting/ReportingClient.h"
#include "platform/updates/Updater.h"
#include "platform/xpc/XPCListener.h"

#include <cstdio>
#include <cstdlib>

namespace ampora {

namespace {

// A missing key and a value that is not a string both give an empty string, so callers need no
// null check.
std::string infoString(const char* key)
{
    auto* value = platform::Bundle::main()->objectForInfoDictionaryKey(key);
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

std::shared_ptr<MenuBarController> makeMenuBarController(std::shared_ptr<DeviceObserver> deviceObserver)
{
    // Version 11.0.0 itself already gets the new controller, while 10.15.7 gets the legacy one.
    // Only the latter needs a battery extra observer, so none is created otherwise.
    if (platform::SystemVersion::isAtLeast({ 11, 0, 0 }))
        return MenuBarController::createNew(std::move(deviceObserver));
    return MenuBarController::createLegacy(std::move(deviceObserver), BatteryExtraObserver::create());
}

}

AppDelegate::AppDelegate(std::shared_ptr<PreferencesCenter> preferencesCenter, std::shared_ptr<DeviceObserver> deviceObserver,
    std::shared_ptr<ConnectionCenter> connectionCenter, std::shared_ptr<platform::XPCListener> xpcListener, TouchBarController::HotKeyCenterProvider hotKeyCenter)
    : m_preferencesCenter(std::move(preferencesCenter))
    , m_connectionCenter(std::move(connectionCenter))
    , m_xpcListener(std::move(xpcListener))
    , m_touchBarController(TouchBarController::create(platform::Bundle::main(), std::move(hotKeyCenter)))
    , m_menuBarController(makeMenuBarController(std::move(deviceObserver)))
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    Log::helperLog().info("did finish launching helper app");
    // Applied directly once, because the delegate set on the next line hears only of later
    // changes.
    applyDisplayPreferences();
    m_preferencesCenter->setDelegate(weak_from_this());
    m_touchBarController->setDelegate(m_connectionCenter);
    platform::ReportingClient::shared()->start(infoString(reportingApplicationSecretKey),
        { platform::ReportingService::analytics, platform::ReportingService::crashes });
    Log::helperLog().info("did start helper app");
    startUpdater();
    m_xpcListener->resume();
}

void AppDelegate::preferencesCenterDidUpdate()
{
    auto main = platform::DispatchQueue::main();
    if (!main->isCurrent()) {
        // The weak pointer lets a queued call lapse if the delegate is gone by then. The settings
        // are read when the block runs, not when it is queued, so it applies the values current at
        // that time.
        main->async([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock())
                self->applyDisplayPreferences();
        });
        return;
    }
    applyDisplayPreferences();
}

// The Touch Bar controller takes showInTouchBar and applies it; the status item is shown exactly
// when showInMenuBar is true.
void AppDelegate::applyDisplayPreferences()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    const bool showInTouchBar = m_preferencesCenter->showInTouchBar();
    m_touchBarController->setShouldShowInTouchBar(showInTouchBar);
    m_touchBarController->applyShowInTouchBarPreference();
    const bool showInMenuBar = m_preferencesCenter->showInMenuBar();
    Log::helperLog().debug("display settings: show in Touch Bar %d, show in menu bar %d", showInTouchBar, showInMenuBar);
    m_menuBarController->statusItem()->setVisible(showInMenuBar);
}

void AppDelegate::startUpdater()
{
    m_updater = platform::Updater::create(mainApplicationBundle());
    if (!m_updater)
        return;
    m_updater->setDelegate(weak_from_this());
    const std::string feed = infoString(updateFeedURLKey);
    // An unusable feed becomes an explicit "none" and is not handed on as a malformed address.
    m_updater->setFeedURL(platform::Updater::isValidURL(feed) ? std::optional(feed) : std::nullopt);
    m_updater->setAutomaticallyDownloadsUpdates(false);
    m_updater->setAutomaticallyChecksForUpdates(true);
    m_updater->checkForUpdatesInBackground();
}

void AppDelegate::checkForUpdates()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_updater)
        m_updater->checkForUpdates();
}

std::optional<std::string> AppDelegate::pathToRelaunchForUpdater(platform::Updater&)
{
    auto bundle = mainApplicationBundle();
    return bundle ? std::optional(bundle->bundlePath()) : std::nullopt;
}

void AppDelegate::updaterDidFindValidUpdate(platform::Updater& updater)
{
    // The check started at launch runs in the background; when it finds something, this
    // interactive check brings the update before the user.
    updater.checkForUpdates();
}

void AppDelegate::updaterWillRelaunchApplication(platform::Updater&)
{
    auto bundle = mainApplicationBundle();
    if (!bundle)
        return;
    auto identifier = bundle->bundleIdentifier();
    // Without an identifier the running application cannot be looked up, so the helper stops with
    // a message before the relaunch goes on.
    if (!identifier) {
        std::fprintf(stderr, "fatal: the main application bundle %s has no identifier\n", bundle->bundlePath().c_str());
        std::abort();
    }
    auto running = platform::RunningApplication::runningApplicationsWithBundleIdentifier(*identifier);
    // Finding no running instance is normal, as the helper can run without the main application;
    // there is then nothing to end.
    if (!running.empty())
        running.front()->forceTerminate();
}

}
