#pragma once

namespace platform {

class TableView;

// What a table view tells its delegate, on the main thread, after its selection changed by the user
// or by code (selectRowIndexes, deselectAll). Held weakly by the table.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual void tableViewSelectionDidChange(TableView& tableView) = 0;
};

} // namespace platform
