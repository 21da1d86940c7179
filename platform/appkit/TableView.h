#pragma once

#include "platform/appkit/Control.h"
#include "platform/appkit/TableColumn.h"

#include <memory>
#include <set>
#include <vector>

namespace platform {

class TableViewDataSource;
class TableViewDelegate;

using IndexSet = std::set<int>;

// A list of rows in columns, with a header of column titles, single selection and an optional
// context menu (View::setMenu).
//
//     table->addTableColumn(std::make_shared<TableColumn>("deviceName", "Device", 200));
//     table->setDataSource(entries);     // std::weak_ptr<TableViewDataSource>
//     table->setDelegate(pane);          // told of selection changes
//     table->reloadData();
//     table->selectRowIndexes({ 0 }, false);
//
// Rows run from the top (row 0 just under the header) down, each rowHeight high. A click on a row
// selects it (a click below the last row clears the selection); the up and down arrows move the
// selection by one row while the table is the first responder (a click makes it so). Every change
// of the selection, by the user or by code, tells the delegate once; selecting what is already
// selected tells nobody. reloadData() keeps the selection when its row still exists, and drops it
// otherwise (telling the delegate). A right click sets clickedRow and shows the menu; the selection
// does not change. selectedRow is -1 when nothing is selected. Rows that do not fit scroll under the
// header: the scroll wheel moves them, and a selection made with the keys (or scrollRowToVisible)
// brings its row into view.
//
// Main thread only (checked in debug builds).
class TableView : public Control {
public:
    explicit TableView(const Rect& frame = {});

    std::string className() const override { return "TableView"; }

    const std::vector<std::shared_ptr<TableColumn>>& tableColumns() const { return m_columns; }
    void addTableColumn(std::shared_ptr<TableColumn> column);
    void removeTableColumn(const TableColumn& column);
    std::shared_ptr<TableColumn> tableColumnWithIdentifier(const std::string& identifier) const;

    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Reads the number of rows again and redraws.
    void reloadData();
    int numberOfRows() const { return m_numberOfRows; }

    int selectedRow() const;
    const IndexSet& selectedRowIndexes() const { return m_selection; }
    // Single selection: only the first index counts (the lowest); an index past the rows is ignored.
    // With `extend` true an empty set keeps the selection.
    void selectRowIndexes(const IndexSet& indexes, bool extend);
    void deselectAll();
    // The row of the last right click, -1 when it was not on a row.
    int clickedRow() const { return m_clickedRow; }

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    bool headerVisible() const { return m_headerVisible; }
    void setHeaderVisible(bool visible);
    // The row under a point in the table's coordinates, -1 for none (the header, below the rows).
    int rowAtPoint(Point point) const;
    // The row's rectangle in the table's coordinates, where it is drawn at the current scroll offset.
    Rect rectOfRow(int row) const;
    // How far the rows are scrolled up, in points (0: row 0 just under the header).
    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double offset);
    void scrollRowToVisible(int row);

    void draw(GraphicsContext& context) override;
    void mouseDown(const Event& event) override;
    void rightMouseDown(const Event& event) override;
    void scrollWheel(const Event& event) override;
    void keyDown(const Event& event) override;
    bool acceptsFirstResponder() const override { return true; }

    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::table; }
    std::optional<std::string> accessibilityValue() const override;

    bool setValueForKey(const std::string& key, const AnyValue& property) override;

    static constexpr double headerHeight = 22;

private:
    void setSelection(IndexSet selection);
    double rowsTop() const;

    std::vector<std::shared_ptr<TableColumn>> m_columns;
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    int m_numberOfRows = 0;
    IndexSet m_selection;
    int m_clickedRow = -1;
    double m_rowHeight = 20;
    double m_scrollOffset = 0;
    bool m_headerVisible = true;
};

} // namespace platform
