#pragma once

// For the menu bar's tests: renders views as the menu shows them, at a given scale.

#include "framework/images/BatteryComponent.h"
#include "framework/images/DeviceImages.h"
#include "platform/declarative/Views.h"
#include "platform/graphics/Screen.h"

#include <functional>
#include <optional>

namespace ampora::testing {

// The view that `make` makes, drawn over a white menu background at `scale`, with the glyph parts
// and device pictures made for a screen of that scale (and made again afterwards for the next
// test).
inline platform::Bitmap renderInMenu(const std::function<platform::declarative::View()>& make, platform::Size size, double scale)
{
    using namespace platform::declarative;
    std::optional<platform::Bitmap> pixels;
    {
        platform::ScopedOverride screen(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { scale });
        resetBatteryComponentImagesForTesting();
        DeviceImages::resetForTesting();
        pixels = ZStack({ ColorView(platform::Color::white()), make() }).renderBitmap(size, scale, Environment {});
    }
    resetBatteryComponentImagesForTesting();
    DeviceImages::resetForTesting();
    return std::move(*pixels);
}

}
