#pragma once

#include "platform/appkit/View.h"

namespace platform {

// The view of a WidgetListViewController: its subviews are the rows, stacked from the top in
// order, each as wide as the list and as high as its own frame; hidden rows take no room.
// Main thread only (checked in debug builds).
class WidgetListView : public View {
public:
    using View::View;

    std::string className() const override { return "WidgetListView"; }

    void layout() override;
    // No opinion on the width; the height of the rows together.
    Size intrinsicContentSize() const override;
};

} // namespace platform
