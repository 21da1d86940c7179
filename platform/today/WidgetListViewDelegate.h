#pragma once

#include <cstddef>
#include <memory>

namespace platform {

class ViewController;
class WidgetListViewController;

// Builds the rows of a WidgetListViewController. Main thread only.
class WidgetListViewDelegate {
public:
    virtual ~WidgetListViewDelegate() = default;

    // A new view controller for the row `row` of the list's contents; none leaves the row out.
    virtual std::shared_ptr<ViewController> widgetListViewControllerForRow(WidgetListViewController& list, std::size_t row) = 0;
};

} // namespace platform
