#pragma once

#include "platform/declarative/View.h"

#include <memory>
#include <vector>

namespace platform::declarative {
class ObservableObject;
}

namespace ampora {

class BatteryShowPercentageObserver;
class MacDeviceObserver;

// The status button's content: a horizontal stack, centred vertically, 4 points apart, of the
// Mac's level ("87%", subheadline, minimum scale factor 0.3) when the percentage is shown, and
// the Mac's battery glyph when it has one. A value; its body is evaluated on the main thread.
class MenuItemStatusButtonBatteryView {
public:
    MenuItemStatusButtonBatteryView(std::shared_ptr<MacDeviceObserver> deviceObserver,
        std::shared_ptr<BatteryShowPercentageObserver> batteryShowPercentageObserver);

    platform::declarative::View body() const;
    // What a hosting view watches to render again.
    std::vector<std::shared_ptr<platform::declarative::ObservableObject>> observedObjects() const;

private:
    std::shared_ptr<MacDeviceObserver> m_deviceObserver;
    std::shared_ptr<BatteryShowPercentageObserver> m_batteryShowPercentageObserver;
};

}
