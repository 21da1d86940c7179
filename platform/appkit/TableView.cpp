/*
 * Lays out, scrolls, draws and selects the rows of a table. reloadData caches the row count, which
 * drawing, hit testing, scrolling and selection all use until the next reload, while cell contents
 * are fetched afresh on each draw. Mouse, keys and code all change the selection through
 * setSelection, which alone notifies observers and the delegate. Coordinates run upwards, so rows
 * are placed down from rowsTop() and shifted up by the scroll offset.
 */
#include "platform/appkit/TableView.h"

#include "platform/appkit/ControlDrawing.h"
#include "platform/appkit/TableViewDataSource.h"
#include "platform/appkit/TableViewDelegate.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/SystemColors.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double cellPadding = 4;

}

TableView::TableView(const Rect& frame)
    : Control(frame)
{
}

void TableView::addTableColumn(std::shared_ptr<TableColumn> column)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    m_columns.push_back(std::move(column));
    setNeedsDisplay();
}

// Matches by object, not by identifier, so another column with the same identifier stays.
void TableView::removeTableColumn(const TableColumn& column)
{
    std::erase_if(m_columns, [&](const auto& held) { return held.get() == &column; });
    setNeedsDisplay();
}

std::shared_ptr<TableColumn> TableView::tableColumnWithIdentifier(const std::string& identifier) const
{
    for (const auto& column : m_columns) {
        if (column->identifier() == identifier)
            return column;
    }
    return nullptr;
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    reloadData();
}

void TableView::reloadData()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // An expired or null source counts as no rows, which also clears the selection below.
    auto source = m_dataSource.lock();
    m_numberOfRows = source ? std::max(0, source->numberOfRowsInTableView(*this)) : 0;
    // Looks redundant, but clamps the old offset to the new row count, so a list that shrank is
    // not left scrolled past its end.
    setScrollOffset(m_scrollOffset);
    setNeedsDisplay();
    // Done last, so that the delegate finds the new row count and offset already in place.
    if (!m_selection.empty() && *m_selection.begin() >= m_numberOfRows)
        setSelection({});
}

int TableView::selectedRow() const
{
    return m_selection.empty() ? -1 : *m_selection.begin();
}

void TableView::selectRowIndexes(const IndexSet& indexes, bool extend)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The set is sorted, so this finds the lowest existing row: with 3 rows, { -1, 2, 7 } selects
    // 2. A set with only missing rows changes nothing.
    auto first = std::find_if(indexes.begin(), indexes.end(), [this](int row) { return row >= 0 && row < m_numberOfRows; });
    if (first != indexes.end())
        setSelection({ *first });
    else if (!extend && indexes.empty())
        setSelection({});
}

void TableView::deselectAll()
{
    setSelection({});
}

void TableView::setSelection(IndexSet selection)
{
    if (selection == m_selection)
        return;
    // Observers and the delegate may drop the last reference to the table; this one keeps it alive
    // until the end. The table must therefore be owned by a shared_ptr.
    auto protectedThis = shared_from_this();
    willChangeValueForKey("selectedRowIndexes");
    m_selection = std::move(selection);
    didChangeValueForKey("selectedRowIndexes");
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->tableViewSelectionDidChange(*this);
}

void TableView::setRowHeight(double height)
{
    // Zero and negative heights are ignored, because hit testing and drawing divide by the row
    // height.
    if (height > 0 && height != m_rowHeight) {
        m_rowHeight = height;
        setNeedsDisplay();
    }
}

void TableView::setHeaderVisible(bool visible)
{
    if (visible != m_headerVisible) {
        m_headerVisible = visible;
        setNeedsDisplay();
    }
}

double TableView::rowsTop() const
{
    return bounds().maxY() - (m_headerVisible ? headerHeight : 0);
}

Rect TableView::rectOfRow(int row) const
{
    // For a height of 110 with the header, rowsTop() is 88: row 0 spans 68 to 88 unscrolled, and
    // at offset 60 row 3 takes that place.
    return { 0, rowsTop() - (row + 1) * m_rowHeight + m_scrollOffset, bounds().size.width, m_rowHeight };
}

