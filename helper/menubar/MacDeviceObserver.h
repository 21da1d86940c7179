#pragma once

#include "framework/observer/DeviceProviderDelegate.h"
#include "framework/sources/mac/MacDevice.h"
#include "platform/declarative/ObservableObject.h"

#include <memory>

namespace ampora {

class MacDeviceProvider;

// Holds the computer's own current power source for the menu bar's battery views, fed by a
// MacDeviceProvider of its own. `device` announces every change before it is assigned, so
// hosting views render again and the menu bar controller re-lays out its summary.
//
// Main thread only: the provider reports on the main run loop.
class MacDeviceObserver final : public platform::declarative::ObservableObject,
                                public DeviceProviderDelegate,
                                public std::enable_shared_from_this<MacDeviceObserver> {
public:
    // Starts the provider at once; until its first report `device` is made from an empty
    // description (its readings are then the defaults).
    static std::shared_ptr<MacDeviceObserver> create();
    ~MacDeviceObserver() override;

    // The first power source of the provider's latest report that is a MacDevice; kept when a
    // report has none.
    void deviceProviderDidUpdateDeviceList(DeviceProvider& provider) override;

    const std::shared_ptr<MacDeviceProvider>& macDeviceProvider() const { return m_macDeviceProvider; }

    platform::declarative::Published<std::shared_ptr<const MacDevice>> device;

private:
    MacDeviceObserver();

    std::shared_ptr<MacDeviceProvider> m_macDeviceProvider;
};

}
