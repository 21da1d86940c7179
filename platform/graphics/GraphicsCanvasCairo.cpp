/*
 * Draws paths, gradients, bitmaps and text with cairo straight into the memory of a caller's
 * bitmap. The drawing calls turn their arguments into cairo's path, source and operator and then
 * paint, under the transform and clip in force at that moment. Groups and masks redirect drawing
 * to a temporary surface until the matching end call paints it back, so begin and end calls must
 * nest properly with save and restore. Surfaces made here borrow pixel memory and do not own it,
 * so the bitmaps have to outlive them.
 */
#include "platform/graphics/GraphicsCanvasCairo.h"

#include "platform/graphics/TextRendererCairo.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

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
    // Reached only by a value outside the enumeration.
    return CAIRO_OPERATOR_OVER;
}

cairo_surface_t* surfaceOver(const Bitmap& pixels, cairo_format_t format)
{
    // cairo takes a mutable pointer even for a surface that is only read, hence the cast; in this
    // code just the canvas's own surface is drawn into, and create gets that bitmap as non-const.
    return cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(pixels.data()), format,
        pixels.pixelsWide(), pixels.pixelsHigh(), pixels.bytesPerRow());
}

// A fan of sectors about the centre, far enough out to cover anything drawn, each interpolating
// between the colours at its two edges.
cairo_pattern_t* angularMesh(const AngularGradient& gradient, double radius)
{
    const auto& colors = gradient.colors;
    const Point center = gradient.center;
    auto colorAt = [&](double fraction) {
        // The last colour is returned early because the interpolation below reads index + 1, which
        // would lie past the end at fraction 1 or with a single colour. With three colours,
        // fraction 0.75 gives position 1.5, which is halfway between colours 1 and 2. The list
        // must not be empty.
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
    // An end angle before the start counts as no sweep, and anything over a full turn as one turn.
    double sweep = std::clamp(gradient.endAngle - gradient.startAngle, 0.0, fullTurn);
    constexpr int sectorsPerTurn = 180;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    auto addSector = [&](double from, double to, const Color& a, const Color& b) {
        // A patch has four corners; the first and last both lie on the centre, which makes it a
        // triangle. Corners 0 and 1 take the colour of the starting edge, 2 and 3 that of the
        // ending edge, so the colour changes with the angle and not with the distance.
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
    // Sectors span at most 2 degrees: a quarter turn gives 0.25 × 180 = 45 of them. At least one
    // is made, even for an empty sweep.
    int sectors = std::max(1, int(std::ceil(sweep / fullTurn * sectorsPerTurn)));
    for (int i = 0; i < sectors; ++i) {
        double a = double(i) / sectors;
        double b = double(i + 1) / sectors;
        addSector(gradient.startAngle + sweep * a, gradient.startAngle + sweep * b, colorAt(a), colorAt(b));
    }
    // What the sweep leaves of the turn is filled with the last colour: 135 sectors after a
    // quarter turn, none after a full one. Without them the mesh would be transparent there.
    int rest = int(std::ceil((fullTurn - sweep) / fullTurn * sectorsPerTurn));
    for (int i = 0; i < rest; ++i) {
        double from = gradient.startAngle + sweep + (fullTurn - sweep) * i / rest;
        double to = gradient.startAngle + sweep + (fullTurn - sweep) * (i + 1) / rest;
        addSector(from, to, colors.back(), colors.back());
    }
    return mesh;
}

} // namespace

std::unique_ptr<GraphicsCanvasCairo> GraphicsCanvasCairo::create(Bitmap& pixels, bool opaque, double scale)
{
    // In the opaque format cairo ignores the top byte of each pixel, so the canvas has no
    // transparency of its own.
    cairo_surface_t* surface = surfaceOver(pixels, opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32);
    // cairo reports a failure through a surface in an error state, not a null pointer, so the
    // status has to be asked; even such a surface may be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<GraphicsCanvasCairo>(new GraphicsCanvasCairo(surface, scale));
}

GraphicsCanvasCairo::GraphicsCanvasCairo(cairo_surface_t* surface, double scale)
    : m_surface(surface)
    , m_cairo(cairo_create(surface))
{
    cairo_matrix_t upwards;
    // Device y is the pixel height minus scale × y: at scale 2 on 100 rows, y = 10 lands at 80.
    // This matrix is the base on which later translations, scalings and rotations build.
    cairo_matrix_init(&upwards, scale, 0, 0, -scale, 0, cairo_image_surface_get_height(surface));
    cairo_set_matrix(m_cairo, &upwards);
    cairo_set_line_width(m_cairo, 1.0);
}

GraphicsCanvasCairo::~GraphicsCanvasCairo()
{
    // Masks that were begun but not ended still hold a surface over their bitmap; these go first,
    // while the bitmaps in m_masks are alive.
    for (auto& mask : m_masks)
        cairo_surface_destroy(mask.surface);
    cairo_destroy(m_cairo);
    cairo_surface_destroy(m_surface);
}

void GraphicsCanvasCairo::save()
{
    cairo_save(m_cairo);
}

void GraphicsCanvasCairo::restore()
{
    cairo_restore(m_cairo);
}

void GraphicsCanvasCairo::translate(double dx, double dy)
{
    cairo_translate(m_cairo, dx, dy);
}

void GraphicsCanvasCairo::scale(double sx, double sy)
{
    cairo_scale(m_cairo, sx, sy);
}

void GraphicsCanvasCairo::rotate(double radians)
{
    cairo_rotate(m_cairo, radians);
}

double GraphicsCanvasCairo::deviceWidth(double width) const
{
    double height = 0;
    // Translation plays no part in a distance. A mirroring transform makes the result negative, so
    // GraphicsContext::drawImage takes its absolute value.
    cairo_user_to_device_distance(m_cairo, &width, &height);
    return width;
}

void GraphicsCanvasCairo::setCompositingOperation(CompositingOperation operation)
{
    cairo_set_operator(m_cairo, cairoOperator(operation));
}

void GraphicsCanvasCairo::addPath(const Path& path)
{
    // Drops whatever path is pending, so that shapes do not run together. Points are transformed
    // as they are added, so the transform has to be set before this call.
    cairo_new_path(m_cairo);
    for (const auto& element : path.elements()) {
        const Point* p = element.points;
        switch (element.kind) {
        case Path::ElementKind::moveTo: cairo_move_to(m_cairo, p[0].x, p[0].y); break;
        case Path::ElementKind::lineTo: cairo_line_to(m_cairo, p[0].x, p[0].y); break;
        // The first two points are the control points, the third is the end of the curve.
        case Path::ElementKind::curveTo: cairo_curve_to(m_cairo, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); break;
        case Path::ElementKind::close: cairo_close_path(m_cairo); break;
        }
    }
}

void GraphicsCanvasCairo::clip(const Path& path)
{
    addPath(path);
    cairo_set_fill_rule(m_cairo, CAIRO_FILL_RULE_WINDING);
    // Clipping also uses up the path. The clip can only shrink from here; it widens again through
    // restore.
    cairo_clip(m_cairo);
}

void GraphicsCanvasCairo::fill(const Path& path, const Color& color, CompositingOperation operation)
{
    addPath(path);
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
    cairo_set_operator(m_cairo, cairoOperator(operation));
    cairo_set_fill_rule(m_cairo, CAIRO_FILL_RULE_WINDING);
    cairo_fill(m_cairo);
}

void GraphicsCanvasCairo::applyStrokeStyle(const StrokeStyle& style, CompositingOperation operation)
{
    cairo_set_operator(m_cairo, cairoOperator(operation));
    // The width is in current coordinates, so the transform in force when the stroke is painted
    // scales it: width 2 under a scale of 3 covers 6 pixels.
    cairo_set_line_width(m_cairo, style.width);
    cairo_set_line_cap(m_cairo, style.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND
            : style.cap == LineCap::square                   ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_cairo, style.join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND
            : style.join == LineJoin::bevel                     ? CAIRO_LINE_JOIN_BEVEL
                                                                : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(m_cairo, style.miterLimit);
}

void GraphicsCanvasCairo::stroke(const Path& path, const Color& color, const StrokeStyle& style, CompositingOperation operation)
{
    addPath(path);
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
    applyStrokeStyle(style, operation);
    cairo_stroke(m_cairo);
}

void GraphicsCanvasCairo::drawWithAngularGradient(const Path& path, const AngularGradient& gradient, const StrokeStyle* strokeStyle, CompositingOperation operation)
{
    // angularMesh reads the last colour without checking that there is one.
    if (gradient.colors.empty())
        return;
    double x1, y1, x2, y2;
    cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
    // No point of the clip is farther from the centre than the distance to one corner plus the
    // diagonal. Doubling that also makes up for the straight outer edges of the sectors, which cut
    // inside the circle. A 30 × 40 clip with the centre on its first corner gives 2 × (50 + 0) =
    // 100.
    double radius = 2 * (std::hypot(x2 - x1, y2 - y1) + std::hypot(gradient.center.x - x1, gradient.center.y - y1));
    cairo_pattern_t* mesh = angularMesh(gradient, radius);
    addPath(path);
    cairo_set_source(m_cairo, mesh);
    if (strokeStyle) {
        applyStrokeStyle(*strokeStyle, operation);
        cairo_stroke(m_cairo);
    } else {
        cairo_set_operator(m_cairo, cairoOperator(operation));
        cairo_set_fill_rule(m_cairo, CAIRO_FILL_RULE_WINDING);
        cairo_fill(m_cairo);
    }
    // Gives up this function's reference only; cairo holds its own for as long as the mesh is the
    // source.
    cairo_pattern_destroy(mesh);
}

void GraphicsCanvasCairo::beginGroup()
{
    // cairo saves its state here and restores it when the group is popped, so transforms and clips
    // set inside the group end with it.
    cairo_push_group(m_cairo);
}

void GraphicsCanvasCairo::endGroup(double alpha)
{
    cairo_pop_group_to_source(m_cairo);
    // Set after the pop, which brings back the operator from before the group. The operator and
    // the source stay changed until the caller restores.
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(m_cairo, alpha);
}

void GraphicsCanvasCairo::endGroup(const Path& clipPath, CompositingOperation operation)
{
    cairo_pop_group_to_source(m_cairo);
    // The clip is added after the pop so that it limits the painting of the group and not its
    // contents. It matters for operations such as copy or sourceIn, which would otherwise change
    // pixels outside the path too. It stays in force until the caller restores, as drawImage does
    // right afterwards.
    addPath(clipPath);
    cairo_clip(m_cairo);
    cairo_set_operator(m_cairo, cairoOperator(operation));
    cairo_paint(m_cairo);
}

void GraphicsCanvasCairo::beginMask(Bitmap alpha, const Rect& rect)
{
    cairo_save(m_cairo);
    // Builds the matrix from mask pixels to device, with the first row at the top edge of the
    // rectangle. It is recorded now, because the transform may have changed by endMask; the save
    // and restore around it keep it from affecting the drawing in between. Neither side of the
    // mask may be 0.
    cairo_translate(m_cairo, rect.minX(), rect.maxY());
    cairo_scale(m_cairo, rect.size.width / alpha.pixelsWide(), -rect.size.height / alpha.pixelsHigh());
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cairo, &matrix);
    cairo_restore(m_cairo);
    // The surface points into the bitmap's memory, which then moves into the Mask; the move has to
    // keep that memory in place.
    cairo_surface_t* surface = surfaceOver(alpha, CAIRO_FORMAT_A8);
    m_masks.push_back({ std::move(alpha), surface, { matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0 } });
    cairo_push_group(m_cairo);
}

void GraphicsCanvasCairo::endMask()
{
    if (m_masks.empty())
        return;
    // Masks end in reverse order of their beginning. The bitmap is held in this local until after
    // its surface is destroyed.
    Mask mask = std::move(m_masks.back());
    m_masks.pop_back();
    cairo_pop_group_to_source(m_cairo);
    cairo_save(m_cairo);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, mask.matrix[0], mask.matrix[1], mask.matrix[2], mask.matrix[3], mask.matrix[4], mask.matrix[5]);
    // The group already became the source under the earlier matrix and stays where it was drawn;
    // the new matrix places just the rectangle and the mask.
    cairo_set_matrix(m_cairo, &matrix);
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_OVER);
    // Padded, so that the mask's edge pixels keep their value when stretched; nothing passes
    // outside the mask's rectangle.
    cairo_rectangle(m_cairo, 0, 0, mask.alpha.pixelsWide(), mask.alpha.pixelsHigh());
    cairo_clip(m_cairo);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask.surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_mask(m_cairo, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(m_cairo);
    cairo_surface_destroy(mask.surface);
}

