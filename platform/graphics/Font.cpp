/*
 * Maps each text style to a regular system font; a value outside the enumeration gets the standard
 * size.
 */
#include "platform/graphics/Font.h"

namespace platform {

Font Font::preferredFont(TextStyle style)
{
    switch (style) {
    case TextStyle::body: return systemFont(13);
    case TextStyle::callout: return systemFont(12);
    case TextStyle::subheadline: return systemFont(11);
    case TextStyle::title2: return systemFont(17);
    }
    return systemFont(systemFontSize());
}

} // namespace platform
