#pragma once

#include "platform/appkit/View.h"

#include <memory>
#include <vector>

namespace platform {

// A plain layout container: views in rows and columns. Each column is as wide as its widest cell's
// fitting size, each row as high as its highest; cells sit at the left of their column, centred
// vertically in their row, rows from the top, separated by rowSpacing and columnSpacing. An empty
// cell is a null view.
//
//     auto grid = GridView::gridViewWithViews({ { label, checkbox }, { nullptr, button } });
//
// Main thread only (checked in debug builds).
class GridView : public View {
public:
    explicit GridView(const Rect& frame = {});
    static std::shared_ptr<GridView> gridViewWithViews(const std::vector<std::vector<std::shared_ptr<View>>>& rows);

    std::string className() const override { return "GridView"; }

    void addRowWithViews(const std::vector<std::shared_ptr<View>>& views);
    int numberOfRows() const { return static_cast<int>(m_rows.size()); }
    int numberOfColumns() const;
    // The view in a cell, or none.
    std::shared_ptr<View> cellView(int row, int column) const;

    double rowSpacing() const { return m_rowSpacing; }
    void setRowSpacing(double spacing);
    double columnSpacing() const { return m_columnSpacing; }
    void setColumnSpacing(double spacing);

    void layout() override;
    Size fittingSize() const override;

    bool setValueForKey(const std::string& key, const AnyValue& property) override;

private:
    std::vector<double> columnWidths() const;
    std::vector<double> rowHeights() const;

    std::vector<std::vector<std::shared_ptr<View>>> m_rows;
    double m_rowSpacing = 6;
    double m_columnSpacing = 6;
};

} // namespace platform
