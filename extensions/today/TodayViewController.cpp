/*
 * Shows the shared observer's devices as rows and answers the host's update requests. Pushed and
 * fetched lists meet in LocalObserver::storeDevicesAndNotify, which calls devicesDidChange, and
 * from there updateListContents chooses between updating the row objects and reloading. The list
 * controller's contents are the only record of what is shown; currentContents reads them back for
 * each comparison. The outlet must be connected before any of this runs, which is why list() stops
 * the process without it.
 */
#include "extensions/today/TodayViewController.h"

#include "extensions/today/BatteryPercentLevelToImageValueTransformer.h"
#include "extensions/today/DeviceListEquality.h"
#include "extensions/today/ExtensionBundle.h"
#include "extensions/today/FatalError.h"
#include "extensions/today/ListRowViewController.h"
#include "extensions/today/LocalObserver.h"
#include "framework/support/Log.h"
#include "framework/support/PercentageValueTransformer.h"
#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"

#include <algorithm>

namespace ampora {

namespace {

// Runs `work` now on the main thread, else asynchronously on the main queue.
void onMainQueue(std::function<void()> work)
{
    // On the main thread the work is finished when this returns; handleFetchedDevices relies on
    // that for the order of its answer.
    if (platform::RunLoop::isMainThread())
        work();
    else
        platform::DispatchQueue::main()->async(std::move(work));
}

}

std::shared_ptr<TodayViewController> TodayViewController::create()
{
    return std::shared_ptr<TodayViewController>(new TodayViewController());
}

// The bundle is fetched once, so an override of it has to be installed before the controller is
// constructed.
TodayViewController::TodayViewController()
    : m_bundle(ExtensionBundle::bundle())
{
}

void TodayViewController::registerInterfaceClass(platform::InterfaceClassRegistry& registry)
{
    using platform::InterfaceClass;
    using platform::WidgetListViewController;
    auto today = InterfaceClass::of<TodayViewController>("TodayViewController", "ViewController",
        std::function<std::shared_ptr<TodayViewController>()>(create));
    today.outlets["listViewController"] = InterfaceClass::outlet<TodayViewController, WidgetListViewController>(
        [](TodayViewController& owner, std::shared_ptr<WidgetListViewController> list) { owner.m_listViewController = std::move(list); });
    registry.registerClass(std::move(today));
}

void TodayViewController::viewDidLoad()
{
    platform::ValueTransformer::setValueTransformer(std::make_shared<PercentageValueTransformer>(), PercentageValueTransformer::name);
    platform::ValueTransformer::setValueTransformer(std::make_shared<BatteryPercentLevelToImageValueTransformer>(),
        BatteryPercentLevelToImageValueTransformer::name);
    ViewController::viewDidLoad();
    // From here on pushes reach this controller. The stored devices are read below in the same
    // main-thread run, so a push queued meanwhile is handled after the first load.
    LocalObserver::shared()->setDelegate(std::static_pointer_cast<TodayViewController>(shared_from_this()));
    list().setMinimumVisibleRowCount(minimumVisibleRowCount);
    reloadList(LocalObserver::shared()->devices());
}

void TodayViewController::widgetPerformUpdate(UpdateCompletion completionHandler)
{
    std::weak_ptr<ViewController> weakThis = weak_from_this();
    // Asks the remote observer directly rather than reading the stored list, because the host
    // wants fresh data. A reply given on the main thread is handled before this method returns.
    LocalObserver::shared()->remoteObserver()->devices(
        [weakThis, completionHandler = std::move(completionHandler)](std::optional<ConcreteDeviceList> list, std::optional<platform::Error> error) mutable {
            onMainQueue([weakThis, completionHandler = std::move(completionHandler), list = std::move(list), error = std::move(error)]() mutable {
                if (auto controller = std::static_pointer_cast<TodayViewController>(weakThis.lock()))
                    controller->handleFetchedDevices(std::move(list), std::move(error), completionHandler);
            });
        });
}

platform::EdgeInsets TodayViewController::widgetMarginInsets(platform::EdgeInsets proposedInsets)
{
    // Plain subtraction with no lower bound: an inset of 16 becomes 6, and one of 4 becomes -6.
    return { proposedInsets.top - marginReduction, proposedInsets.left - marginReduction, proposedInsets.bottom - marginReduction,
        proposedInsets.right - marginReduction };
}

std::shared_ptr<platform::ViewController> TodayViewController::widgetListViewControllerForRow(platform::WidgetListViewController& list, std::size_t row)
{
    return ListRowViewController::create(std::dynamic_pointer_cast<ConcreteDevice>(list.contents().at(row)));
}

void TodayViewController::devicesDidChange(const ConcreteDeviceList& devices)
{
    // The list is captured by copy, because the reference may be gone by the time a queued block
    // runs.
    onMainQueue([weakThis = weak_from_this(), devices] {
        if (auto controller = std::static_pointer_cast<TodayViewController>(weakThis.lock()))
            controller->updateListContents(devices);
    });
}

void TodayViewController::handleFetchedDevices(std::optional<ConcreteDeviceList> list, std::optional<platform::Error> error, const UpdateCompletion& completion)
{
    // Tested first, so an error decides the answer even if a list came with it.
    if (error) {
        Log::todayExtensionLog().error("error loading devices from remote: %@", *error);
        completion(platform::UpdateResult::failed);
        return;
    }
    if (!list)
        fatalError("error is nil, devices should not be nil");
    auto observer = LocalObserver::shared();
    // Compared here as well as in storeDevicesAndNotify, which does not report whether it stored
    // anything, and the host needs to be told.
    if (devicesEqual(*list, observer->devices())) {
        completion(platform::UpdateResult::noData);
        return;
    }
    // With this controller as the delegate, the rows are updated inside this call, so the host
    // hears newData only after the list shows it.
    observer->storeDevicesAndNotify(std::move(*list));
    completion(platform::UpdateResult::newData);
}

void TodayViewController::updateListContents(const ConcreteDeviceList& list)
{
    // A copy of the pointers, not of the devices: updating an element of `current` changes the
    // object its row is bound to.
    const ConcreteDeviceList current = currentContents();
    if (devicesEqual(current, list))
        return;
    // Lists of equal size may differ in values only. With [a 40, b 60] shown and [a 41, b 60]
    // arriving, a's object takes 41, the second comparison finds the lists equal and the rows
    // stay. With [b 60, a 40] both identifiers match, but the order still differs, so the list is
    // reloaded.
    if (current.size() == list.size() && !current.empty()) {
        for (const auto& device : list) {
            auto match = std::find_if(current.begin(), current.end(),
                [&](const auto& candidate) { return candidate->identifier() == device->identifier(); });
            if (match != current.end())
                (*match)->update(*device);
        }
    }
    if (!devicesEqual(current, list))
        reloadList(list);
}

void TodayViewController::reloadList(const ConcreteDeviceList& list)
{
    // Logged before the contents change, since currentContents() would otherwise give the new list
    // as the old one.
    Log::todayExtensionLog().info("updating list view controller contents from %@ to %@", currentContents(), list);
    this->list().setContents({});
    // The list keeps no private cache of row controllers: replacing its contents builds every row
    // anew, so there is nothing to empty here.
    this->list().setContents(std::vector<std::shared_ptr<platform::Object>>(list.begin(), list.end()));
}

platform::WidgetListViewController& TodayViewController::list() const
{
    if (!m_listViewController)
        fatalError("the listViewController outlet is not connected");
    return *m_listViewController;
}

ConcreteDeviceList TodayViewController::currentContents() const
{
    ConcreteDeviceList devices;
    for (const auto& object : list().contents())
        devices.push_back(std::dynamic_pointer_cast<ConcreteDevice>(object));
    return devices;
}

}
