/*
 * Arranges views in a grid whose column widths and row heights are computed afresh from the cells'
 * fitting sizes whenever they are needed. Both layout() and fittingSize() use these same
 * measurements, so the size the grid asks for matches the space its cells take. Adding a row or
 * changing a spacing only marks the layout as stale.
 */
#include "platform/appkit/GridView.h"

#include <algorithm>
#include <cmath>

namespace platform {

GridView::GridView(const Rect& frame)
    : View(frame)
{
}

std::shared_ptr<GridView> GridView::gridViewWithViews(const std::vector<std::vector<std::shared_ptr<View>>>& rows)
{
    auto grid = std::make_shared<GridView>();
    for (const auto& row : rows)
        grid->addRowWithViews(row);
    // The size is derived from the cells, so it can be set only once the rows are in.
    grid->setFrameSize(grid->fittingSize());
    return grid;
}

void GridView::addRowWithViews(const std::vector<std::shared_ptr<View>>& views)
{
    // The row is stored with its nulls, which hold the place of empty cells, while only real views
    // become subviews.
    m_rows.push_back(views);
    for (const auto& view : views) {
        if (view)
            addSubview(view);
    }
    setNeedsLayout();
}

int GridView::numberOfColumns() const
{
    size_t columns = 0;
    for (const auto& row : m_rows)
        columns = std::max(columns, row.size());
    return static_cast<int>(columns);
}

std::shared_ptr<View> GridView::cellView(int row, int column) const
{
    // Rows may differ in length, so the column is checked against its own row and not against
    // numberOfColumns().
    if (row < 0 || row >= numberOfRows() || column < 0 || column >= static_cast<int>(m_rows[row].size()))
        return nullptr;
    return m_rows[row][column];
}

void GridView::setRowSpacing(double spacing)
{
    m_rowSpacing = spacing;
    setNeedsLayout();
}

void GridView::setColumnSpacing(double spacing)
{
    m_columnSpacing = spacing;
    setNeedsLayout();
}

std::vector<double> GridView::columnWidths() const
{
    std::vector<double> widths(numberOfColumns(), 0);
    for (const auto& row : m_rows) {
        for (size_t column = 0; column < row.size(); ++column) {
            // Rounding up gives whole-point columns that are never narrower than their cells.
            if (row[column])
                widths[column] = std::max(widths[column], std::ceil(row[column]->fittingSize().width));
        }
    }
    return widths;
}

std::vector<double> GridView::rowHeights() const
{
    std::vector<double> heights;
    for (const auto& row : m_rows) {
        double height = 0;
        for (const auto& view : row) {
            if (view)
                height = std::max(height, std::ceil(view->fittingSize().height));
        }
        heights.push_back(height);
    }
    return heights;
}

void GridView::layout()
{
    auto widths = columnWidths();
    auto heights = rowHeights();
    // y grows upwards, so rows are placed downwards from the top edge.
    double top = bounds().maxY();
    for (size_t row = 0; row < m_rows.size(); ++row) {
        double x = 0;
        for (size_t column = 0; column < m_rows[row].size(); ++column) {
            if (const auto& view = m_rows[row][column]) {
                Size size = view->fittingSize();
                // With top 50, a row height of 20 and a view 14 high, y is 50 - 20 + 3 = 33. With
                // spacing 6 the next row then starts at 24.
                view->setFrame({ x, std::round(top - heights[row] + (heights[row] - size.height) / 2), size.width, size.height });
            }
            // This runs for empty cells too, so later cells stay in their columns.
            x += widths[column] + m_columnSpacing;
        }
        top -= heights[row] + m_rowSpacing;
    }
    View::layout();
}

Size GridView::fittingSize() const
{
    auto widths = columnWidths();
    auto heights = rowHeights();
    double width = 0, height = 0;
    for (double column : widths)
        width += column;
    for (double row : heights)
        height += row;
    // Spacing lies only between columns: widths 40 and 60 with spacing 6 make 106. The test also
    // keeps the unsigned size() - 1 from wrapping around in an empty grid.
    if (widths.size() > 1)
        width += m_columnSpacing * (widths.size() - 1);
    if (heights.size() > 1)
        height += m_rowSpacing * (heights.size() - 1);
    return { width, height };
}

bool GridView::setValueForKey(const std::string& key, const AnyValue& property)
{
    const Value value = property.asValue();
    if (key == "rowSpacing" || key == "columnSpacing") {
        auto spacing = value.realValue();
        // Zero is accepted and lets cells touch; a negative or non-numeric spacing is refused and
        // changes nothing.
        if (!spacing || *spacing < 0)
            return false;
        key == "rowSpacing" ? setRowSpacing(*spacing) : setColumnSpacing(*spacing);
        return true;
    }
    return View::setValueForKey(key, value);
}

} // namespace platform
