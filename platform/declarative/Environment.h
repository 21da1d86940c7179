#pragma once

#include "platform/declarative/ViewColor.h"
#include "platform/graphics/Appearance.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

#include <optional>

namespace platform::declarative {

enum class WidgetFamily { systemSmall, systemMedium, systemLarge };

// The values a view tree is evaluated in. A renderer or hosting view starts from the values its
// host gives (colour scheme, widget family, scale); modifiers change the rest for the views below
// them (foregroundColor, font, bold, ...). A value type.
struct Environment {
    ColorScheme colorScheme = ColorScheme::light;
    // Set only for views shown by a widget host.
    std::optional<WidgetFamily> widgetFamily;

    ViewColor foregroundColor = ViewColor::primary();
    Font font = Font::preferredFont(TextStyle::body);
    bool bold = false;
    // Lines a text may take; none is no limit.
    std::optional<int> lineLimit;
    // How far a text may shrink to fit its width on one line (1: not at all).
    double minimumScaleFactor = 1;
    TextAlignment multilineTextAlignment = TextAlignment::left;
    // Multiplies every colour drawn below (colours, texts, shapes, template images).
    std::optional<Color> colorMultiply;

    // The foreground colour resolved in the colour scheme, multiplied.
    Color resolvedForeground() const { return resolve(foregroundColor); }
    Color resolve(const ViewColor& color) const;
};

} // namespace platform::declarative
