/*
 * Stacks the visible subviews downwards from the top edge and reports their summed height.
 */
#include "platform/today/WidgetListView.h"

namespace platform {

void WidgetListView::layout()
{
    View::layout();
    double top = bounds().size.height;
    for (auto& row : subviews()) {
        if (row->isHidden())
            continue;
        const double height = row->frame().size.height;
        // Subtracted before use because y grows upwards: three rows of 30 in 90 points get origins
        // 60, 30 and 0.
        top -= height;
        row->setFrame({ 0, top, bounds().size.width, height });
    }
}

Size WidgetListView::intrinsicContentSize() const
{
    double height = 0;
    for (auto& row : subviews()) {
        if (!row->isHidden())
            height += row->frame().size.height;
    }
    return { noIntrinsicMetric, height };
}

} // namespace platform
