#include "platform/graphics/GraphicsContext.h"

#include "platform/graphics/BitmapImageRep.h"
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

thread_local std::shared_ptr<GraphicsContext> currentContext;

cairo_operator_t cairoOperator(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::clear: return CAIRO_OPERATOR_CLEAR;
    case CompositingOperation::copy: return CAIRO_OPERATOR_SOURCE;
    case CompositingOperation::sourceOver: return CAIRO_OPERATOR_OVER;
    case CompositingOperation::sourceIn: return CAIRO_OPERATOR_IN;
    case CompositingOperation::sourceOut: return CAIRO_OPERATOR_OUT;
    case CompositingOperation::sourceAtop: return CAIRO_OPERATOR_ATOP;
    case CompositingOperation::destinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case CompositingOperation::destinationIn: return CAIRO_OPERATOR_DEST_IN;
    case CompositingOperation::destinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case CompositingOperation::destinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case CompositingOperation::exclusiveOr: return CAIRO_OPERATOR_XOR;
    case CompositingOperation::plusLighter: return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

void addPath(cairo_t* cr, const Path& path)
{
    cairo_new_path(cr);
    for (const auto& element : path.elements()) {
        const Point* p = element.points;
        switch (element.kind) {
        case Path::ElementKind::moveTo: cairo_move_to(cr, p[0].x, p[0].y); break;
        case Path::ElementKind::lineTo: cairo_line_to(cr, p[0].x, p[0].y); break;
        case Path::ElementKind::curveTo: cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
        case Path::ElementKind::close: cairo_close_path(cr); break;
        }
    }
}

// The representation to draw at `devicePixelsWide`: one drawn on demand when there is one, else
// the smallest bitmap at least that wide, else the widest bitmap.
std::shared_ptr<const ImageRep> bestRepresentation(const std::vector<std::shared_ptr<const ImageRep>>& representations, double devicePixelsWide)
{
    std::shared_ptr<const ImageRep> best;
    for (const auto& representation : representations) {
        if (representation->pixelsWide() == 0)
            return representation;
        if (!best)
            best = representation;
        else if (best->pixelsWide() < devicePixelsWide ? representation->pixelsWide() > best->pixelsWide()
                                                       : representation->pixelsWide() >= devicePixelsWide && representation->pixelsWide() < best->pixelsWide())
            best = representation;
    }
    return best;
}

// An alpha surface of the mask: luminance for opaque grey pixels, opacity otherwise.
cairo_surface_t* maskSurface(const Image& mask, double scale)
{
    Bitmap bitmap(0, 0, PixelFormat::grey8);
    auto representations = mask.representations();
    auto* bitmapRep = representations.size() == 1 ? dynamic_cast<const BitmapImageRep*>(representations.front().get()) : nullptr;
    if (bitmapRep)
        bitmap = bitmapRep->bitmap();
    else
        bitmap = mask.renderBitmap(scale);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, bitmap.pixelsWide(), bitmap.pixelsHigh());
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    bool luminance = bitmap.format() == PixelFormat::grey8;
    for (int y = 0; y < bitmap.pixelsHigh(); ++y) {
        for (int x = 0; x < bitmap.pixelsWide(); ++x)
            pixels[std::size_t(y) * stride + x] = luminance ? bitmap.greyAt(x, y) : bitmap.alphaAt(x, y);
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

} // namespace

GraphicsContext::GraphicsContext(cairo_surface_t* surface, PixelFormat format, double scale)
    : m_surface(surface)
    , m_cairo(cairo_create(surface))
    , m_format(format)
    , m_scale(scale)
    , m_states(1)
{
    int height = cairo_image_surface_get_height(surface);
    cairo_matrix_t upwards;
    cairo_matrix_init(&upwards, scale, 0, 0, -scale, 0, height);
    cairo_set_matrix(m_cairo, &upwards);
    cairo_set_line_width(m_cairo, 1.0);
}

GraphicsContext::~GraphicsContext()
{
    for (auto& state : m_states) {
        for (auto& mask : state.masks)
            cairo_surface_destroy(mask.surface);
    }
    cairo_destroy(m_cairo);
    cairo_surface_destroy(m_surface);
}

std::shared_ptr<GraphicsContext> GraphicsContext::createBitmapContext(int pixelsWide, int pixelsHigh, PixelFormat format, double scale)
{
    if (pixelsWide <= 0 || pixelsHigh <= 0 || !(scale > 0))
        return nullptr;
    cairo_format_t cairoFormat = format == PixelFormat::grey8 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* surface = cairo_image_surface_create(cairoFormat, pixelsWide, pixelsHigh);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<GraphicsContext>(new GraphicsContext(surface, format, scale));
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
    return { cairo_image_surface_get_width(m_surface) / m_scale, cairo_image_surface_get_height(m_surface) / m_scale };
}

void GraphicsContext::saveGraphicsState()
{
    State copy = m_states.back();
    copy.masks.clear();
    m_states.push_back(std::move(copy));
    cairo_save(m_cairo);
}

void GraphicsContext::restoreGraphicsState()
{
    if (m_states.size() < 2)
        return;
    applyMasks(m_states.back());
    m_states.pop_back();
    cairo_restore(m_cairo);
}

void GraphicsContext::applyMasks(State& state)
{
    while (!state.masks.empty()) {
        Mask mask = state.masks.back();
        state.masks.pop_back();
        cairo_pop_group_to_source(m_cairo);
        cairo_save(m_cairo);
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, mask.matrix[0], mask.matrix[1], mask.matrix[2], mask.matrix[3], mask.matrix[4], mask.matrix[5]);
        cairo_set_matrix(m_cairo, &matrix);
        cairo_set_operator(m_cairo, CAIRO_OPERATOR_OVER);
        // Padded, so that the mask's edge pixels keep their value when stretched; nothing
        // passes outside the mask's rectangle.
        cairo_rectangle(m_cairo, 0, 0, cairo_image_surface_get_width(mask.surface), cairo_image_surface_get_height(mask.surface));
        cairo_clip(m_cairo);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.surface);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_mask(m_cairo, pattern);
        cairo_pattern_destroy(pattern);
        cairo_restore(m_cairo);
        cairo_surface_destroy(mask.surface);
    }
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
    m_states.back().lineWidth = width;
}

