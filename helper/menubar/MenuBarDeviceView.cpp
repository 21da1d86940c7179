/*
 * Turns the state of the Mac's battery into the summary's words and view tree. body() reads the
 * observer's current device and asks powerSourceName and statusLine for the text. statusLine picks
 * a phrase by power source and lets timedLine fill in the duration that timeText spells out. A
 * missing duration travels back up as nullopt, and body() then leaves the line out. Both static
 * functions depend on the given device alone, so they can be called without a view.
 */
#include "helper/menubar/MenuBarDeviceView.h"

#include "framework/sources/mac/MacDevice.h"
#include "framework/support/LevelPercentageText.h"
#include "framework/support/Localization.h"
#include "helper/menubar/MacDeviceObserver.h"
#include "platform/declarative/Views.h"
#include "platform/foundation/DateComponentsFormatter.h"
#include "platform/log/LogFormat.h"

namespace ampora {

using namespace platform::declarative;

namespace {

// Spells out a number of minutes in hours and minutes. The formatter takes seconds, hence the
// factor: 125 minutes become 7500 seconds, which read "2h 5m".
std::optional<std::string> timeText(std::intptr_t minutes)
{
    platform::DateComponentsFormatter formatter;
    formatter.setAllowedUnits(platform::DateComponentsFormatter::hour | platform::DateComponentsFormatter::minute);
    formatter.setUnitsStyle(platform::DateComponentsFormatter::UnitsStyle::abbreviated);
    return formatter.stringFromTimeInterval(double(minutes) * 60);
}

// The format is looked up in its untranslated form and filled in afterwards, so one translation
// serves every duration.
std::optional<std::string> timedLine(std::intptr_t minutes, const char* format)
{
    // Rejects 0 and negative values such as -1, which would otherwise be shown as a real duration.
    if (minutes < 1)
        return std::nullopt;
    auto time = timeText(minutes);
    if (!time)
        return std::nullopt;
    return platform::formatLog(localized(format), *time);
}

}

MenuBarDeviceView::MenuBarDeviceView(std::shared_ptr<MacDeviceObserver> deviceObserver)
    : m_deviceObserver(std::move(deviceObserver))
{
}

std::optional<std::string> MenuBarDeviceView::statusLine(const MacDevice& device)
{
    switch (device.powerSourceType()) {
    case MacDevice::PowerSourceType::battery:
        return timedLine(device.timeToEmptyInMinutes(), "%@ remaining");
    case MacDevice::PowerSourceType::acPower:
        // Full is tested before charging: a full battery can report that it is not charging, and
        // with the tests swapped it would read "Battery Is Not Charging".
        if (device.isFullyCharged())
            return localized("Fully Charged");
        if (!device.isCharging())
            return localized("Battery Is Not Charging");
        return timedLine(device.timeToFullyChargedInMinutes(), "%@ until fully charged");
    case MacDevice::PowerSourceType::unknown:
        return std::nullopt;
    }
    // Reached when the value matches none of the enumerators; the result is the same as for an
    // unknown source.
    return std::nullopt;
}

std::string MenuBarDeviceView::powerSourceName(const MacDevice& device)
{
    switch (device.powerSourceType()) {
    case MacDevice::PowerSourceType::battery:
        return localized("Battery");
    case MacDevice::PowerSourceType::acPower:
        return localized("Power Adapter");
    case MacDevice::PowerSourceType::unknown:
        return localized("Unknown");
    }
    return localized("Unknown");
}

View MenuBarDeviceView::body() const
{
    // Dereferenced without a test, so the observer must hold a device whenever the body is
    // evaluated.
    const MacDevice& device = *m_deviceObserver->device.get();
    View title = HStack({
        Text(localized("Battery")).bold(),
        Spacer(),
        Text(levelPercentageText(device.batteryPercentLevel())).foregroundColor(ViewColor::secondary()),
    });
    // The power source line is always present; the status line joins it only when there is one, so
    // the summary's height varies by a line.
    std::vector<View> details { Text(platform::formatLog(localized("Power Source: %@"), powerSourceName(device))) };
    if (auto status = statusLine(device))
        details.push_back(Text(*status));
    View detailLine = HStack({
        VStack(HorizontalAlignment::leading, std::nullopt, std::move(details))
            .font(platform::Font::preferredFont(platform::TextStyle::callout))
            .foregroundColor(ViewColor::secondary()),
        Spacer(),
    });
    return VStack(HorizontalAlignment::center, 8, { title, detailLine })
        .padding(Edges::horizontal())
        .padding(Edge::top, 8)
        .padding(Edge::bottom, 4);
}

std::vector<std::shared_ptr<ObservableObject>> MenuBarDeviceView::observedObjects() const
{
    return { m_deviceObserver };
}

}
