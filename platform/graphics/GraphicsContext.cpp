/*
 * Keeps the drawing state that the canvas does not hold (colours, stroke style, operation, count
 * of open masks) and passes it along with the drawing calls. The stack of states here and the
 * canvas's own saves must stay in step: saving pushes on both and restoring pops both. Masks are
 * open groups on the canvas, so they are ended before the state they belong to goes away. Reading
 * the pixels unwinds the saved states first, so it belongs at the end of a drawing.
 */
#include "platform/graphics/GraphicsContext.h"

#include "platform/graphics/BitmapImageRep.h"
#include "platform/graphics/GraphicsCanvas.h"
#include "platform/graphics/GraphicsStack.h"
#include "platform/graphics/Image.h"

#include <cmath>

namespace platform {

namespace {

// One per thread, and it keeps its context alive for as long as it is current.
thread_local std::shared_ptr<GraphicsContext> currentContext;

// The largest side of a context, in pixels (that of the drawing library's image surfaces).
constexpr int maximumPixelSide = 32767;

// The representation to draw at `devicePixelsWide`: one drawn on demand when there is one, else
// the smallest bitmap at least that wide, else the widest bitmap.
std::shared_ptr<const ImageRep> bestRepresentation(const std::vector<std::shared_ptr<const ImageRep>>& representations, double devicePixelsWide)
{
    std::shared_ptr<const ImageRep> best;
    for (const auto& representation : representations) {
        // A width of 0 marks a representation drawn on demand, such as CustomImageRep.
        if (representation->pixelsWide() == 0)
            return representation;
        // With widths 16, 32 and 64 and 20 pixels wanted, 16 gives way to 32 for being too small,
        // and 64 does not replace 32 for being larger than needed. For 100 pixels the choice grows
        // to 64. An empty list gives null.
        if (!best)
            best = representation;
        else if (best->pixelsWide() < devicePixelsWide ? representation->pixelsWide() > best->pixelsWide()
                                                       : representation->pixelsWide() >= devicePixelsWide && representation->pixelsWide() < best->pixelsWide())
            best = representation;
    }
    return best;
}

// The mask's opacities: luminance for opaque grey pixels (the grey bitmap itself), opacity
// otherwise.
Bitmap maskOpacities(const Image& mask, double scale)
{
    Bitmap bitmap(0, 0, PixelFormat::grey8);
    auto representations = mask.representations();
    // A single bitmap is used at its own resolution; anything else is rendered at the context's
    // scale first.
    auto* bitmapRep = representations.size() == 1 ? dynamic_cast<const BitmapImageRep*>(representations.front().get()) : nullptr;
    if (bitmapRep)
        bitmap = bitmapRep->bitmap();
    else
        bitmap = mask.renderBitmap(scale);
    if (bitmap.format() == PixelFormat::grey8)
        return bitmap;

    Bitmap opacities(bitmap.pixelsWide(), bitmap.pixelsHigh(), PixelFormat::grey8);
    for (int y = 0; y < bitmap.pixelsHigh(); ++y) {
        std::uint8_t* row = opacities.data() + std::size_t(y) * opacities.bytesPerRow();
        for (int x = 0; x < bitmap.pixelsWide(); ++x)
            row[x] = bitmap.alphaAt(x, y);
    }
    return opacities;
}

} // namespace

// The pixels are argb32 even for a grey8 context; bitmap() converts them at the end. The canvas
// draws into m_pixels, which has to be constructed before it. The one initial state is the base
// that restoring does not remove.
GraphicsContext::GraphicsContext(int pixelsWide, int pixelsHigh, PixelFormat format, double scale)
    : m_pixels(pixelsWide, pixelsHigh, PixelFormat::argb32)
    , m_canvas(GraphicsStack::shared().createCanvas(m_pixels, format == PixelFormat::grey8, scale))
    , m_format(format)
    , m_scale(scale)
    , m_states(1)
{
}

GraphicsContext::~GraphicsContext() = default;

std::shared_ptr<GraphicsContext> GraphicsContext::createBitmapContext(int pixelsWide, int pixelsHigh, PixelFormat format, double scale)
{
    // Written as a negation so that a NaN scale is refused as well.
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > maximumPixelSide || pixelsHigh > maximumPixelSide || !(scale > 0))
        return nullptr;
    auto context = std::shared_ptr<GraphicsContext>(new GraphicsContext(pixelsWide, pixelsHigh, format, scale));
    return context->m_canvas ? context : nullptr;
}

