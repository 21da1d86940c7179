#include "framework/observer/DeviceProvider.h"

namespace ampora {

std::shared_ptr<DeviceProviderDelegate> DeviceProvider::delegate() const
{
    std::lock_guard lock(m_delegateLock);
    return m_delegate.lock();
}

void DeviceProvider::setDelegate(std::weak_ptr<DeviceProviderDelegate> delegate)
{
    std::lock_guard lock(m_delegateLock);
    m_delegate = std::move(delegate);
}

void DeviceProvider::notifyDelegate()
{
    if (auto listener = delegate())
        listener->deviceProviderDidUpdateDeviceList(*this);
}

}
