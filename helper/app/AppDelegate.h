#pragma once

#include "framework/preferences/PreferencesCenter.h"
#include "helper/touchbar/TouchBarController.h"
#include "platform/appkit/ApplicationDelegate.h"
#include "platform/updates/UpdaterDelegate.h"

#include <memory>

namespace platform {
class Updater;
class XPCListener;
}

namespace ampora {

class ConnectionCenter;
class DeviceObserver;
class MenuBarController;

// The helper's application delegate. When launching has finished it applies the two display
// settings, follows later changes of the shared settings, starts the crash and usage reporting
// client and the software-update glue, and resumes the XPC listener last, so that no client is
// served before the helper is set up. It is also the updater's delegate, so that an update
// relaunches the main application rather than the helper.
//
// Settings of the glue come from the helper's Info.plist: "AmporaUpdateFeedURL" (a URL; anything
// else means no feed) and "AmporaReportingApplicationSecret" (never logged).
//
// Main thread, except preferencesCenterDidUpdate(), which may come on any thread and is forwarded
// to the main queue.
class AppDelegate final : public platform::ApplicationDelegate,
                          public PreferencesCenterDelegate,
                          public platform::UpdaterDelegate,
                          public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* updateFeedURLKey = "AmporaUpdateFeedURL";
    static constexpr const char* reportingApplicationSecretKey = "AmporaReportingApplicationSecret";

    // Makes the Touch Bar controller (its strip's items come from the main bundle's resources; its
    // modifier-key monitor from `hotKeyCenter`, asked only once the setting is on), then the
    // menu-bar controller suited to the system (the new one from the 11.0 generation, else the
    // legacy one with the battery extra's observer), which creates the status item.
    AppDelegate(std::shared_ptr<PreferencesCenter>, std::shared_ptr<DeviceObserver>, std::shared_ptr<ConnectionCenter>, std::shared_ptr<platform::XPCListener>,
        TouchBarController::HotKeyCenterProvider hotKeyCenter = HotKeyCenter::shared);

    void applicationDidFinishLaunching() override;
    void preferencesCenterDidUpdate() override;

    // None until launching has finished, or when the helper lies in no main application.
    const std::shared_ptr<platform::Updater>& updater() const { return m_updater; }
    const std::shared_ptr<MenuBarController>& menuBarController() const { return m_menuBarController; }
    // A client's request: an interactive check when there is an updater, else nothing.
    void checkForUpdates();
    const std::shared_ptr<TouchBarController>& touchBarController() const { return m_touchBarController; }

    std::optional<std::string> pathToRelaunchForUpdater(platform::Updater&) override;
    void updaterDidFindValidUpdate(platform::Updater&) override;
    void updaterWillRelaunchApplication(platform::Updater&) override;

private:
    void applyDisplayPreferences();
    void startUpdater();

    const std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    const std::shared_ptr<ConnectionCenter> m_connectionCenter;
    const std::shared_ptr<platform::XPCListener> m_xpcListener;
    const std::shared_ptr<TouchBarController> m_touchBarController;
    const std::shared_ptr<MenuBarController> m_menuBarController;
    std::shared_ptr<platform::Updater> m_updater;
};

}