void GraphicsContext::setLineCap(LineCap cap)
{
    m_states.back().lineCap = cap;
}

void GraphicsContext::setLineJoin(LineJoin join)
{
    m_states.back().lineJoin = join;
}

CompositingOperation GraphicsContext::compositingOperation() const
{
    return m_states.back().operation;
}

void GraphicsContext::setCompositingOperation(CompositingOperation operation)
{
    m_states.back().operation = operation;
}

void GraphicsContext::setSourceColor(const Color& color)
{
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
}

void GraphicsContext::translateBy(double dx, double dy)
{
    cairo_translate(m_cairo, dx, dy);
}

void GraphicsContext::clipToRect(const Rect& rect)
{
    clipToPath(Path::rect(rect));
}

void GraphicsContext::clipToPath(const Path& path)
{
    addPath(m_cairo, path);
    cairo_set_fill_rule(m_cairo, CAIRO_FILL_RULE_WINDING);
    cairo_clip(m_cairo);
}

void GraphicsContext::fill(const Path& path)
{
    addPath(m_cairo, path);
    setSourceColor(m_states.back().fillColor);
    cairo_set_operator(m_cairo, cairoOperator(m_states.back().operation));
    cairo_set_fill_rule(m_cairo, CAIRO_FILL_RULE_WINDING);
    cairo_fill(m_cairo);
}

