#pragma once

#include "platform/declarative/ImageView.h"
#include "platform/declarative/Shape.h"
#include "platform/declarative/View.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::declarative {

// The builders of view trees.
//
// Stacks place their children one after another along their axis, `spacing` apart (none:
// DefaultMetrics::spacing), aligned across it. The room along the axis is shared out least
// flexible child first, each in turn offered an equal share of what is left; spacers come after
// all the others and share what they leave (at least their minimum lengths), so a spacer takes
// all free room. A stack's cross length is its tallest (widest) child.
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(std::vector<View> children);
View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View VStack(std::vector<View> children);
// Children offered the same size, drawn back to front in the order listed, aligned (centred by
// default); the stack is as large as its largest child in each dimension.
View ZStack(std::vector<View> children, Alignment alignment = {});

// Takes all free room along its stack (at least `minLength`), none across it; outside a stack it
// takes all the room offered.
View Spacer(std::optional<double> minLength = std::nullopt);
// A line of DefaultMetrics::dividerThickness across its stack (a vertical line in a horizontal
// stack), as long as offered, in the separator colour.
View Divider();
// A text in the environment's font, colour, line limit and minimum scale factor; offered a width
// it wraps within it, offered none it takes one line of its natural width.
View Text(std::string text);
// A rectangle of colour that takes all the room offered.
View ColorView(ViewColor color);
// Takes all the room offered (DefaultMetrics::idealShapeLength where none) and lays out the view
// that `content` makes for that size at its top leading corner.
View GeometryReader(std::function<View(Size)> content);
// The view that `content` makes for the environment it is evaluated in (its colour scheme, widget
// family, ...), laid out as that view.
View EnvironmentReader(std::function<View(const Environment&)> content);
// Children that a stack lays out as its own, in order; alone, an overlay of them.
View Group(std::vector<View> children);

// One child per element, identified by `identifierOf(element)`.
template<typename Element, typename IdentifierOf, typename Make>
View ForEach(const std::vector<Element>& elements, IdentifierOf identifierOf, Make make)
{
    std::vector<View> children;
    children.reserve(elements.size());
    for (const auto& element : elements)
        children.push_back(View(make(element)).id(identifierOf(element)));
    return Group(std::move(children));
}

} // namespace platform::declarative
