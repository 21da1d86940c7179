/*
 * Answers the widget host's requests by asking the helper for its devices and converting the reply
 * to an entry. Snapshot and timeline requests share fetchDevices; a timeline adds one step that
 * wraps the entry with a reload date. Results travel through completion closures, each moved or
 * captured into the next stage.
 */
#include "extensions/widget/Provider.h"

#include "extensions/widget/DisplayableDevice.h"
#include "framework/xpc/RemoteDeviceObserver.h"

namespace ampora {

SimpleEntry Provider::placeholder(const platform::TimelineProviderContext&) const
{
    return SimpleEntry { platform::Clock::now(), true, {}, false };
}

void Provider::getSnapshot(const platform::TimelineProviderContext&, std::function<void(SimpleEntry)> completion) const
{
    fetchDevices(std::move(completion));
}

void Provider::getTimeline(const platform::TimelineProviderContext&, std::function<void(platform::Timeline<SimpleEntry>)> completion) const
{
    fetchDevices([completion = std::move(completion)](SimpleEntry entry) { makeTimeline(std::move(entry), completion); });
}

void Provider::fetchDevices(std::function<void(SimpleEntry)> completion)
{
    auto observer = RemoteDeviceObserver::create(false);
    observer->start();
    // The closure captures the observer itself, so the shared pointer outlives this function if
    // the reply is handled later.
    observer->devices([observer, completion = std::move(completion)](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) {
        makeEntry(devices, error, completion);
    });
}

void Provider::makeEntry(const std::optional<ConcreteDeviceList>& devices, const std::optional<platform::Error>& error, const std::function<void(SimpleEntry)>& completion)
{
    DisplayableList displayables;
    // An absent list becomes an empty one and the loop does nothing. Devices with a repeated
    // identifier are all kept. Levels are whole percentages, so 29 is stored as 0.29.
    for (const auto& device : devices.value_or(ConcreteDeviceList {})) {
        displayables.push_back(std::make_shared<DisplayableDevice>(device->identifier(), device->deviceName(),
            static_cast<double>(device->batteryPercentLevel()) / 100.0, device->isCharging(), device->icon()));
    }
    completion(SimpleEntry { platform::Clock::now(), false, std::move(displayables), error.has_value() });
}

void Provider::makeTimeline(SimpleEntry entry, const std::function<void(platform::Timeline<SimpleEntry>)>& completion)
{
    // Counts from the moment of building, not from the entry's date, so an older entry does not
    // bring the reload forward.
    auto reloadDate = platform::Clock::now() + platform::seconds(reloadInterval);
    completion(platform::Timeline<SimpleEntry> { { std::move(entry) }, platform::TimelineReloadPolicy::after(reloadDate) });
}

}
