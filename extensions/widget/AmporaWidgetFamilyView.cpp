/*
 * Turns a timeline entry into the view tree for one widget family. Control starts in
 * familyContent, which shows the failure text or asks slotDevices for a list of fixed length and
 * hands it to the layout for the family. The grid indexes its slots directly, so it depends on the
 * padding done beforehand. Blank slots go through the same cell views as devices and stay
 * invisible through their opacity.
 */
#include "extensions/widget/AmporaWidgetFamilyView.h"

#include "extensions/widget/DeviceCircularBatteryView.h"
#include "extensions/widget/DeviceListCellView.h"
#include "extensions/widget/DeviceProgressCircle.h"
#include "extensions/widget/EmptyDevice.h"
#include "extensions/widget/WidgetStyle.h"
#include "framework/support/Localization.h"
#include "platform/declarative/Views.h"

#include <cstdio>
#include <cstdlib>

namespace ampora {

using namespace platform::declarative;
using platform::WidgetFamily;

namespace {

DisplayableList padded(const DisplayableList& devices, std::size_t count)
{
    // The smaller of the two counts keeps the end iterator inside the list: with a count of 4,
    // five devices give four copies, and two devices give two copies and two blanks from the loop.
    DisplayableList slots(devices.begin(), devices.begin() + static_cast<std::ptrdiff_t>(std::min(devices.size(), count)));
    while (slots.size() < count)
        slots.push_back(std::make_shared<EmptyDevice>());
    return slots;
}

View singleDeviceView(const std::shared_ptr<const Displayable>& item)
{
    // The closure holds its own shared pointer to the item, since it is stored in the returned
    // view and can run after this function has ended.
    return GeometryReader([item](platform::Size size) {
        std::vector<View> column {
            DeviceProgressCircle { item }.body().aspectRatio(1.0).frame(FlexibleFrame { .maxHeight = size.height / 2 }),
        };
        // At 0 the spacer and the text are both left out, so the column holds nothing but the
        // ring, at most half the offered height.
        if (item->batteryFraction() > 0) {
            column.push_back(Spacer());
            column.push_back(Text(item->percentageText())
                                 .lineLimit(1)
                                 .font(platform::Font::systemFont(AmporaWidgetFamilyView::singleDevicePercentageSize))
                                 .opacity(item->opacity())
                                 .multilineTextAlignment(platform::TextAlignment::left));
        }
        return VStack(HorizontalAlignment::leading, std::nullopt, std::move(column));
    }).padding();
}

View gridCell(const std::shared_ptr<const Displayable>& item)
{
    return DeviceCircularBatteryView { item, false, HorizontalAlignment::center, platform::Font::preferredFont(platform::TextStyle::title2) }.body();
}

View deviceGrid(const DisplayableList& slots)
{
    // Reads slots 0 to 3 without a check, so the list must hold at least four. slotDevices ensures
    // this for the small family except with exactly one device, which familyContent sends to
    // singleDeviceView.
    return VStack(HorizontalAlignment::center, WidgetStyle::gridSpacing, {
        HStack(VerticalAlignment::center, WidgetStyle::gridSpacing, { gridCell(slots[0]), gridCell(slots[1]) }),
        HStack(VerticalAlignment::center, WidgetStyle::gridSpacing, { gridCell(slots[2]), gridCell(slots[3]) }),
    }).padding();
}

View listRow(const std::shared_ptr<const Displayable>& item)
{
    return VStack(HorizontalAlignment::center, std::nullopt, {
        DeviceListCellView { item }.body().frame(FlexibleFrame { .maxHeight = AmporaWidgetFamilyView::listRowMaximumHeight }),
        Divider().padding(Edge::leading, AmporaWidgetFamilyView::listDividerInset),
    });
}

[[noreturn]] void unsupportedFamily()
{
    std::fputs("Fatal error\n", stderr);
    std::abort();
}

} // namespace

DisplayableList AmporaWidgetFamilyView::slotDevices(WidgetFamily family) const
{
    if (family == WidgetFamily::systemLarge)
        return padded(entry.devices, 6);
    // Must come before the general case, which would pad the single device to four slots and so
    // select the grid.
    if (family == WidgetFamily::systemSmall && entry.devices.size() == 1)
        return entry.devices;
    return padded(entry.devices, 4);
}

View AmporaWidgetFamilyView::familyContent() const
{
    // Tested before the slots are built, so devices that arrived together with an error are not
    // drawn.
    if (entry.didFail)
        return Text(localized("Failed to communicate with helper app."));
    const DisplayableList slots = slotDevices(family);
    auto identifier = [](const std::shared_ptr<const Displayable>& item) { return item->id(); };
    switch (family) {
    case WidgetFamily::systemSmall:
        return slots.size() == 1 ? singleDeviceView(slots.front()) : deviceGrid(slots);
    case WidgetFamily::systemMedium:
        return HStack(VerticalAlignment::center, 0, { ForEach(slots, identifier, [](const std::shared_ptr<const Displayable>& item) {
            return DeviceCircularBatteryView { item, true, HorizontalAlignment::center, platform::Font::preferredFont(platform::TextStyle::title2) }.body();
        }) });
    case WidgetFamily::systemLarge:
        return VStack(HorizontalAlignment::center, std::nullopt, { ForEach(slots, identifier, listRow) });
    }
    // Each case above returns, so this is reached just for a family value outside the three, and
    // ends the process.
    unsupportedFamily();
}

}
