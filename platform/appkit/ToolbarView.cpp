/*
 * Lays out a centred row of titled items, paints it in one of two styles and turns clicks into a
 * selection. Widths come from the measured titles, and rectOfItem() adds them up into positions.
 * Painting and click handling both ask rectOfItem(), so an item reacts exactly where it is placed.
 * No position is stored; each call works from the current bounds.
 */
#include "platform/appkit/ToolbarView.h"

#include "platform/appkit/ControlDrawing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/SystemColors.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double iconSize = 24;
constexpr double segmentHeight = 24;
Font titleFont() { return Font::systemFont(Font::smallSystemFontSize()); }

} // namespace

ToolbarView::ToolbarView(std::vector<Item> items, Style style)
    : m_items(std::move(items))
    , m_style(style)
{
}

// Does not call m_onSelect, so a selection made from code is silent; mouseDown() makes that call
// itself.
void ToolbarView::setSelectedIndex(int index)
{
    if (index != m_selectedIndex && index >= 0 && index < static_cast<int>(m_items.size())) {
        m_selectedIndex = index;
        setNeedsDisplay();
    }
}

double ToolbarView::itemWidth(int index) const
{
    // A title 50.3 wide gives 75 in a segmented bar and 67 otherwise; one 30 wide gives 54 and the
    // minimum of 56.
    double text = TextLayout::measure(m_items[index].title, titleFont()).width;
    return m_style == Style::segmented ? std::ceil(text + 24) : std::max(56.0, std::ceil(text + 16));
}

Rect ToolbarView::rectOfItem(int index) const
{
    // Items 60 and 80 wide in a bar of 300 start at 80 and 140. A row wider than the bar gets a
    // negative start and sticks out on both sides. The index must be valid, as itemWidth() does
    // not check it.
    double total = 0;
    for (int item = 0; item < static_cast<int>(m_items.size()); ++item)
        total += itemWidth(item);
    double x = std::round((bounds().size.width - total) / 2);
    for (int item = 0; item < index; ++item)
        x += itemWidth(item);
    if (m_style == Style::segmented)
        return { x, std::round(bounds().center().y - segmentHeight / 2), itemWidth(index), segmentHeight };
    return { x, 4, itemWidth(index), bounds().size.height - 8 };
}

void ToolbarView::draw(GraphicsContext& context)
{
    context.setFillColor(SystemColors::separator());
    context.fillRect({ 0, 0, bounds().size.width, 1 }, CompositingOperation::sourceOver);
    // The segmented branch asks for the first and last item, so an empty bar has to stop here.
    if (m_items.empty())
        return;
    if (m_style == Style::segmented) {
        Rect first = rectOfItem(0), last = rectOfItem(static_cast<int>(m_items.size()) - 1);
        ControlDrawing::bezel(context, { first.minX(), first.minY(), last.maxX() - first.minX(), segmentHeight }, 5, SystemColors::control(), SystemColors::controlBorder());
    }
    for (int index = 0; index < static_cast<int>(m_items.size()); ++index) {
        Rect rect = rectOfItem(index);
        const bool selected = index == m_selectedIndex;
        if (m_style == Style::segmented) {
            // The inset of 1 leaves the border of the shared bezel visible around the selected
            // segment.
            if (selected)
                ControlDrawing::bezel(context, rect.insetBy(1, 1), 4, SystemColors::controlAccent(), SystemColors::controlAccent());
            ControlDrawing::centredText(context, m_items[index].title, titleFont(), selected ? Color::white() : SystemColors::label(), rect, TextAlignment::center);
            continue;
        }
        if (selected) {
            context.setFillColor(Color::black(0.08));
            context.fill(Path::roundedRect(rect, 6, 6));
        }
        if (m_items[index].icon) {
            // In a bar 60 high the item spans y 4 to 56, the icon 28 to 52 and the title 6 to 20.
            Rect icon = Rect::centered({ rect.center().x, rect.maxY() - 4 - iconSize / 2 }, { iconSize, iconSize });
            context.drawImage(*m_items[index].icon, icon);
        }
        ControlDrawing::centredText(context, m_items[index].title, titleFont(), selected ? SystemColors::controlAccent() : SystemColors::label(),
            { rect.minX(), rect.minY() + 2, rect.size.width, 14 }, TextAlignment::center);
    }
}

void ToolbarView::mouseDown(const Event& event)
{
    Point point = convertPointFromView(event.locationInWindow, nullptr);
    for (int index = 0; index < static_cast<int>(m_items.size()); ++index) {
        Rect rect = rectOfItem(index);
        // Right and top edges are excluded, so a point on the border of two items belongs to the
        // right one.
        if (point.x >= rect.minX() && point.x < rect.maxX() && point.y >= rect.minY() && point.y < rect.maxY()) {
            setSelectedIndex(index);
            // Runs for a click on the already selected item too.
            if (m_onSelect)
                m_onSelect(index);
            return;
        }
    }
}

std::optional<std::string> ToolbarView::accessibilityValue() const
{
    // Without items the initial index 0 is out of range.
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int>(m_items.size()))
        return std::nullopt;
    return m_items[m_selectedIndex].title;
}

} // namespace platform
