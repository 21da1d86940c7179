#pragma once

#include "platform/graphics/Appearance.h"
#include "platform/graphics/Color.h"

namespace platform::declarative {

// A colour as a view tree names it: a fixed colour, or the system's primary or secondary label
// colour, which takes its value from the colour scheme of the environment it is drawn in.
class ViewColor {
public:
    ViewColor(Color color) : m_kind(Kind::fixed), m_color(color) {}
    static ViewColor primary() { return ViewColor(Kind::primary); }
    static ViewColor secondary() { return ViewColor(Kind::secondary); }

    Color resolved(ColorScheme scheme) const;

    friend bool operator==(const ViewColor&, const ViewColor&) = default;

private:
    enum class Kind { fixed, primary, secondary };
    explicit ViewColor(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    Color m_color;
};

} // namespace platform::declarative
