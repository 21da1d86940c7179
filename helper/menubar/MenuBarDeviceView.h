#pragma once

#include "platform/declarative/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::declarative {
class ObservableObject;
}

namespace ampora {

class MacDevice;
class MacDeviceObserver;

// The battery summary, the first row of the status menu: "Battery" in bold with the Mac's level
// on the right, and under it, in the callout style and the secondary colour, "Power Source: %@"
// and the status line when there is one. A value; its body is evaluated on the main thread.
class MenuBarDeviceView {
public:
    explicit MenuBarDeviceView(std::shared_ptr<MacDeviceObserver> deviceObserver);

    platform::declarative::View body() const;
    std::vector<std::shared_ptr<platform::declarative::ObservableObject>> observedObjects() const;

    // By power-source type: on battery "%@ remaining" with the time to empty; on the adapter
    // "Fully Charged" when full, else "Battery Is Not Charging" when not charging, else
    // "%@ until fully charged" with the time to full; none for an unknown source, for an estimate
    // below 1 minute, or when the time has no text. Times read "2h 5m".
    static std::optional<std::string> statusLine(const MacDevice& device);
    // "Battery", "Power Adapter" or "Unknown".
    static std::string powerSourceName(const MacDevice& device);

private:
    std::shared_ptr<MacDeviceObserver> m_deviceObserver;
};

}
