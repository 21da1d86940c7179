#pragma once

#include "platform/appkit/ViewController.h"
#include "platform/today/WidgetListViewDelegate.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

// A Today widget's list: one row per object of `contents`, each row a view controller that the
// delegate makes and whose represented object is the row's object.
//
//     list->setDelegate(todayViewController);
//     list->setContents({ device1, device2 });   // rows built anew, top to bottom
//     device1->update(...);                      // rows bound to device1 follow; nothing rebuilt
//
// Setting the contents drops every row controller and asks the delegate for new ones (so a row
// never shows an object it was not built for); objects changed in place keep their rows, which
// follow them through their bindings. The list keeps no cache of row controllers beyond the rows
// it shows. Its view is a WidgetListView (the one an interface file connects to the "view" outlet,
// else a new one); after each rebuild the view takes the height of its rows, and its superviews up
// to the nearest view of another view controller grow or shrink by the same amount, so the
// widget's host can fit its window to the widget.
//
// The host shows the list expanded: every row. `minimumVisibleRowCount` is the number of rows a
// collapsed list would show; it is kept for the widget and changes nothing here.
//
// Main thread only (checked in debug builds). The delegate is held weakly.
class WidgetListViewController : public ViewController {
public:
    static std::shared_ptr<WidgetListViewController> create();

    const std::vector<std::shared_ptr<Object>>& contents() const { return m_contents; }
    void setContents(std::vector<std::shared_ptr<Object>> contents);

    int minimumVisibleRowCount() const { return m_minimumVisibleRowCount; }
    void setMinimumVisibleRowCount(int count);

    std::shared_ptr<WidgetListViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WidgetListViewDelegate> delegate);

    // The controller of row `row` as it was built; none for a row the delegate left out or past
    // the end.
    std::shared_ptr<ViewController> rowViewController(std::size_t row) const;

    void loadView() override;

    // "contents" (the objects) and "minimumVisibleRowCount", else as any view controller (there is
    // no private row cache to read).
    AnyValue valueForKey(const std::string& key) const override;

private:
    void rebuildRows();
    void fitHeightToRows();

    std::vector<std::shared_ptr<Object>> m_contents;
    std::vector<std::shared_ptr<ViewController>> m_rows;
    int m_minimumVisibleRowCount = 0;
    std::weak_ptr<WidgetListViewDelegate> m_delegate;
};

} // namespace platform
