#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsCanvas.h"
#include "platform/graphics/TextLayout.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The libraries that draw, measure text and code PNG, which live in a module of the framework
// bundle ("PlugIns/GraphicsStack.so", see PlugInModule) so that a process maps them only once
// it first draws, measures a text or codes a PNG. Bitmaps are plain memory: the stack draws into
// and reads from theirs.
//
// `shared()` loads the module once, from any thread; a module that cannot be loaded ends the
// process with a fault naming the file and the reason (the bundle is broken). A load that fails
// for want of descriptors or memory is an error logged once and is tried again at the next call;
// until one succeeds the stack answers that it cannot draw (no canvas, zero sizes, failed
// decodes, empty encodings). The stack's members may be called from any thread.
class GraphicsStack {
public:
    virtual ~GraphicsStack() = default;

    static GraphicsStack& shared();
    // Loads the module at `path`: null with the reason in `shortage` when the process is short of
    // descriptors or memory, the fault above for any other failure.
    static GraphicsStack* load(const std::string& path, std::string* shortage);

    // A canvas over `pixels` (argb32, kept alive and in place by the caller for the canvas's
    // life), treated as opaque when `opaque`; none when the pixels cannot be drawn into.
    virtual std::unique_ptr<GraphicsCanvas> createCanvas(Bitmap& pixels, bool opaque, double scale) = 0;

    // Decodes PNG data into `pixels`, an argb32 bitmap of the picture's size; false when the data
    // cannot be decoded or is of another size.
    virtual bool decodePNG(std::span<const std::uint8_t> data, Bitmap& pixels) = 0;
    // See Bitmap::pngData; empty when encoding fails.
    virtual std::vector<std::uint8_t> encodePNG(const Bitmap& bitmap) = 0;
    // See TextLayout::measure.
    virtual Size measureText(std::string_view text, const Font& font, const TextOptions& options) = 0;
};

} // namespace platform