int TableView::rowAtPoint(Point point) const
{
    const double top = rowsTop();
    if (point.x < 0 || point.x >= bounds().maxX() || point.y >= top || point.y < 0)
        return -1;
    // The inverse of rectOfRow: with the rows' top at 88 and an offset of 60, y = 87 gives (88 -
    // 87 + 60) / 20 = 3.05, so row 3.
    int row = static_cast<int>(std::floor((top - point.y + m_scrollOffset) / m_rowHeight));
    return row < m_numberOfRows ? row : -1;
}

void TableView::setScrollOffset(double offset)
{
    // Ten rows of 20 in 88 points give a limit of 112; rows that all fit give 0. The inner max
    // covers a table shorter than its header.
    const double limit = std::max(0.0, m_numberOfRows * m_rowHeight - std::max(0.0, rowsTop()));
    // NaN would pass through clamp unchanged, so a non-finite offset becomes 0 first.
    offset = std::isfinite(offset) ? std::clamp(offset, 0.0, limit) : 0;
    if (offset != m_scrollOffset) {
        m_scrollOffset = offset;
        setNeedsDisplay();
    }
}

void TableView::scrollRowToVisible(int row)
{
    if (row < 0 || row >= m_numberOfRows)
        return;
    Rect rect = rectOfRow(row);
    // A row reaching under the header lowers the offset by the hidden part. One below the bottom
    // has a negative minY, so subtracting it raises the offset: row 5 at minY -32 scrolls 32
    // further.
    if (rect.maxY() > rowsTop())
        setScrollOffset(m_scrollOffset - (rect.maxY() - rowsTop()));
    else if (rect.minY() < 0)
        setScrollOffset(m_scrollOffset - rect.minY());
}

void TableView::scrollWheel(const Event& event)
{
    setScrollOffset(m_scrollOffset - event.scrollingDeltaY);
}

void TableView::draw(GraphicsContext& context)
{
    const Rect rect = bounds();
    context.setFillColor(SystemColors::controlBackground());
    context.fillRect(rect, CompositingOperation::sourceOver);

    auto source = m_dataSource.lock();
    const Font cellFont = font();
    const Font headerFont = Font::systemFont(Font::smallSystemFontSize());
    auto columnRect = [&](size_t index, const Rect& band) {
        double x = 0;
        for (size_t before = 0; before < index; ++before)
            x += m_columns[before]->width();
        // The last column takes the remaining width whatever its own: columns of 100 and 50 in a
        // 200-point table are drawn 100 and 100 wide.
        double width = index + 1 == m_columns.size() ? std::max(0.0, rect.size.width - x) : m_columns[index]->width();
        return Rect { x, band.minY(), width, band.size.height };
    };

    context.saveGraphicsState();
    // Keeps a partly scrolled row from painting into the header's band.
    context.clipToRect({ 0, 0, rect.size.width, std::max(0.0, rowsTop()) });
    // Starts at the first row in view (offset 60 with rows of 20 gives row 3) and stops at the
    // first one below the bottom, so the source is asked only for visible rows.
    for (int row = static_cast<int>(m_scrollOffset / m_rowHeight); row < m_numberOfRows; ++row) {
        Rect band = rectOfRow(row);
        if (band.maxY() <= 0)
            break;
        const bool selected = m_selection.contains(row);
        if (selected) {
            context.setFillColor(SystemColors::selectedContentBackground());
            context.fillRect(band, CompositingOperation::sourceOver);
        }
        // The source may have gone since the last reload; the cached rows then keep their
        // selection band but have no content.
        if (!source)
            continue;
        for (size_t index = 0; index < m_columns.size(); ++index) {
            Rect cell = columnRect(index, band).insetBy(cellPadding, 0);
            TableCellContent content = source->contentForCell(*this, *m_columns[index], row);
            // An image without height is skipped, as the scaling below divides by it.
            if (content.image && content.image->size().height > 0) {
                Size size = content.image->size();
                // Shrinks but never enlarges: a 40 by 32 image in a 20-point row is drawn 20 by
                // 16, and the text then starts 24 points further right.
                double height = std::min(size.height, band.size.height - 4);
                double width = size.width * height / size.height;
                context.drawImage(*content.image, { cell.minX(), std::round(band.center().y - height / 2), width, height });
                cell = { cell.minX() + width + cellPadding, cell.minY(), std::max(0.0, cell.size.width - width - cellPadding), cell.size.height };
            }
            if (content.text) {
                context.saveGraphicsState();
                // Stops a long text from running into the next column.
                context.clipToRect(cell);
                ControlDrawing::centredText(context, *content.text, cellFont, selected ? Color::white() : SystemColors::label(), cell, TextAlignment::left);
                context.restoreGraphicsState();
            }
        }
    }
    context.restoreGraphicsState();

    if (m_headerVisible) {
        Rect header { 0, rect.maxY() - headerHeight, rect.size.width, headerHeight };
        context.setFillColor(SystemColors::windowBackground());
        context.fillRect(header, CompositingOperation::sourceOver);
        context.setFillColor(SystemColors::separator());
        context.fillRect({ 0, header.minY(), rect.size.width, 1 }, CompositingOperation::sourceOver);
        for (size_t index = 0; index < m_columns.size(); ++index) {
            Rect cell = columnRect(index, header);
            if (index > 0)
                context.fillRect({ cell.minX(), header.minY() + 4, 1, headerHeight - 8 }, CompositingOperation::sourceOver);
            ControlDrawing::centredText(context, m_columns[index]->title(), headerFont, SystemColors::secondaryLabel(), cell.insetBy(cellPadding, 0), TextAlignment::left);
        }
    }
}

