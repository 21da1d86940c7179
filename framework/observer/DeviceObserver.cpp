/*
 * Collects devices from the registered providers and passes on their change reports at a limited
 * rate. A report carries no data: it merges a signal into the pacer, whose handler later runs on
 * the pacing queue and hops to the main queue, where the delegate and then the refresh observers
 * are called. They fetch the list themselves, and each fetch asks the providers again, so it sees
 * the state at that moment and not at the time of the report.
 */
#include "framework/observer/DeviceObserver.h"

#include "platform/foundation/ObserverList.h"

#include <algorithm>
#include <unordered_set>

namespace ampora {

std::shared_ptr<DeviceObserver> DeviceObserver::create()
{
    // The constructor is protected, which rules out `make_shared` here.
    std::shared_ptr<DeviceObserver> observer(new DeviceObserver);
    // Has to follow the construction of the shared_ptr: inside the constructor `weak_from_this()`
    // would still be empty, and the pacer's handler would find no observer.
    observer->createPacer();
    return observer;
}

namespace {
const std::string refreshKey = "refresh";
}

DeviceObserver::DeviceObserver()
    : m_refreshObservers(std::make_shared<platform::ObserverList>())
{
}

void DeviceObserver::createPacer()
{
    // The pacer's handler holds the observer weakly; the task on the main queue holds it strongly.
    m_pacer = Pacer::create(pacingInterval, [weakObserver = weak_from_this()] {
        auto observer = weakObserver.lock();
        if (!observer)
            return;
        platform::DispatchQueue::main()->async([observer] {
            // Looked up when the task runs, so a delegate set during the period gets the refresh
            // in place of the earlier one.
            if (auto delegate = observer->delegate())
                delegate->refreshDevices(*observer);
            observer->m_refreshObservers->notify(refreshKey);
        });
    });
    // The source is created suspended; without this no report would lead to a refresh.
    m_pacer->source()->resume();
}

std::shared_ptr<DeviceObserverDelegate> DeviceObserver::delegate() const
{
    return m_delegate.get();
}

void DeviceObserver::setDelegate(std::weak_ptr<DeviceObserverDelegate> delegate)
{
    m_delegate.set(std::move(delegate));
}

platform::Subscription DeviceObserver::observeRefreshes(std::function<void()> observer)
{
    // One key serves all refreshes, so the wrapper drops the key argument.
    return m_refreshObservers->add(refreshKey, [observer = std::move(observer)](const std::string&) { observer(); });
}

void DeviceObserver::registerDeviceProvider(std::shared_ptr<DeviceProvider> provider)
{
    provider->setDelegate(weak_from_this());
    m_deviceProviders.push_back(std::move(provider));
}

void DeviceObserver::start()
{
    for (const auto& provider : m_deviceProviders)
        provider->start();
}

void DeviceObserver::stop()
{
    for (const auto& provider : m_deviceProviders)
        provider->stop();
}

DeviceList DeviceObserver::allConnectedDevices() const
{
    DeviceList concatenated;
    for (const auto& provider : m_deviceProviders) {
        auto devices = provider->connectedDevices();
        concatenated.insert(concatenated.end(), devices.begin(), devices.end());
    }

    // Names compare as UTF-8 bytes, which is code-point order.
    struct Keyed {
        std::uint64_t kind;
        std::string name;
        std::string identifier;
        std::shared_ptr<const Device> device;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(concatenated.size());
    // Keys are read once, so the sort compares fixed values. Braced initializers are evaluated
    // left to right, which lets the last one move the pointer the earlier ones still use.
    for (auto& device : concatenated)
        keyed.push_back({ device->sortOrder(), device->deviceName(), device->identifier(), std::move(device) });
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.name < b.name;
    });

    std::unordered_set<std::string> seenIdentifiers;
    DeviceList expanded;
    for (const auto& entry : keyed) {
        // Sorting came first, so of two devices with identifier "x", kinds 4 and 2, the one of
        // kind 2 stays. Sub-devices are added after this check and may repeat.
        if (!seenIdentifiers.insert(entry.identifier).second)
            continue;
        auto components = entry.device->subDevices();
        expanded.insert(expanded.end(), components.begin(), components.end());
    }

    // Runs after the expansion so that single components move too: levels 80, 40, 0, 90, 20 become
    // 80, 40, 90, 20, 0.
    std::stable_partition(expanded.begin(), expanded.end(),
        [](const std::shared_ptr<const Device>& device) { return device->batteryPercentLevel() != 0; });
    return expanded;
}

void DeviceObserver::deviceProviderDidUpdateDeviceList(DeviceProvider&)
{
    // Reports merged during a running period add nothing to it; the first one has already set its
    // end.
    m_pacer->source()->merge(1);
}

void DeviceObserver::devices(DevicesCompletionHandler completionHandler)
{
    ConcreteDeviceList snapshots;
    for (const auto& device : allConnectedDevices())
        snapshots.push_back(ConcreteDevice::create(*device));
    completionHandler(std::move(snapshots), std::nullopt);
}

void DeviceObserver::checkForUpdates()
{
}

}
