/*
 * Turns a view colour into a concrete one: a fixed colour ignores the scheme, the others look up
 * the system's label colours for it.
 */
#include "platform/declarative/ViewColor.h"

#include "platform/graphics/SystemColors.h"

namespace platform::declarative {

Color ViewColor::resolved(ColorScheme scheme) const
{
    switch (m_kind) {
    case Kind::fixed:
        return m_color;
    case Kind::primary:
        return SystemColors::label(scheme);
    case Kind::secondary:
        return SystemColors::secondaryLabel(scheme);
    }
    return m_color;
}

} // namespace platform::declarative
