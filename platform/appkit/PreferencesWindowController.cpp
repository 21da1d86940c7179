/*
 * Swaps the views of a fixed list of panes inside one window, which the first show() with at least
 * one pane creates. show(), selectPane() and toolbar clicks all end in showPane(), which takes out
 * the old view, records the new index and fits window, view and toolbar to the new pane.
 * showPane() sends the appearance callbacks while the window is on screen; otherwise show() sends
 * them around ordering it front.
 */
#include "platform/appkit/PreferencesWindowController.h"

#include "platform/appkit/PreferencePane.h"
#include "platform/appkit/ToolbarView.h"
#include "platform/appkit/View.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/ThreadChecks.h"

namespace platform {

PreferencesWindowController::PreferencesWindowController(std::vector<std::shared_ptr<PreferencePane>> panes, Style style, bool animated, bool hidesToolbarForSingleItem)
    : m_panes(std::move(panes))
    , m_style(style)
    , m_animated(animated)
    , m_hidesToolbarForSingleItem(hidesToolbarForSingleItem)
{
    PLATFORM_ASSERT_MAIN_THREAD();
}

PreferencesWindowController::~PreferencesWindowController()
{
    if (m_window)
        m_window->close();
}

bool PreferencesWindowController::isToolbarVisible() const
{
    return !(m_hidesToolbarForSingleItem && m_panes.size() == 1);
}

std::shared_ptr<PreferencePane> PreferencesWindowController::selectedPane() const
{
    return m_selectedIndex < m_panes.size() ? m_panes[m_selectedIndex] : nullptr;
}

void PreferencesWindowController::show(const std::optional<std::string>& paneIdentifier)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_panes.empty())
        return;
    const bool first = !m_window;
    if (first)
        makeWindow();
    size_t index = m_selectedIndex;
    // The loop runs on after a match, so of two panes with the same identifier the later one is
    // shown.
    for (size_t candidate = 0; paneIdentifier && candidate < m_panes.size(); ++candidate) {
        if (m_panes[candidate]->paneIdentifier() == *paneIdentifier)
            index = candidate;
    }
    const bool wasVisible = m_window->isVisible();
    showPane(index);
    // Centred after showPane() has set the real size, and just once, so later calls leave the
    // window's place alone.
    if (first)
        m_window->center();
    if (!wasVisible)
        m_panes[m_selectedIndex]->viewWillAppear();
    m_window->makeKeyAndOrderFront();
    if (!wasVisible)
        m_panes[m_selectedIndex]->viewDidAppear();
}

void PreferencesWindowController::selectPane(const std::string& paneIdentifier)
{
    // Before the first show() there is no window, and the call leaves the selection as it was.
    for (size_t index = 0; index < m_panes.size(); ++index) {
        if (m_panes[index]->paneIdentifier() == paneIdentifier && m_window)
            showPane(index);
    }
}

void PreferencesWindowController::makeWindow()
{
    m_window = Window::create(WindowKind::titled, { 0, 0, 480, 300 });
    if (isToolbarVisible()) {
        std::vector<ToolbarView::Item> items;
        for (const auto& pane : m_panes)
            items.push_back({ pane->paneTitle(), pane->toolbarItemIcon() });
        auto toolbar = std::make_shared<ToolbarView>(std::move(items), m_style == Style::segmentedControl ? ToolbarView::Style::segmented : ToolbarView::Style::iconAndTitle);
        // The controller owns the toolbar and the toolbar this callback, so a strong pointer would
        // keep them alive for good. The weak one works only if a shared_ptr owns the controller.
        toolbar->setOnSelect([weakThis = weak_from_this()](int index) {
            if (auto controller = weakThis.lock())
                controller->showPane(static_cast<size_t>(index));
        });
        m_toolbar = toolbar;
    }
}

void PreferencesWindowController::showPane(size_t index)
{
    if (index >= m_panes.size())
        return;
    auto content = m_window->contentView();
    auto previous = selectedPane();
    const bool visible = m_window->isVisible();
    // isViewLoaded() is asked before view(), so a pane that was never shown is not loaded just to
    // be removed.
    if (previous && previous->isViewLoaded() && previous->view()->superview() == content.get() && (previous != m_panes[index])) {
        if (visible)
            previous->viewWillDisappear();
        previous->view()->removeFromSuperview();
    }
    m_selectedIndex = index;
    auto pane = m_panes[index];
    // Loaded before the size is read, because a pane may set its preferred size in viewDidLoad().
    auto view = pane->view();
    Size size = pane->preferredContentSize();
    if (size.width <= 0 || size.height <= 0)
        size = view->frame().size;
    const double toolbar = m_toolbar ? toolbarHeight : 0;
    // The title bar stays where it is: the window grows or shrinks downwards.
    Rect frame = m_window->frame();
    // With the top at 700, a pane 300 high and the 54 of toolbar, y becomes 346 and the height
    // 354, so the top is still 700.
    m_window->setFrame({ frame.minX(), frame.maxY() - size.height - toolbar, size.width, size.height + toolbar });
    view->setFrame({ 0, 0, size.width, size.height });
    // Showing the current pane again only lays it out anew, with no second round of callbacks.
    if (view->superview() != content.get()) {
        if (visible)
            pane->viewWillAppear();
        content->addSubview(view);
        if (visible)
            pane->viewDidAppear();
    }
    if (m_toolbar) {
        m_toolbar->setFrame({ 0, size.height, size.width, toolbar });
        if (m_toolbar->superview() != content.get())
            content->addSubview(m_toolbar);
        static_cast<ToolbarView&>(*m_toolbar).setSelectedIndex(static_cast<int>(index));
    }
    m_window->setTitle(pane->paneTitle());
}

} // namespace platform
