#pragma once

#include "platform/appkit/TableViewDataSource.h"
#include "platform/foundation/AnyValue.h"

#include <memory>

namespace platform {

class TableColumn;
class TableView;

// Gives a table view its rows from the "value" bindings of its columns, the way an interface file
// binds a column to an array controller's arrangedObjects.<key>:
//
//   TableContentBinding::addBoundColumn(table, nameColumn);
//   Binding::bind(nameColumn, "value", entries, "arrangedObjects.deviceName");
//
// A column's binding answers one value per row; the table has as many rows as its longest bound
// column, and every change of a bound column reloads the table. A cell shows a text as it is, a
// number in decimal, an image (a reference to an Image) as the cell's image; none shows nothing.
// The table's data source becomes this content, which the table keeps. Main thread only.
class TableContentBinding : public TableViewDataSource {
public:
    static void addBoundColumn(const std::shared_ptr<TableView>& table, const std::shared_ptr<TableColumn>& column);
    // What the column's "value" binding does: keep the row values and reload the column's table.
    static void setColumnValues(TableColumn& column, const AnyValue& values);

    int numberOfRowsInTableView(TableView& tableView) override;
    TableCellContent contentForCell(TableView& tableView, const TableColumn& column, int row) override;
};

}
