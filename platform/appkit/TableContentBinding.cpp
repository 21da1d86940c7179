/*
 * Serves table cells from arrays attached to the columns. addBoundColumn makes one content object
 * the table's data source and links the column back to its table; setColumnValues replaces a
 * column's array and reloads through that link. The table then calls back for the row count and
 * the cells, and both answers read the same arrays.
 */
#include "platform/appkit/TableContentBinding.h"

#include "platform/appkit/TableColumn.h"
#include "platform/appkit/TableView.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/Image.h"

#include <algorithm>

namespace platform {

namespace {

constexpr const char* valuesKey = "tableContent.values";
constexpr const char* tableKey = "tableContent.table";
constexpr const char* contentKey = "tableContent";

// Weak, because the table holds its columns strongly and a strong pointer back would keep both
// alive.
struct ColumnTable {
    std::weak_ptr<TableView> table;
};

std::shared_ptr<const AnyValue::Array> columnValues(const TableColumn& column)
{
    return std::static_pointer_cast<const AnyValue::Array>(column.attachment(valuesKey));
}

}

void TableContentBinding::addBoundColumn(const std::shared_ptr<TableView>& table, const std::shared_ptr<TableColumn>& column)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto content = std::static_pointer_cast<TableContentBinding>(table->attachment(contentKey));
    // Only the first bound column creates the content; the attachment keeps it alive, since the
    // table holds its data source weakly.
    if (!content) {
        content = std::make_shared<TableContentBinding>();
        table->setAttachment(contentKey, content);
        table->setDataSource(content);
    }
    column->setAttachment(tableKey, std::make_shared<ColumnTable>(ColumnTable { table }));
    table->addTableColumn(column);
    table->reloadData();
}

void TableContentBinding::setColumnValues(TableColumn& column, const AnyValue& values)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    column.setAttachment(valuesKey, std::make_shared<AnyValue::Array>(values.elements().value_or(AnyValue::Array {})));
    // Values may arrive before the column joins a table: they are stored, and the reload in
    // addBoundColumn picks them up.
    auto owner = std::static_pointer_cast<ColumnTable>(column.attachment(tableKey));
    if (auto table = owner ? owner->table.lock() : nullptr)
        table->reloadData();
}

int TableContentBinding::numberOfRowsInTableView(TableView& tableView)
{
    // With columns of 3 and 5 values there are 5 rows, and contentForCell leaves rows 3 and 4 of
    // the shorter column empty.
    size_t rows = 0;
    for (const auto& column : tableView.tableColumns()) {
        if (auto values = columnValues(*column))
            rows = std::max(rows, values->size());
    }
    return static_cast<int>(rows);
}

TableCellContent TableContentBinding::contentForCell(TableView&, const TableColumn& column, int row)
{
    auto values = columnValues(column);
    if (!values || row < 0 || static_cast<size_t>(row) >= values->size())
        return {};
    const AnyValue& value = (*values)[static_cast<size_t>(row)];
    if (auto image = value.reference<Image>())
        return { std::nullopt, std::const_pointer_cast<Image>(image) };
    const Value* plain = value.value();
    if (!plain)
        return {};
    if (const std::string* text = plain->stringValue())
        return { *text, nullptr };
    return { plain->description(), nullptr };
}

}
