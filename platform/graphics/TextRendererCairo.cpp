/*
 * Lays out text with pango and paints it through cairo. Measuring and drawing both build their
 * layout in makeLayout, which keeps fonts, wrapping and ellipsis the same for both. Measuring uses
 * a small context private to the thread, while drawing uses the caller's context with the y axis
 * turned over for the time of the call.
 */
#include "platform/graphics/TextRendererCairo.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>

namespace platform {

namespace {

// Drops the layout's GObject reference, so a LayoutPointer must hold a reference of its own.
struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPointer = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Grey antialiasing without hinting: the same outlines at every scale and on every machine.
void configure(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

LayoutPointer makeLayout(cairo_t* cairo, std::string_view text, const Font& font, const TextOptions& options, std::optional<double> width)
{
    LayoutPointer layout(pango_cairo_create_layout(cairo));
    configure(pango_layout_get_context(layout.get()));
    // The layout already exists when its context is configured, so it has to be told to discard
    // anything computed from the old settings.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.c_str());
    // An absolute size bypasses the font map's resolution: 13 means 13 units of user space, passed
    // as 13 * 1024 Pango units.
    pango_font_description_set_absolute_size(description, font.pointSize * PANGO_SCALE);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), description);
    pango_font_description_free(description);

    // The length is passed because a string_view need not end in a null character.
    pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    pango_layout_set_alignment(layout.get(), options.alignment == TextAlignment::center ? PANGO_ALIGN_CENTER
            : options.alignment == TextAlignment::right                                ? PANGO_ALIGN_RIGHT
                                                                                       : PANGO_ALIGN_LEFT);
    if (width) {
        // A negative width would mean "no width" to pango and turn wrapping off, so it is raised
        // to 0.
        pango_layout_set_width(layout.get(), static_cast<int>(std::max(0.0, *width) * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        // A negative height counts lines instead of Pango units, so a limit of 2 becomes -2. The
        // huge count stands for no limit, as the ellipsis setting would otherwise cut the text at
        // pango's default height.
        pango_layout_set_height(layout.get(), options.maximumNumberOfLines > 0 ? -options.maximumNumberOfLines : -1000000);
    } else if (options.maximumNumberOfLines == 1) {
        // Keeps line breaks in the text from starting new lines.
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    }
    return layout;
}

// A context to measure in, one per thread; its scale does not matter (metrics are not hinted).
cairo_t* measuringContext()
{
    struct Holder {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cairo = cairo_create(surface);
        ~Holder()
        {
            cairo_destroy(cairo);
            cairo_surface_destroy(surface);
        }
    };
    // Created on a thread's first measurement and destroyed when that thread ends.
    thread_local Holder holder;
    return holder.cairo;
}

Size logicalSize(PangoLayout* layout)
{
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Extents come in units of 1/1024 point: a width of 20481 is just over 20 points and becomes
    // 21.
    return { std::ceil(logical.width / double(PANGO_SCALE) - 1e-6), std::ceil(logical.height / double(PANGO_SCALE) - 1e-6) };
}

} // namespace

Size TextRendererCairo::measure(std::string_view text, const Font& font, const TextOptions& options)
{
    auto layout = makeLayout(measuringContext(), text, font, options, options.width);
    Size size = logicalSize(layout.get());
    if (text.empty())
        size.width = 0;
    return size;
}

void TextRendererCairo::draw(cairo_t* cairo, std::string_view text, const Font& font, const Color& color, const Rect& rect, const TextOptions& options)
{
    // The saved state keeps the flip and the colour from leaking into the caller's later drawing.
    cairo_save(cairo);
    // Pango lays out downwards from its origin: put the origin at the rectangle's top left and
    // make y grow downwards there.
    cairo_translate(cairo, rect.minX(), rect.maxY());
    cairo_scale(cairo, 1, -1);
    // Made after the transform is set, because pango reads the context's matrix when it creates
    // the layout. The rectangle's width takes the place of options.width.
    auto layout = makeLayout(cairo, text, font, options, rect.size.width);
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
    pango_cairo_show_layout(cairo, layout.get());
    cairo_restore(cairo);
}

} // namespace platform
