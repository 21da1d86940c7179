#pragma once

#include "framework/preferences/PreferencesCenter.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"
#include "platform/appkit/PreferencePane.h"
#include "platform/appkit/TableViewDelegate.h"
#include "platform/base/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ArrayController;
class Bundle;
class Button;
class Slider;
class TableView;
class TextField;
class View;
}

namespace ampora {

class RemoteDeviceObserver;

// The Notifications pane of the preferences window, loaded from
// "NotificationsPreferenceViewController": the table of stored preference entries (through the
// array controller bound to preferencesCenter.devicePreferenceEntries, in stored order) and, for
// the selected entry, whether it is shown, whether it is notified and at which level (a slider
// from 5 to 50 % with tick labels "5%", "20%" and "50%" rebuilt after every layout). Every change
// replaces the whole entry list in the shared settings; the level is stored once per drag, on
// release, truncated to an integer. Delete (the menu's shortcut and the table's context menu)
// removes the selected entry.
//
// The device selected last (currentlySelectedDeviceID) is selected again after the list is
// rewritten (by the helper, say) when the table lost its selection: a selection that disappears
// while no user event is being handled is taken as lost, not as the user's deselection.
//
//     auto pane = NotificationsPreferenceViewController::create(preferencesCenter);
//
// Main thread only, except didUpdateDevices(), which may arrive on any thread and only logs.
class NotificationsPreferenceViewController : public platform::PreferencePane,
                                              public platform::TableViewDelegate,
                                              public DeviceObserverRemoteDelegate {
public:
    static constexpr const char* observedKeyPath = "arrangedObjects.deviceName";

    // `mainBundle` holds the interface file (and decides how the XPC client connects); the
    // process's main bundle unless a test gives another.
    static std::shared_ptr<NotificationsPreferenceViewController> create(std::shared_ptr<PreferencesCenter> preferencesCenter,
        std::shared_ptr<const platform::Bundle> mainBundle = nullptr);
    ~NotificationsPreferenceViewController() override;

    std::optional<std::string> nibName() const override { return "NotificationsPreferenceViewController"; }
    const platform::Bundle* nibBundle() const override { return m_mainBundle.get(); }
    std::string paneIdentifier() const override { return "notifications"; }
    std::string paneTitle() const override;
    std::shared_ptr<platform::Image> toolbarItemIcon() const override;

    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewDidLayout() override;
    void tableViewSelectionDidChange(platform::TableView& tableView) override;
    void didUpdateDevices(ConcreteDeviceList devices) override;
    bool validateMenuItem(const platform::MenuItem& item) override;

    const std::shared_ptr<PreferencesCenter>& preferencesCenter() const { return m_preferencesCenter; }
    const std::optional<std::string>& currentlySelectedDeviceID() const { return m_currentlySelectedDeviceID; }
    const std::vector<std::shared_ptr<platform::View>>& tickMarkLabels() const { return m_tickMarkLabels; }

    // Outlets.
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::View> notificationSettingsContainerView;
    std::shared_ptr<platform::Slider> slider;
    std::shared_ptr<platform::TextField> currentSliderPercentage;
    std::shared_ptr<platform::Button> visibleInUICheckbox;
    std::shared_ptr<platform::Button> notificationsEnabledCheckbox;
    std::shared_ptr<platform::ArrayController> arrayController;

    platform::AnyValue valueForKey(const std::string& key) const override;

    // Registers the class and its outlets with the interface-class registry (once).
    static void registerInterfaceClass();

    // Use create(); public only for std::make_shared.
    NotificationsPreferenceViewController(std::shared_ptr<PreferencesCenter>, std::shared_ptr<const platform::Bundle> mainBundle);

private:
    void sliderValueDidChange();
    void changeSelectedEntry(const std::function<void(PreferenceEntry&)>& change);
    void deleteSelectedEntry();
    void rebuildTickMarkLabels();
    void reselectRememberedDevice();
    std::optional<std::string> selectedEntryIdentifier() const;

    const std::shared_ptr<const platform::Bundle> m_mainBundle;
    std::optional<std::string> m_currentlySelectedDeviceID;
    const std::shared_ptr<RemoteDeviceObserver> m_observer;
    const std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    std::vector<std::shared_ptr<platform::View>> m_tickMarkLabels;
    platform::Subscription m_arrangedNamesObservation;
};

}
