#pragma once

#include "framework/model/Device.h"
#include "framework/observer/DeviceProviderDelegate.h"
#include "platform/base/WeakDelegate.h"

#include <memory>
#include <mutex>

namespace ampora {

// A device source: it observes one kind of hardware between `start()` and `stop()`, answers
// `connectedDevices()` from any thread (each source guards its own list) and tells its delegate
// after every change. The delegate is held weakly; the default members store it under a lock.
class DeviceProvider {
public:
    virtual ~DeviceProvider() = default;

    virtual std::shared_ptr<DeviceProviderDelegate> delegate() const;
    virtual void setDelegate(std::weak_ptr<DeviceProviderDelegate> delegate);

    virtual DeviceList connectedDevices() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

protected:
    // Calls the delegate, if there still is one.
    void notifyDelegate();

private:
    platform::WeakDelegate<DeviceProviderDelegate> m_delegate;
};

}
