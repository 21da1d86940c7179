#pragma once

#include "platform/graphics/Rect.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class XcbConnection;

// A monitor of the X screen: its frame in pixels from the screen's top left corner.
struct XcbMonitor {
    std::string name;
    Rect frame;
    bool primary = false;

    friend bool operator==(const XcbMonitor&, const XcbMonitor&) = default;
};

// What the X display says about itself that windows need: the monitors (RandR), the scale factor
// the desktop asks for (its Xft.dpi resource) and its visuals. Asked afresh on each call. Main
// thread only.
class XcbDisplayInfo {
public:
    // The RandR monitors in the server's order; the whole screen as one primary monitor when the
    // server lacks RandR 1.5 or reports none.
    static std::vector<XcbMonitor> monitors(XcbConnection&);
    // The monitor marked primary, else the first.
    static XcbMonitor primaryMonitor(XcbConnection&);

    // Pixels per point: Xft.dpi from the root window's RESOURCE_MANAGER divided by 96; 1 when the
    // resource is missing or unusable.
    static double scaleFactor(XcbConnection&);
    // The Xft.dpi value of resource-manager text ("Xft.dpi:\t144\n..."), when it holds a usable one
    // (a positive number up to 8 × 96).
    static std::optional<double> dpiFromResources(std::string_view resources);

    // The depth of the screen's `visual` when it is a TrueColor one with the colour bits where
    // bitmaps (0xAARRGGBB words) have them; none for any other visual or one the screen lacks.
    static std::optional<std::uint8_t> rgbVisualDepth(const xcb_screen_t&, xcb_visualid_t visual);
};

}
