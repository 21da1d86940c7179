/*
 * Turns a list of objects into row views and keeps the surrounding views as tall as the rows.
 * Setting the contents stores them, announces the change, then discards the old rows and asks the
 * delegate for new ones. The resulting height difference is passed up the superviews. Set the
 * delegate before the contents, since setting it rebuilds nothing.
 */
#include "platform/today/WidgetListViewController.h"

#include "platform/appkit/View.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/today/WidgetListView.h"

namespace platform {

std::shared_ptr<WidgetListViewController> WidgetListViewController::create()
{
    return std::make_shared<WidgetListViewController>();
}

void WidgetListViewController::setContents(std::vector<std::shared_ptr<Object>> contents)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    willChangeValueForKey("contents");
    m_contents = std::move(contents);
    didChangeValueForKey("contents");
    // Runs after m_contents is replaced, because the delegate may read the list's contents while
    // it builds a row.
    rebuildRows();
}

void WidgetListViewController::setMinimumVisibleRowCount(int count)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    willChangeValueForKey("minimumVisibleRowCount");
    m_minimumVisibleRowCount = count;
    didChangeValueForKey("minimumVisibleRowCount");
}

void WidgetListViewController::setDelegate(std::weak_ptr<WidgetListViewDelegate> delegate)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    m_delegate = std::move(delegate);
}

std::shared_ptr<ViewController> WidgetListViewController::rowViewController(std::size_t row) const
{
    return row < m_rows.size() ? m_rows[row] : nullptr;
}

void WidgetListViewController::loadView()
{
    setView(std::make_shared<WidgetListView>());
}

AnyValue WidgetListViewController::valueForKey(const std::string& key) const
{
    if (key == "contents") {
        AnyValue::Array objects(m_contents.begin(), m_contents.end());
        return objects;
    }
    if (key == "minimumVisibleRowCount")
        return Value(m_minimumVisibleRowCount);
    return ViewController::valueForKey(key);
}

void WidgetListViewController::rebuildRows()
{
    auto listView = view();
    for (auto& row : m_rows) {
        // A row the delegate left out is stored as null and has no view to remove.
        if (row)
            row->view()->removeFromSuperview();
    }
    m_rows.clear();
    auto delegate = m_delegate.lock();
    for (std::size_t index = 0; index < m_contents.size(); ++index) {
        // Without a living delegate every row is null and the list shrinks to no height.
        auto row = delegate ? delegate->widgetListViewControllerForRow(*this, index) : nullptr;
        if (row) {
            row->setRepresentedObject(m_contents[index]);
            listView->addSubview(row->view());
        }
        // Null is stored too, so that an index in m_rows stays the index of its object in
        // m_contents.
        m_rows.push_back(std::move(row));
    }
    fitHeightToRows();
}

void WidgetListViewController::fitHeightToRows()
{
    auto listView = view();
    // Row heights come from their frames, so no layout pass is needed first. A list of height 0
    // given three rows of 30 yields +90; dropping to one row yields -60.
    const double change = listView->intrinsicContentSize().height - listView->frame().size.height;
    if (change != 0) {
        for (View* view = listView.get(); view; view = view->superview()) {
            view->setFrameSize({ view->frame().size.width, view->frame().size.height + change });
            // The other controller's view has already been resized here; views above it are left
            // alone.
            if (view != listView.get() && view->viewController())
                break;
        }
    }
    listView->setNeedsLayout();
    listView->setNeedsDisplay();
}

} // namespace platform
