#pragma once

#include "platform/appkit/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Image;

// A window's toolbar of selectable items, one of which is selected: icons above titles, or a
// segmented control of titles, centred. A click on an item selects it and calls onSelect with its
// index. Main thread only (checked in debug builds).
class ToolbarView : public View {
public:
    enum class Style { iconAndTitle, segmented };
    struct Item {
        std::string title;
        std::shared_ptr<Image> icon;
    };

    ToolbarView(std::vector<Item> items, Style style);

    std::string className() const override { return "ToolbarView"; }

    const std::vector<Item>& items() const { return m_items; }
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    void setOnSelect(std::function<void(int index)> onSelect) { m_onSelect = std::move(onSelect); }

    Rect rectOfItem(int index) const;

    void draw(GraphicsContext& context) override;
    void mouseDown(const Event& event) override;

    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::toolbar; }
    std::optional<std::string> accessibilityValue() const override;

private:
    double itemWidth(int index) const;

    std::vector<Item> m_items;
    Style m_style;
    int m_selectedIndex = 0;
    std::function<void(int)> m_onSelect;
};

} // namespace platform