void GraphicsContext::applyStrokeStyle()
{
    const State& state = m_states.back();
    cairo_set_operator(m_cairo, cairoOperator(state.operation));
    cairo_set_line_width(m_cairo, state.lineWidth);
    cairo_set_line_cap(m_cairo, state.lineCap == LineCap::round ? CAIRO_LINE_CAP_ROUND
            : state.lineCap == LineCap::square                   ? CAIRO_LINE_CAP_SQUARE
                                                                 : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_cairo, state.lineJoin == LineJoin::round ? CAIRO_LINE_JOIN_ROUND
            : state.lineJoin == LineJoin::bevel                     ? CAIRO_LINE_JOIN_BEVEL
                                                                    : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(m_cairo, state.miterLimit);
}

void GraphicsContext::stroke(const Path& path)
{
    addPath(m_cairo, path);
    setSourceColor(m_states.back().strokeColor);
    applyStrokeStyle();
    cairo_stroke(m_cairo);
}

void GraphicsContext::drawWithAngularGradient(const Path& path, PathDrawingMode mode, Point center, double startAngle, double endAngle, const std::vector<Color>& colors)
{
    if (colors.empty())
        return;
    // A fan of sectors about the centre, far enough out to cover anything drawn, each
    // interpolating between the colours at its two edges.
    double x1, y1, x2, y2;
    cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
    double radius = 2 * (std::hypot(x2 - x1, y2 - y1) + std::hypot(center.x - x1, center.y - y1));
    auto colorAt = [&](double fraction) {
        if (colors.size() == 1 || fraction >= 1)
            return colors.back();
        double position = std::max(0.0, fraction) * double(colors.size() - 1);
        std::size_t index = std::size_t(position);
        double t = position - double(index);
        const Color& a = colors[index];
        const Color& b = colors[index + 1];
        return Color { a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t, a.alpha + (b.alpha - a.alpha) * t };
    };
    constexpr double fullTurn = 2 * M_PI;
    double sweep = std::clamp(endAngle - startAngle, 0.0, fullTurn);
    constexpr int sectorsPerTurn = 180;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    auto addSector = [&](double from, double to, const Color& a, const Color& b) {
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, center.x, center.y);
        cairo_mesh_pattern_line_to(mesh, center.x + radius * std::cos(from), center.y + radius * std::sin(from));
        cairo_mesh_pattern_line_to(mesh, center.x + radius * std::cos(to), center.y + radius * std::sin(to));
        cairo_mesh_pattern_line_to(mesh, center.x, center.y);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 0, a.red, a.green, a.blue, a.alpha);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 1, a.red, a.green, a.blue, a.alpha);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 2, b.red, b.green, b.blue, b.alpha);
        cairo_mesh_pattern_set_corner_color_rgba(mesh, 3, b.red, b.green, b.blue, b.alpha);
        cairo_mesh_pattern_end_patch(mesh);
    };
    int sectors = std::max(1, int(std::ceil(sweep / fullTurn * sectorsPerTurn)));
    for (int i = 0; i < sectors; ++i) {
        double a = double(i) / sectors;
        double b = double(i + 1) / sectors;
        addSector(startAngle + sweep * a, startAngle + sweep * b, colorAt(a), colorAt(b));
    }
    int rest = int(std::ceil((fullTurn - sweep) / fullTurn * sectorsPerTurn));
    for (int i = 0; i < rest; ++i) {
        double from = startAngle + sweep + (fullTurn - sweep) * i / rest;
        double to = startAngle + sweep + (fullTurn - sweep) * (i + 1) / rest;
        addSector(from, to, colors.back(), colors.back());
    }
    addPath(m_cairo, path);
    cairo_set_source(m_cairo, mesh);
    if (mode == PathDrawingMode::stroke) {
        applyStrokeStyle();
        cairo_stroke(m_cairo);
    } else {
        cairo_set_operator(m_cairo, cairoOperator(m_states.back().operation));
        cairo_set_fill_rule(m_cairo, CAIRO_FILL_RULE_WINDING);
        cairo_fill(m_cairo);
    }
    cairo_pattern_destroy(mesh);
}

void GraphicsContext::setMiterLimit(double limit)
{
    m_states.back().miterLimit = limit;
}

void GraphicsContext::scaleBy(double sx, double sy)
{
    cairo_scale(m_cairo, sx, sy);
}