std::shared_ptr<GraphicsContext> GraphicsContext::current()
{
    return currentContext;
}

void GraphicsContext::setCurrent(std::shared_ptr<GraphicsContext> context)
{
    currentContext = std::move(context);
}

Size GraphicsContext::size() const
{
    // Points, not pixels: 200 pixels at scale 2 are 100 points.
    return { m_pixels.pixelsWide() / m_scale, m_pixels.pixelsHigh() / m_scale };
}

void GraphicsContext::saveGraphicsState()
{
    State copy = m_states.back();
    // The new state counts only the masks begun under it; those of the outer state stay open until
    // that one is restored.
    copy.maskCount = 0;
    m_states.push_back(copy);
    m_canvas->save();
}

void GraphicsContext::restoreGraphicsState()
{
    // The base state has no matching save on the canvas, so a surplus restore does nothing.
    if (m_states.size() < 2)
        return;
    // These masks were begun after the canvas's save, so their groups have to be painted before
    // its restore.
    endMasks(m_states.back());
    m_states.pop_back();
    m_canvas->restore();
}

void GraphicsContext::endMasks(State& state)
{
    for (; state.maskCount > 0; --state.maskCount)
        m_canvas->endMask();
}

void GraphicsContext::setFillColor(const Color& color)
{
    m_states.back().fillColor = color;
}

void GraphicsContext::setStrokeColor(const Color& color)
{
    m_states.back().strokeColor = color;
}

void GraphicsContext::setLineWidth(double width)
{
    m_states.back().strokeStyle.width = width;
}

void GraphicsContext::setLineCap(LineCap cap)
{
    m_states.back().strokeStyle.cap = cap;
}

void GraphicsContext::setLineJoin(LineJoin join)
{
    m_states.back().strokeStyle.join = join;
}

void GraphicsContext::setMiterLimit(double limit)
{
    m_states.back().strokeStyle.miterLimit = limit;
}

CompositingOperation GraphicsContext::compositingOperation() const
{
    return m_states.back().operation;
}

void GraphicsContext::setCompositingOperation(CompositingOperation operation)
{
    // Only recorded here; fills and strokes hand it to the canvas with each call, while drawImage
    // and fillRect take an operation of their own.
    m_states.back().operation = operation;
}

void GraphicsContext::translateBy(double dx, double dy)
{
    m_canvas->translate(dx, dy);
}

void GraphicsContext::scaleBy(double sx, double sy)
{
    m_canvas->scale(sx, sy);
}

void GraphicsContext::rotateBy(double radians)
{
    m_canvas->rotate(radians);
}

void GraphicsContext::clipToRect(const Rect& rect)
{
    clipToPath(Path::rect(rect));
}

void GraphicsContext::clipToPath(const Path& path)
{
    m_canvas->clip(path);
}

void GraphicsContext::fill(const Path& path)
{
    m_canvas->fill(path, m_states.back().fillColor, m_states.back().operation);
}

void GraphicsContext::stroke(const Path& path)
{
    const State& state = m_states.back();
    m_canvas->stroke(path, state.strokeColor, state.strokeStyle, state.operation);
}

void GraphicsContext::drawWithAngularGradient(const Path& path, PathDrawingMode mode, Point center, double startAngle, double endAngle, const std::vector<Color>& colors)
{
    const State& state = m_states.back();
    m_canvas->drawWithAngularGradient(path, { center, startAngle, endAngle, colors },
        mode == PathDrawingMode::stroke ? &state.strokeStyle : nullptr, state.operation);
}

void GraphicsContext::beginTransparencyLayer()
{
    // The save comes before the group, so the end has to close the group first and restore second.
    saveGraphicsState();
    m_canvas->beginGroup();
}

