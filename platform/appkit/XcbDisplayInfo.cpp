/*
 * Answers what a window system needs to know about an X display: its monitors, its scale and
 * whether a visual holds plain RGB pixels. Monitors come from the RandR extension where the server
 * has it, with the whole screen as a fallback, and the scale comes from the Xft.dpi entry of the
 * root window's resource text. Nothing is cached, so each call for monitors or scale asks the
 * server again.
 */
#include "platform/appkit/XcbDisplayInfo.h"

#include "platform/appkit/XcbConnection.h"
#include "platform/appkit/XcbLibrary.h"

#include <charconv>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

// 96 dots per inch is a scale of 1, so the largest factor of 8 accepts settings up to 768.
constexpr double pointsPerInch = 96;
constexpr double largestScaleFactor = 8;

std::string_view trimmed(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // Also drops a carriage return at the end: "  192\r" starts at 2, ends at 4 and gives the 3
    // characters "192".
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool hasMonitors(XcbConnection& connection)
{
    auto* c = connection.connection();
    const auto* data = xcb().xcb_get_extension_data(c, xcb().xcb_randr_id);
    if (!data || !data->present)
        return false;
    // The monitor request arrived with RandR 1.5, so a server that answers 1.4 is treated as
    // having no monitor list.
    XcbReply<xcb_randr_query_version_reply_t> version(
        xcb().xcb_randr_query_version_reply(c, xcb().xcb_randr_query_version(c, 1, 5), nullptr));
    return version && (version->major_version > 1 || version->minor_version >= 5);
}

}

std::vector<XcbMonitor> XcbDisplayInfo::monitors(XcbConnection& connection)
{
    std::vector<XcbMonitor> result;
    if (hasMonitors(connection)) {
        auto* c = connection.connection();
        XcbReply<xcb_randr_get_monitors_reply_t> reply(
            xcb().xcb_randr_get_monitors_reply(c, xcb().xcb_randr_get_monitors(c, connection.root(), 1), nullptr));
        // Without a reply the iterator starts zeroed, so the loop body never runs. The iterator
        // points into the reply, which must therefore outlive the loop.
        for (auto it = reply ? xcb().xcb_randr_get_monitors_monitors_iterator(reply.get()) : xcb_randr_monitor_info_iterator_t {};
             it.rem; xcb().xcb_randr_monitor_info_next(&it)) {
            result.push_back({ connection.atomName(it.data->name),
                Rect(it.data->x, it.data->y, it.data->width, it.data->height), it.data->primary != 0 });
        }
    }
    // The replies above were awaited directly through xcb, which schedules nothing for events read
    // along the way; flush() does.
    connection.flush();
    // Keeps the result from ever being empty, which primaryMonitor() relies on when it takes the
    // front element.
    if (result.empty()) {
        const auto& screen = connection.screen();
        result.push_back({ "screen", Rect(0, 0, screen.width_in_pixels, screen.height_in_pixels), true });
    }
    return result;
}

XcbMonitor XcbDisplayInfo::primaryMonitor(XcbConnection& connection)
{
    auto all = monitors(connection);
    for (const auto& monitor : all) {
        if (monitor.primary)
            return monitor;
    }
    return all.front();
}

double XcbDisplayInfo::scaleFactor(XcbConnection& connection)
{
    auto resources = connection.property(connection.root(), XCB_ATOM_RESOURCE_MANAGER);
    if (!resources || resources->format != 8)
        return 1;
    std::string_view text(reinterpret_cast<const char*>(resources->bytes.data()), resources->bytes.size());
    // A setting of 144 gives 1.5, and a missing or rejected one gives 96 / 96 = 1.
    return dpiFromResources(text).value_or(pointsPerInch) / pointsPerInch;
}

std::optional<double> XcbDisplayInfo::dpiFromResources(std::string_view resources)
{
    std::optional<double> dpi;
    while (!resources.empty()) {
        auto end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        // The last line may lack a newline; the rest then becomes empty and ends the loop.
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        auto colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi")
            continue;
        auto value = trimmed(line.substr(colon + 1));
        double number = 0;
        // Takes no leading blanks, hence the trimming, and stops at the first character that isn't
        // part of the number. The check against the end of the value therefore rejects "192dpi". A
        // rejected line also clears an earlier good one.
        auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The last setting of a resource wins, as in the resource database.
        if (error == std::errc() && rest == value.data() + value.size() && number > 0
            && number <= largestScaleFactor * pointsPerInch)
            dpi = number;
        else
            dpi.reset();
    }
    return dpi;
}

std::optional<std::uint8_t> XcbDisplayInfo::rgbVisualDepth(const xcb_screen_t& screen, xcb_visualid_t visual)
{
    for (auto depths = xcb().xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb().xcb_depth_next(&depths)) {
        for (auto visuals = xcb().xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb().xcb_visualtype_next(&visuals)) {
            const auto* type = visuals.data;
            if (type->visual_id != visual)
                continue;
            // These masks mean that a pixel is a 0xRRGGBB word, which is how the colours of an
            // argb32 bitmap lie. The depth may still be 24 or 32, so it is returned for the
            // caller.
            if (type->_class == XCB_VISUAL_CLASS_TRUE_COLOR && type->red_mask == 0xff0000 && type->green_mask == 0xff00 && type->blue_mask == 0xff)
                return depths.data->depth;
            // An id names a single visual, so once it is found with other masks there is no point
            // in searching further.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}
