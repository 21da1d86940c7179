/*
 * Stores a source's delegate weakly and passes change reports on to it.
 */
#include "framework/observer/DeviceProvider.h"

namespace ampora {

std::shared_ptr<DeviceProviderDelegate> DeviceProvider::delegate() const
{
    return m_delegate.get();
}

void DeviceProvider::setDelegate(std::weak_ptr<DeviceProviderDelegate> delegate)
{
    m_delegate.set(std::move(delegate));
}

void DeviceProvider::notifyDelegate()
{
    // The local strong reference keeps the delegate alive until the call returns.
    if (auto listener = delegate())
        listener->deviceProviderDidUpdateDeviceList(*this);
}

}
