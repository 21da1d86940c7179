#pragma once

#include "extensions/today/LocalObserverDelegate.h"
#include "platform/appkit/ViewController.h"
#include "platform/foundation/Error.h"
#include "platform/today/WidgetListViewController.h"
#include "platform/today/WidgetListViewDelegate.h"
#include "platform/today/WidgetProviding.h"

#include <memory>
#include <optional>

namespace platform {
class InterfaceClassRegistry;
}

namespace ampora {

// The Today extension's principal view controller: one row per device in the widget list that
// its interface file "TodayViewController" connects to the `listViewController` outlet.
//
// Lists come from LocalObserver::shared(), pushed by the helper or fetched on the host's update
// requests. A list with the same devices in the same order updates the row objects in place (the
// bound rows follow, nothing is rebuilt); any other list replaces the contents, which builds every
// row anew.
//
// Main thread only; the list controller must be connected whenever it is used (the process stops
// otherwise). The observer's reply to an update request reaches the main queue asynchronously
// when it arrives on another thread.
class TodayViewController : public platform::ViewController,
                            public platform::WidgetProviding,
                            public platform::WidgetListViewDelegate,
                            public LocalObserverDelegate {
public:
    static constexpr const char* interfaceFileName = "TodayViewController";
    static constexpr int minimumVisibleRowCount = 8;
    static constexpr double marginReduction = 10;

    static std::shared_ptr<TodayViewController> create();
    // The class for interface files and the host: made by name, owner of "TodayViewController",
    // with the outlet "listViewController" (required).
    static void registerInterfaceClass(platform::InterfaceClassRegistry& registry);

    std::optional<std::string> nibName() const override { return interfaceFileName; }
    const platform::Bundle* nibBundle() const override { return m_bundle.get(); }

    const std::shared_ptr<platform::WidgetListViewController>& listViewController() const { return m_listViewController; }

    // Registers the two transformers, becomes the shared observer's delegate, sets the list's
    // minimum visible row count and shows the observer's devices.
    void viewDidLoad() override;

    void widgetPerformUpdate(UpdateCompletion completionHandler) override;
    // Each of the proposed insets less 10 points.
    platform::EdgeInsets widgetMarginInsets(platform::EdgeInsets proposedInsets) override;
    // A ListRowViewController for the device at `row` of the list's contents.
    std::shared_ptr<platform::ViewController> widgetListViewControllerForRow(platform::WidgetListViewController& list, std::size_t row) override;
    void devicesDidChange(const ConcreteDeviceList& devices) override;

    // An update request's answer: failed (logged) on an error, else no data when the list equals
    // the observer's, else new data after storing it. A reply with neither list nor error stops
    // the process. Main queue.
    void handleFetchedDevices(std::optional<ConcreteDeviceList> list, std::optional<platform::Error> error, const UpdateCompletion& completion);
    // In place when the devices are the same, else reloadList. Main queue.
    void updateListContents(const ConcreteDeviceList& list);
    // Replaces the list's contents (logged), so that every row is built anew. Main queue.
    void reloadList(const ConcreteDeviceList& list);

private:
    TodayViewController();
    platform::WidgetListViewController& list() const;
    ConcreteDeviceList currentContents() const;

    std::shared_ptr<platform::WidgetListViewController> m_listViewController;
    const std::shared_ptr<const platform::Bundle> m_bundle;
};

}
