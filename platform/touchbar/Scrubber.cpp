/*
 * Shows a data source's views in one row and moves that row by a scroll offset. reloadData
 * collects the views; wheel and drag events all go through setScrollOffset, which snaps and limits
 * the offset and requests a layout. layout then places each item from the offset, so scrolling
 * never moves views directly.
 */
#include "platform/touchbar/Scrubber.h"

#include "platform/appkit/Event.h"
#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>
#include <cmath>

namespace platform {

Scrubber::Scrubber(const Rect& frame)
    : View(frame)
{
    setWantsLayer(true);
}

void Scrubber::setLayout(ScrubberFlowLayout layout)
{
    m_layout = layout;
    setNeedsLayout();
    setNeedsDisplay();
}

void Scrubber::reloadData()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    for (auto& item : m_items)
        item->removeFromSuperview();
    m_items.clear();
    if (auto dataSource = m_dataSource.lock()) {
        const int count = dataSource->numberOfItems(*this);
        for (int index = 0; index < count; ++index) {
            // An index without a view is skipped and later items close up, so item indices can
            // then differ from the data source's.
            if (auto item = dataSource->viewForItemAt(*this, index)) {
                m_items.push_back(item);
                addSubview(std::move(item));
            }
        }
    }
    // The new row may be shorter, so the old offset is limited again.
    setScrollOffset(m_scrollOffset);
    setNeedsLayout();
    setNeedsDisplay();
}

std::shared_ptr<View> Scrubber::itemViewAt(int index) const
{
    return index >= 0 && index < numberOfItems() ? m_items[index] : nullptr;
}

double Scrubber::contentWidth() const
{
    if (m_items.empty())
        return 0;
    // Five items of 260 with 8 between them take 5 × 260 + 4 × 8 = 1332. The empty case returns
    // earlier because size() - 1 is unsigned and would wrap.
    return m_items.size() * m_layout.itemSize.width + (m_items.size() - 1) * m_layout.itemSpacing;
}

void Scrubber::setScrollOffset(double offset)
{
    const double stride = m_layout.itemSize.width + m_layout.itemSpacing;
    // Snapping comes before limiting, so the far end stays reachable even when it is no multiple
    // of the stride. With a stride of 268, an offset of 500 becomes 536.
    if (m_mode == Mode::fixed && stride > 0)
        offset = std::round(offset / stride) * stride;
    offset = std::clamp(offset, 0.0, std::max(0.0, contentWidth() - bounds().size.width));
    if (offset == m_scrollOffset)
        return;
    m_scrollOffset = offset;
    setNeedsLayout();
    setNeedsDisplay();
}

void Scrubber::layout()
{
    const double y = (bounds().size.height - m_layout.itemSize.height) / 2;
    double x = -m_scrollOffset;
    for (auto& item : m_items) {
        item->setFrame({ x, y, m_layout.itemSize.width, m_layout.itemSize.height });
        x += m_layout.itemSize.width + m_layout.itemSpacing;
    }
    View::layout();
}

void Scrubber::scrollWheel(const Event& event)
{
    setScrollOffset(m_scrollOffset - (event.scrollingDeltaX != 0 ? event.scrollingDeltaX : event.scrollingDeltaY));
}

void Scrubber::mouseDown(const Event& event)
{
    m_dragStartX = event.locationInWindow.x;
    m_dragStartOffset = m_scrollOffset;
}

void Scrubber::mouseDragged(const Event& event)
{
    // Measured from the press rather than the previous event, so small moves add up in fixed mode
    // instead of each being rounded away.
    setScrollOffset(m_dragStartOffset - (event.locationInWindow.x - m_dragStartX));
}

}
