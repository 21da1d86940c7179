#pragma once

#include "platform/touchbar/TouchBarItem.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class View;
class Window;

// A Touch Bar: template items and the identifiers of those it shows by default, in order.
//
// This platform has no Touch Bar hardware: presenting a bar system-modally shows its default items
// in the strip window (WindowKind::strip) along the bottom edge of the primary monitor, above every
// other window and taking no focus, each item's view side by side in a dark bar; dismissing hides
// the strip. Where no strip can be shown (isTouchBarAvailable() is false: the window system draws
// offscreen because there is no display) both do nothing and report nothing, as on a computer
// without a Touch Bar.
//
//     auto bar = std::make_shared<TouchBar>();
//     bar->setTemplateItems({ item });
//     bar->setDefaultItemIdentifiers({ item->identifier() });
//     TouchBar::presentSystemModalTouchBar(bar, 1, "app.example.App");
//
// Main thread only.
class TouchBar : public std::enable_shared_from_this<TouchBar> {
public:
    static constexpr double stripHeight = 40;
    static constexpr double itemInset = 5;

    const std::vector<std::shared_ptr<TouchBarItem>>& templateItems() const { return m_templateItems; }
    void setTemplateItems(std::vector<std::shared_ptr<TouchBarItem>> items) { m_templateItems = std::move(items); }
    const std::vector<std::string>& defaultItemIdentifiers() const { return m_defaultItemIdentifiers; }
    void setDefaultItemIdentifiers(std::vector<std::string> identifiers) { m_defaultItemIdentifiers = std::move(identifiers); }

    // Whether a presented bar can be seen: the process's window system shows windows (X11), or a
    // test or the environment asked for offscreen windows.
    static bool isTouchBarAvailable();
    // Shows `bar` in the strip; `placement` and the system tray item's identifier name the strip
    // (its title), nothing else. Presenting the bar that is shown brings its items up to date.
    static void presentSystemModalTouchBar(const std::shared_ptr<TouchBar>& bar, int placement, const std::string& systemTrayItemIdentifier);
    static void dismissSystemModalTouchBar(const std::shared_ptr<TouchBar>& bar);

    // The strip window of the bar, once it was presented (for tests).
    const std::shared_ptr<Window>& stripWindow() const { return m_window; }

private:
    std::shared_ptr<View> makeContentView() const;

    std::vector<std::shared_ptr<TouchBarItem>> m_templateItems;
    std::vector<std::string> m_defaultItemIdentifiers;
    std::shared_ptr<Window> m_window;
};

}
