#pragma once

#include "platform/graphics/Bitmap.h"

#include <memory>
#include <vector>

namespace platform {
class Window;
}

// Sample windows of the window object model, for looking at every control and every window kind
// at once (the gallery tool) and for the golden images of the controls. Main thread only; the
// windows are made with the current window system and are not shown.
class Gallery {
public:
    // A titled window holding every control: labels, push, checkbox and link buttons, a slider with
    // tick marks and their labels, image views, a table view, a grid view, layer-backed views.
    static std::shared_ptr<platform::Window> makeControlsWindow();
    // One window of each of the six kinds, the controls window first.
    static std::vector<std::shared_ptr<platform::Window>> makeWindowOfEveryKind();
    // The windows rendered at `scale`, side by side in rows, each captioned with its kind, on a
    // neutral background.
    static platform::Bitmap renderSheet(const std::vector<std::shared_ptr<platform::Window>>& windows, double scale);
};
