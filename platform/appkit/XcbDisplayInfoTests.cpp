/*
 * Checks how resource text, root window properties and RandR monitors become a DPI, a scale factor
 * and a monitor list. The parser test works on plain strings. The other two start a private X
 * server each, change its state through the test's connection and ask XcbDisplayInfo again on that
 * same connection, so the server handles the change before the question.
 */
#include "platform/appkit/XcbDisplayInfo.h"

#include "platform/appkit/XcbTestDisplay.h"

#include <gtest/gtest.h>
#include <sys/uio.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

namespace platform {
namespace {

// RandR's SetMonitor, sent by hand: libxcb 1.15's own xcb_randr_set_monitor sends a request of a
// wrong length, which closes the connection.
void setMonitor(XcbConnection& connection, const char* name, bool primary, int x, int y, int width, int height)
{
    struct {
        std::uint8_t major, minor;
        std::uint16_t length;
        xcb_window_t window;
        xcb_randr_monitor_info_t info;
    } request { 0, XCB_RANDR_SET_MONITOR, 0, connection.root(),
        { connection.atom(name), primary, 0, 0, std::int16_t(x), std::int16_t(y), std::uint16_t(width),
            std::uint16_t(height), 0, 0 } };
    // xcb_send_request uses the two iovec entries before the pointer it is given for its own
    // needs, so the request sits in the third and parts + 2 is passed. It also fills in the opcode
    // and length fields left 0 above.
    iovec parts[3];
    parts[2] = { &request, sizeof request };
    xcb_protocol_request_t protocol { 1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1 };
    xcb_send_request(connection.connection(), 0, parts + 2, &protocol);
}

TEST(XcbDisplayInfo, ReadsXftDpiFromResourceText)
{
    struct Case {
        const char* resources;
        std::optional<double> dpi;
    };
    // A key must match whole, spaces around the number are dropped and the last Xft.dpi line
    // decides: 96 then 192 gives 192, while 192 then nan gives none. 100000 is above the limit of
    // 8 × 96 = 768.
    const Case cases[] = {
        { "Xft.dpi:\t144\n", 144 },
        { "Xft.antialias:\t1\nXft.dpi:  192  \nXft.hinting:\t1\n", 192 },
        { "Xft.dpi:\t120", 120 },
        { "Xft.dpi:\t96\nXft.dpi:\t192\n", 192 },
        { "", std::nullopt },
        { "Xft.dpix:\t192\n*dpi:\t192\n", std::nullopt },
        { "Xft.dpi:\tlarge\n", std::nullopt },
        { "Xft.dpi:\t0\n", std::nullopt },
        { "Xft.dpi:\t-96\n", std::nullopt },
        { "Xft.dpi:\t100000\n", std::nullopt },
        { "Xft.dpi:\t192\nXft.dpi:\tnan\n", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.resources);
        EXPECT_EQ(XcbDisplayInfo::dpiFromResources(testCase.resources), testCase.dpi);
    }
}

TEST(XcbDisplayInfo, ScaleFactorFollowsTheDesktopsDpi)
{
    XcbTestDisplay display;
    auto& connection = display.connection();
    // A fresh server has no RESOURCE_MANAGER property, so the fallback of 1 applies.
    EXPECT_EQ(XcbDisplayInfo::scaleFactor(connection), 1);
    std::string resources = "Xft.antialias:\t1\nXft.dpi:\t192\n";
    connection.setProperty(connection.root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, resources.data(),
        resources.size());
    // 192 / 96 = 2, read from the property just set, which shows that the earlier 1 was not
    // cached.
    EXPECT_EQ(XcbDisplayInfo::scaleFactor(connection), 2);
}

TEST(XcbDisplayInfo, ThePrimaryMonitorIsTheOneRandRMarks)
{
    XcbTestDisplay display(1600, 900);
    auto& connection = display.connection();
    EXPECT_EQ(XcbDisplayInfo::monitors(connection).size(), 1u);
    EXPECT_EQ(XcbDisplayInfo::primaryMonitor(connection).frame, Rect(0, 0, 1600, 900));

    // Two monitors side by side; the right one is primary.
    setMonitor(connection, "LEFT", false, 0, 0, 1000, 900);
    setMonitor(connection, "RIGHT", true, 1000, 0, 600, 900);
    auto monitors = XcbDisplayInfo::monitors(connection);
    EXPECT_EQ(monitors.size(), 3u) << "the screen's own monitor and the two set";
    EXPECT_EQ(XcbDisplayInfo::primaryMonitor(connection), (XcbMonitor { "RIGHT", Rect(1000, 0, 600, 900), true }));
}

}
}
