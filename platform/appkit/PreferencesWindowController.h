#pragma once

#include "platform/appkit/ActionTarget.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class PreferencePane;
class View;
class Window;

// The preferences window: a titled window with a toolbar of its panes (icon and title, in the given
// order) above the selected pane's view. The window takes the pane's preferred content size (or its
// view's size) plus the toolbar; it is titled with the pane's title. With one pane and
// hidesToolbarForSingleItem, there is no toolbar.
//
//     auto controller = std::make_shared<PreferencesWindowController>(panes, PreferencesWindowController::Style::segmentedControl, true, true);
//     controller->show();              // the pane shown last, else the first
//
// Pane changes are instant: nothing animates in this object model, `animated` is kept as given.
// The two styles differ only in how the toolbar looks: toolbar items (icon above title) or a
// segmented control of titles. A pane's view is loaded when it is first shown.
//
// Main thread only (checked in debug builds).
class PreferencesWindowController : public ActionTarget, public std::enable_shared_from_this<PreferencesWindowController> {
public:
    // The framework's style choice; ordinal 1 is the segmented control.
    enum class Style { toolbarItems = 0, segmentedControl = 1 };

    PreferencesWindowController(std::vector<std::shared_ptr<PreferencePane>> panes, Style style, bool animated, bool hidesToolbarForSingleItem);
    ~PreferencesWindowController() override;

    const std::vector<std::shared_ptr<PreferencePane>>& panes() const { return m_panes; }
    Style style() const { return m_style; }
    bool isAnimated() const { return m_animated; }
    bool hidesToolbarForSingleItem() const { return m_hidesToolbarForSingleItem; }
    bool isToolbarVisible() const;

    // Shows the window (made on first use) with the named pane, or with no name the pane shown
    // last (the first at first). An unknown identifier shows the current pane.
    void show(const std::optional<std::string>& paneIdentifier = std::nullopt);
    void selectPane(const std::string& paneIdentifier);
    std::shared_ptr<PreferencePane> selectedPane() const;

    std::shared_ptr<Window> window() const { return m_window; }

    static constexpr double toolbarHeight = 54;

private:
    void makeWindow();
    void showPane(size_t index);

    std::vector<std::shared_ptr<PreferencePane>> m_panes;
    Style m_style;
    bool m_animated;
    bool m_hidesToolbarForSingleItem;
    std::shared_ptr<Window> m_window;
    std::shared_ptr<View> m_toolbar;
    size_t m_selectedIndex = 0;
};

} // namespace platform