void TableView::mouseDown(const Event& event)
{
    if (!isEnabled())
        return;
    int row = rowAtPoint(convertPointFromView(event.locationInWindow, nullptr));
    if (row >= 0)
        selectRowIndexes({ row }, false);
    else
        deselectAll();
    // Sent after the selection is updated, so the receiver reads the new row, and also when the
    // click changed nothing.
    sendAction();
}

void TableView::rightMouseDown(const Event& event)
{
    // Stored before the base class handles the click, so that whatever the menu triggers can read
    // clickedRow.
    m_clickedRow = rowAtPoint(convertPointFromView(event.locationInWindow, nullptr));
    Control::rightMouseDown(event);
}

void TableView::keyDown(const Event& event)
{
    if (event.specialKey != SpecialKey::upArrow && event.specialKey != SpecialKey::downArrow) {
        Control::keyDown(event);
        return;
    }
    if (m_numberOfRows == 0 || !isEnabled())
        return;
    int row = selectedRow();
    // Without a selection, down starts at the first row and up at the last; at either end the row
    // stays put, and setSelection then tells nobody.
    if (event.specialKey == SpecialKey::downArrow)
        row = row < 0 ? 0 : std::min(row + 1, m_numberOfRows - 1);
    else
        row = row < 0 ? m_numberOfRows - 1 : std::max(row - 1, 0);
    selectRowIndexes({ row }, false);
    scrollRowToVisible(row);
}

std::optional<std::string> TableView::accessibilityValue() const
{
    return std::to_string(selectedRow());
}

bool TableView::setValueForKey(const std::string& key, const AnyValue& property)
{
    const Value value = property.asValue();
    if (key == "rowHeight") {
        auto height = value.realValue();
        // Refused here so that the caller gets false; setRowHeight would ignore the value
        // silently.
        if (!height || *height <= 0)
            return false;
        setRowHeight(*height);
        return true;
    }
    if (key == "headerVisible") {
        return applyValue(value.boolValue(), [&](bool flag) { setHeaderVisible(flag); });
    }
    return Control::setValueForKey(key, value);
}

} // namespace platform
