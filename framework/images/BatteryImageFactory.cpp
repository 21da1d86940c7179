/*
 * Composes the battery glyph from its parts, or takes the system's image on older systems, and
 * substitutes simpler images when that yields nothing. The parts and the clip mask are prepared
 * during the call, while the drawing itself sits in handlers that run when the image is rendered.
 * Those handlers therefore hold shared ownership of what they need. One handler draws the body
 * with bar and symbol, and an outer one places the body beside the terminal.
 */
#include "framework/images/BatteryImageFactory.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/images/BatteryComponent.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/NamedImages.h"
#include "platform/graphics/Screen.h"
#include "platform/system/SystemVersion.h"

#include <cmath>

namespace ampora {

namespace {

using platform::Image;
using platform::Rect;
using platform::Size;

// A grey bitmap of the body's size at the screen's scale: white, with the mask's ink in black
// at the centre. Drawing through it leaves the area under the mask untouched.
std::shared_ptr<Image> makeClipMask(const Image& outline, const Image& mask)
{
    double scale = platform::Screen::mainBackingScaleFactor().value_or(1.0);
    int width = int(std::floor(outline.size().width * scale));
    int height = int(std::floor(outline.size().height * scale));
    auto context = platform::GraphicsContext::createBitmapContext(width, height, platform::PixelFormat::grey8);
    // Without a mask the body is simply drawn uncut, with the symbol still on top.
    if (!context)
        return nullptr;
    context->setFillColor(platform::Color::white());
    context->fillRect({ 0, 0, double(width), double(height) }, platform::CompositingOperation::copy);
    Size maskPixels { mask.size().width * scale, mask.size().height * scale };
    // At scale 2 the bitmap is 46 × 24 pixels and the bolt mask 22 × 28, so 2 pixels of the mask
    // fall outside at top and bottom.
    context->drawImage(mask, Rect::centered({ width / 2.0, height / 2.0 }, maskPixels));
    return context->makeImage();
}

bool drawBody(const Rect& bounds, std::uint8_t level, const Image& outline, const Image* clipMask, const Image* symbol)
{
    auto context = platform::GraphicsContext::current();
    if (!context)
        return false;
    // The clip must end before the symbol is drawn, or the mask would cut away the symbol as well.
    context->saveGraphicsState();
    if (clipMask)
        context->clipToMask(bounds, *clipMask);
    outline.draw(bounds);
    // The colour does not show in the end: a template image is used for its opacity alone.
    context->setFillColor(platform::Color::white());
    if (level != 0) {
        Rect bar = bounds.insetBy(2.0, 2.0);
        // The inset leaves 19 × 8 points starting at 2. Level 50 gives 9.5 points, ending at 11.5,
        // which integral() widens to 12; level 1 still yields a bar one point wide, and 99 looks
        // the same as 100.
        bar.size.width = bar.size.width * double(level) / 100.0;
        context->fill(platform::Path::roundedRect(bar.integral(), 2.0, 2.0));
    } else {
        // Level 0 would give a bar without width, so a dash from 7.5 to 15.5 points is drawn
        // instead.
        context->fillRect(Rect::centered(bounds.center(), { 8, 1 }), context->compositingOperation());
    }
    context->restoreGraphicsState();
    if (symbol)
        symbol->draw(Rect::centered(bounds.center(), symbol->size()));
    return true;
}

std::shared_ptr<Image> drawnGlyph(std::uint8_t level, bool showBolt, bool showPlug)
{
    auto outline = image(BatteryComponent::outline);
    if (!outline)
        return nullptr;
    std::shared_ptr<Image> symbol;
    std::shared_ptr<Image> mask;
    if (showBolt) {
        symbol = image(BatteryComponent::bolt);
        mask = image(BatteryComponent::boltMask);
    } else if (showPlug) {
        symbol = image(BatteryComponent::plug);
        mask = image(BatteryComponent::plugMask);
    }
    // Built now, at the current screen scale, and not rebuilt when the glyph is later drawn on
    // another screen.
    std::shared_ptr<Image> clipMask = mask ? makeClipMask(*outline, *mask) : nullptr;

    Size bodySize = outline->size();
    // Capturing the shared pointers by value keeps the parts alive for as long as the body image
    // exists.
    auto body = Image::createWithDrawingHandler(bodySize, false, [level, outline, clipMask, symbol](const Rect& bounds) {
        return drawBody(bounds, level, *outline, clipMask.get(), symbol.get());
    });

    auto cap = image(BatteryComponent::cap);
    if (!cap)
        return nullptr;
    Size capSize = cap->size();
    // With the parts at 23 and 2 points this is 23 + 1 + 2 = 26 wide, and the terminal starts at
    // 24.
    Size glyphSize { bodySize.width + 1 + capSize.width, bodySize.height };
    return Image::createWithDrawingHandler(glyphSize, false, [body, cap, bodySize, capSize](const Rect&) {
        body->draw({ { 0, 0 }, bodySize });
        cap->draw({ { bodySize.width + 1, 0 }, capSize });
        return true;
    });
}

} // namespace

std::shared_ptr<Image> BatteryImageFactory::image(std::uint8_t level, bool showBolt, bool showPlug)
{
    auto glyph = platform::SystemVersion::isAtLeast({ 11, 0, 0 }) ? drawnGlyph(level, showBolt, showPlug)
                                                                   : ProductCentral::shared().batteryImage(level);
    if (!glyph)
        glyph = platform::NamedImages::image(platform::NamedImages::stopProgressFreestandingTemplate);
    // A last resort that draws nothing but has the usual glyph size, so layout stays the same and
    // callers need no null check.
    if (!glyph)
        glyph = Image::createWithDrawingHandler({ 26, 12 }, false, [](const Rect&) { return true; });
    glyph->setTemplate(true);
    return glyph;
}

} // namespace ampora
