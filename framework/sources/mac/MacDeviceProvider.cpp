/*
 * Builds a complete device list from a power-source snapshot, swaps it in on the private queue and
 * then tells the delegate, which can read it back through connectedDevices(). Both start() and the
 * system's notification go through updatePowerSources().
 */
#include "framework/sources/mac/MacDeviceProvider.h"

#include "framework/sources/mac/MacDevice.h"
#include "framework/support/ApplicationIdentifier.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/iokit/PowerSources.h"

namespace ampora {

MacDeviceProvider::MacDeviceProvider()
    : m_synchronizationQueue(platform::DispatchQueue::create(std::string(applicationIdentifier) + ".synchronization-queue"))
{
}

MacDeviceProvider::~MacDeviceProvider() = default;

std::shared_ptr<MacDeviceProvider> MacDeviceProvider::create()
{
    return std::shared_ptr<MacDeviceProvider>(new MacDeviceProvider);
}

void MacDeviceProvider::updatePowerSources()
{
    auto snapshot = platform::PowerSources::copyInfo();
    DeviceList devices;
    for (auto entry : snapshot->list()) {
        if (const auto* description = snapshot->description(entry))
            devices.push_back(std::make_shared<MacDevice>(platform::Value(*description)));
    }
    m_synchronizationQueue->sync([&] { m_connectedDevices = std::move(devices); });
    // Called after the queue block has returned, because a delegate that calls connectedDevices()
    // enters the same queue with sync.
    notifyDelegate();
}

DeviceList MacDeviceProvider::connectedDevices() const
{
    DeviceList devices;
    m_synchronizationQueue->sync([&] { devices = m_connectedDevices; });
    return devices;
}

void MacDeviceProvider::start()
{
    updatePowerSources();
    // A repeated start() refreshes the list but adds no second notification source.
    if (m_notificationSource)
        return;
    // The provider owns the source, so a strong capture would form a cycle and keep both alive.
    m_notificationSource = platform::PowerSources::createRunLoopSource([weakThis = weak_from_this()] {
        if (auto provider = weakThis.lock())
            provider->updatePowerSources();
    });
    m_notificationSource->addToRunLoop(platform::RunLoop::main());
}

void MacDeviceProvider::stop()
{
}

}
