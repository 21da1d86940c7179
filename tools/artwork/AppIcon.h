#pragma once

#include "platform/graphics/Bitmap.h"

#include <vector>

namespace ampora::artwork {

// The application's icon, as the desktop's menus and launchers show it: a battery three quarters
// full, standing on a rounded teal square. Drawn on a 64-point canvas, so every size has the same
// shapes; any thread.
class AppIcon {
public:
    // The icon's name in an icon theme (the application identifier, as its desktop entry is named).
    static constexpr const char* themeName = "app.ampora.Ampora";
    // The square pixel sizes a hicolor theme usually holds.
    static const std::vector<int>& pixelSizes();

    // The icon at `pixels` × `pixels` (argb32); an empty bitmap when `pixels` is not positive.
    static platform::Bitmap render(int pixels);
};

} // namespace ampora::artwork