void GraphicsCanvasCairo::drawBitmap(const Bitmap& pixels, const Rect& rect)
{
    cairo_surface_t* surface = surfaceOver(pixels, CAIRO_FORMAT_ARGB32);
    cairo_save(m_cairo);
    // Rows run top to bottom while y grows upwards: start at the top edge and mirror.
    cairo_translate(m_cairo, rect.minX(), rect.maxY());
    // A bitmap of 4 × 2 pixels in a rectangle of 8 × 6 is scaled by 2 across and by −3 down.
    cairo_scale(m_cairo, rect.size.width / pixels.pixelsWide(), -rect.size.height / pixels.pixelsHigh());
    cairo_set_source_surface(m_cairo, surface, 0, 0);
    // Without padding, the filter would blend the border pixels with transparency and the edges
    // would fade.
    cairo_pattern_set_extend(cairo_get_source(m_cairo), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(m_cairo), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(m_cairo, 0, 0, pixels.pixelsWide(), pixels.pixelsHigh());
    cairo_fill(m_cairo);
    // Also brings back the previous source, so that the context does not keep a surface over the
    // caller's pixels.
    cairo_restore(m_cairo);
    cairo_surface_destroy(surface);
}

void GraphicsCanvasCairo::drawText(std::string_view text, const Font& font, const Color& color, const Rect& rect, const TextOptions& options)
{
    TextRendererCairo::draw(m_cairo, text, font, color, rect, options);
}

void GraphicsCanvasCairo::flush()
{
    cairo_surface_flush(m_surface);
}

} // namespace platform
