/*
 * Reduces a provider's device lists to one published MacDevice, looking at the first entry of each
 * list and keeping the old device when that does not fit.
 */
#include "helper/menubar/MacDeviceObserver.h"

#include "framework/sources/mac/MacDeviceProvider.h"
#include "platform/dispatch/ThreadChecks.h"

namespace ampora {

MacDeviceObserver::MacDeviceObserver()
    : device(*this, std::make_shared<MacDevice>(platform::Value::Dictionary {}))
{
}

MacDeviceObserver::~MacDeviceObserver() = default;

std::shared_ptr<MacDeviceObserver> MacDeviceObserver::create()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<MacDeviceObserver> observer(new MacDeviceObserver);
    observer->m_macDeviceProvider = MacDeviceProvider::create();
    // Set before start(), so that the first report already finds its delegate.
    observer->m_macDeviceProvider->setDelegate(observer);
    observer->m_macDeviceProvider->start();
    return observer;
}

void MacDeviceObserver::deviceProviderDidUpdateDeviceList(DeviceProvider& provider)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    DeviceList devices = provider.connectedDevices();
    if (devices.empty())
        return;
    if (auto mac = std::dynamic_pointer_cast<const MacDevice>(devices.front()))
        device = std::move(mac);
}

}
