#pragma once

#include "platform/appkit/View.h"
#include "platform/touchbar/ScrubberDataSource.h"

namespace platform {

// How a scrubber places its items: in one row, left to right, each `itemSize` points, `itemSpacing`
// apart, centred vertically.
struct ScrubberFlowLayout {
    Size itemSize { 50, 30 };
    double itemSpacing = 0;
};

// A horizontally scrolling row of item views from a data source. The items are the data source's
// views as of the last reloadData(); the row scrolls freely (mode `free`: to any offset) or by
// whole items (`fixed`) with the wheel (either axis) and by dragging, never past its ends. Items
// outside the scrubber's bounds are cut off.
//
//     auto scrubber = std::make_shared<Scrubber>();
//     scrubber->setDataSource(controller);
//     scrubber->setLayout({ { 260, 30 }, 8 });
//     scrubber->reloadData();
//
// Main thread only; the data source is held weakly.
class Scrubber : public View {
public:
    enum class Mode { fixed = 0, free = 1 };

    explicit Scrubber(const Rect& frame = {});

    std::string className() const override { return "Scrubber"; }

    void setDataSource(std::weak_ptr<ScrubberDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    const ScrubberFlowLayout& layoutAttributes() const { return m_layout; }
    void setLayout(ScrubberFlowLayout layout);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }

    void reloadData();
    int numberOfItems() const { return static_cast<int>(m_items.size()); }
    // The view of item `index`, none out of range.
    std::shared_ptr<View> itemViewAt(int index) const;

    // How far the row is scrolled: 0 shows the first item at the left edge.
    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double offset);

    void layout() override;
    void scrollWheel(const Event&) override;
    void mouseDown(const Event&) override;
    void mouseDragged(const Event&) override;

private:
    double contentWidth() const;

    std::weak_ptr<ScrubberDataSource> m_dataSource;
    ScrubberFlowLayout m_layout;
    Mode m_mode = Mode::fixed;
    std::vector<std::shared_ptr<View>> m_items;
    double m_scrollOffset = 0;
    double m_dragStartX = 0;
    double m_dragStartOffset = 0;
};

}
