#pragma once

#include "framework/preferences/PreferencesCenter.h"
#include "framework/preferences/PreferencesCenterDelegate.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "platform/appkit/PreferencePane.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Bundle;
class Button;
class GridView;
}

namespace ampora {

class HelperAppAliveStatusChecker;
class RemoteDeviceObserver;

// The General pane of the preferences window, loaded from "GeneralPreferenceViewController": the
// Touch Bar switch (enabled only where the strip can be shown), the menu-bar and low-battery
// notification switches (bound to preferencesCenter), "Check for Updates…", feedback, other apps,
// help and the version labels.
//
//     auto pane = GeneralPreferenceViewController::create(preferencesCenter);
//     window->setContentView(pane->view());   // viewDidLoad: connects to the helper, starts the alive check
//
// Turning the Touch Bar switch writes "showInTouchBar" and, 0.5 s later, terminates every running
// helper (terminateRunningHelpers(false)) when the application's delegate is the main
// application's AppDelegate; the pane's XPC client then starts a new one, which reads the setting.
// The feedback address, home page and help page are the main bundle's Info.plist settings
// "AmporaFeedbackAddress", "AmporaHomePageURL" and "AmporaHelpPageURL".
//
// Key-value coding for the interface file: "bundleVersion" (the main bundle's "CFBundleVersion"),
// "isInDebugMode" (always false), "debugModeString" (always none), "preferencesCenter".
//
// Main thread only, except preferencesCenterDidUpdate() and didUpdateDevices(), which may arrive
// on any thread (the first hops to the main queue, the second only logs).
class GeneralPreferenceViewController : public platform::PreferencePane,
                                        public PreferencesCenterDelegate,
                                        public DeviceObserverRemoteDelegate {
public:
    static constexpr double helperRestartDelay = 0.5;
    static constexpr double helperAliveWaitTime = 20.0;

    // `mainBundle` gives the version, the Info.plist settings and the interface file; the
    // process's main bundle unless a test gives another.
    static std::shared_ptr<GeneralPreferenceViewController> create(std::shared_ptr<PreferencesCenter> preferencesCenter,
        std::shared_ptr<const platform::Bundle> mainBundle = nullptr);
    ~GeneralPreferenceViewController() override;

    std::optional<std::string> nibName() const override { return "GeneralPreferenceViewController"; }
    const platform::Bundle* nibBundle() const override { return m_mainBundle.get(); }
    std::string paneIdentifier() const override { return "general"; }
    std::string paneTitle() const override;
    std::shared_ptr<platform::Image> toolbarItemIcon() const override;

    void viewDidLoad() override;
    void preferencesCenterDidUpdate() override;
    void didUpdateDevices(ConcreteDeviceList devices) override;

    const std::shared_ptr<PreferencesCenter>& preferencesCenter() const { return m_preferencesCenter; }
    const std::shared_ptr<RemoteDeviceObserver>& observer() const { return m_observer; }
    std::optional<std::string> bundleVersion() const;
    // The mailto: URL "provideFeedbackWithSender:" opens.
    std::string feedbackURL() const;

    // Outlets.
    std::shared_ptr<platform::Button> showInTouchBar;
    std::shared_ptr<platform::GridView> gridView;

    platform::AnyValue valueForKey(const std::string& key) const override;

    // Registers the class and its outlets with the interface-class registry (once).
    static void registerInterfaceClass();

    // Use create(); public only for std::make_shared.
    GeneralPreferenceViewController(std::shared_ptr<PreferencesCenter>, std::shared_ptr<const platform::Bundle> mainBundle);

private:
    void toggleShowsInTouchBar(platform::Object* sender);
    void setCheckboxFromPreferences();

    const std::shared_ptr<const platform::Bundle> m_mainBundle;
    const std::shared_ptr<RemoteDeviceObserver> m_observer;
    const std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    std::unique_ptr<HelperAppAliveStatusChecker> m_helperAppAliveStatusChecker;
};

}