void GraphicsContext::rotateBy(double radians)
{
    cairo_rotate(m_cairo, radians);
}

void GraphicsContext::beginTransparencyLayer()
{
    saveGraphicsState();
    cairo_push_group(m_cairo);
}

void GraphicsContext::endTransparencyLayer(double alpha)
{
    if (m_states.size() < 2)
        return;
    applyMasks(m_states.back());
    cairo_pop_group_to_source(m_cairo);
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(m_cairo, alpha);
    m_states.pop_back();
    cairo_restore(m_cairo);
}

void GraphicsContext::fillRect(const Rect& rect, CompositingOperation operation)
{
    addPath(m_cairo, Path::rect(rect));
    setSourceColor(m_states.back().fillColor);
    cairo_set_operator(m_cairo, cairoOperator(operation));
    cairo_fill(m_cairo);
}

void GraphicsContext::clipToMask(const Rect& rect, const Image& mask)
{
    cairo_surface_t* surface = maskSurface(mask, m_scale);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    if (width == 0 || height == 0 || rect.size.width <= 0 || rect.size.height <= 0) {
        // Nothing may be drawn through an empty mask.
        cairo_surface_destroy(surface);
        cairo_rectangle(m_cairo, 0, 0, 0, 0);
        cairo_clip(m_cairo);
        return;
    }
    cairo_save(m_cairo);
    cairo_translate(m_cairo, rect.minX(), rect.maxY());
    cairo_scale(m_cairo, rect.size.width / width, -rect.size.height / height);
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cairo, &matrix);
    cairo_restore(m_cairo);
    m_states.back().masks.push_back({ surface, { matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0 } });
    cairo_push_group(m_cairo);
}

bool GraphicsContext::drawImage(const Image& image, const Rect& rect, CompositingOperation operation)
{
    double deviceWidth = rect.size.width;
    double deviceHeight = 0;
    cairo_user_to_device_distance(m_cairo, &deviceWidth, &deviceHeight);
    auto representation = bestRepresentation(image.representations(), std::abs(deviceWidth));
    if (!representation)
        return false;

    // Drawing handlers draw into the current context: make it this one while they run.
    struct Restore {
        std::shared_ptr<GraphicsContext> previous;
        ~Restore() { setCurrent(std::move(previous)); }
    } restore { current() };
    setCurrent(shared_from_this());

    cairo_save(m_cairo);
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_OVER);
    if (operation == CompositingOperation::sourceOver) {
        bool drawn = representation->draw(*this, rect, image.size());
        cairo_restore(m_cairo);
        return drawn;
    }

    cairo_push_group(m_cairo);
    bool drawn = representation->draw(*this, rect, image.size());
    cairo_pop_group_to_source(m_cairo);
    addPath(m_cairo, Path::rect(rect));
    cairo_clip(m_cairo);
    cairo_set_operator(m_cairo, cairoOperator(operation));
    cairo_paint(m_cairo);
    cairo_restore(m_cairo);
    return drawn;
}

Bitmap GraphicsContext::bitmap()
{
    while (m_states.size() > 1)
        restoreGraphicsState();
    applyMasks(m_states.front());
    cairo_surface_flush(m_surface);

    int width = cairo_image_surface_get_width(m_surface);
    int height = cairo_image_surface_get_height(m_surface);
    const unsigned char* pixels = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    Bitmap result(width, height, m_format);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * stride);
        std::uint8_t* out = result.data() + std::size_t(y) * result.bytesPerRow();
        if (m_format == PixelFormat::argb32) {
            std::memcpy(out, row, std::size_t(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = row[x];
            out[x] = std::uint8_t((((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff)) / 3);
        }
    }
    return result;
}

std::shared_ptr<Image> GraphicsContext::makeImage()
{
    Bitmap pixels = bitmap();
    Size points { pixels.pixelsWide() / m_scale, pixels.pixelsHigh() / m_scale };
    return Image::createWithBitmap(std::move(pixels), points);
}

} // namespace platform
