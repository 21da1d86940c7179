#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class Image;
class TableColumn;
class TableView;

// What one cell shows: a text, an image (drawn before the text), or both.
struct TableCellContent {
    std::optional<std::string> text;
    std::shared_ptr<Image> image;
};

// Where a table view gets its rows: a data source of code, or the binding of the table's columns to
// an array controller's arrangedObjects. Main thread; held weakly by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInTableView(TableView& tableView) = 0;
    virtual TableCellContent contentForCell(TableView& tableView, const TableColumn& column, int row) = 0;
};

} // namespace platform