void GraphicsContext::endTransparencyLayer(double alpha)
{
    if (m_states.size() < 2)
        return;
    // Masks begun inside the layer are groups within its group and must be painted into it before
    // it is closed.
    endMasks(m_states.back());
    m_canvas->endGroup(alpha);
    m_states.pop_back();
    m_canvas->restore();
}

void GraphicsContext::fillRect(const Rect& rect, CompositingOperation operation)
{
    m_canvas->fill(Path::rect(rect), m_states.back().fillColor, operation);
}

void GraphicsContext::clipToMask(const Rect& rect, const Image& mask)
{
    Bitmap opacities = maskOpacities(mask, m_scale);
    if (opacities.pixelsWide() == 0 || rect.size.width <= 0 || rect.size.height <= 0) {
        // Nothing may be drawn through an empty mask.
        clipToRect({});
        return;
    }
    // From here drawing collects in a group and shows up on the canvas only when the mask ends,
    // which happens when this state is restored or the pixels are read.
    m_canvas->beginMask(std::move(opacities), rect);
    ++m_states.back().maskCount;
}

bool GraphicsContext::drawImage(const Image& image, const Rect& rect, CompositingOperation operation)
{
    // The transform counts in the choice: a rectangle 50 points wide at scale 2 asks for a
    // representation of 100 pixels. The absolute value allows for mirrored drawing.
    auto representation = bestRepresentation(image.representations(), std::abs(m_canvas->deviceWidth(rect.size.width)));
    if (!representation)
        return false;

    // Drawing handlers draw into the current context: make it this one while they run.
    struct Restore {
        std::shared_ptr<GraphicsContext> previous;
        ~Restore() { setCurrent(std::move(previous)); }
    } restore { current() };
    // The previous context comes back through the destructor above on every way out, an exception
    // included. shared_from_this needs a context owned by a shared_ptr, as createBitmapContext
    // returns it.
    setCurrent(shared_from_this());

    m_canvas->save();
    // Bitmaps are drawn with the canvas's current operation, which could be left over from an
    // earlier fill.
    m_canvas->setCompositingOperation(CompositingOperation::sourceOver);
    if (operation == CompositingOperation::sourceOver) {
        bool drawn = representation->draw(*this, rect, image.size());
        m_canvas->restore();
        return drawn;
    }

    // Any other operation has to apply to the finished image as a whole. Used directly, it would
    // act on each shape a handler draws, and on the shapes already drawn under it.
    m_canvas->beginGroup();
    bool drawn = representation->draw(*this, rect, image.size());
    m_canvas->endGroup(Path::rect(rect), operation);
    m_canvas->restore();
    return drawn;
}

Bitmap GraphicsContext::bitmap()
{
    // Later restores by the caller find only the base state and do nothing.
    while (m_states.size() > 1)
        restoreGraphicsState();
    // Masks set without a save belong to the base state, and what was drawn through them is still
    // in their groups.
    endMasks(m_states.front());
    m_canvas->flush();

    if (m_format == PixelFormat::argb32)
        return m_pixels;
    int width = m_pixels.pixelsWide();
    Bitmap result(width, m_pixels.pixelsHigh(), m_format);
    for (int y = 0; y < m_pixels.pixelsHigh(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(m_pixels.data() + std::size_t(y) * m_pixels.bytesPerRow());
        std::uint8_t* out = result.data() + std::size_t(y) * result.bytesPerRow();
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = row[x];
            // The plain mean of red, green and blue, rounded down; the top byte is ignored. Pure
            // red gives 255 / 3 = 85.
            out[x] = std::uint8_t((((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3);
        }
    }
    return result;
}

std::shared_ptr<Image> GraphicsContext::makeImage()
{
    // Unwinds the saved states like any call of bitmap().
    Bitmap pixels = bitmap();
    Size points { pixels.pixelsWide() / m_scale, pixels.pixelsHigh() / m_scale };
    return Image::createWithBitmap(std::move(pixels), points);
}

} // namespace platform
