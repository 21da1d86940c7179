/*
 * Shows a bar's default items in a strip window. Presenting matches the default identifiers
 * against the template items, collects the matching views in a fresh content view and puts that
 * into the bar's window. The bar keeps this window from its first presentation on; dismissing only
 * orders it out, so a later presentation reuses it.
 */
#include "platform/touchbar/TouchBar.h"

#include "platform/appkit/View.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/WindowSystem.h"
#include "platform/dispatch/ThreadChecks.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Lays the items out side by side, each as wide as its share of the strip.
class StripContentView : public View {
public:
    using View::View;

    void layout() override
    {
        const auto& items = subviews();
        if (!items.empty()) {
            const double inset = TouchBar::itemInset;
            // n items leave n + 1 insets: at width 320 with 3 items, each gets (320 - 4 * 5) / 3 =
            // 100, at x = 5, 110 and 215.
            const double width = (bounds().size.width - inset * (items.size() + 1)) / items.size();
            double x = inset;
            for (auto& item : items) {
                item->setFrame({ x, inset, width, bounds().size.height - 2 * inset });
                x += width + inset;
            }
        }
        View::layout();
    }
};

}

bool TouchBar::isTouchBarAvailable()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (WindowSystem::sharedOverride().get())
        return true;
    const char* requested = std::getenv("AMPORA_WINDOW_SYSTEM");
    // An offscreen window system counts only when the environment asked for it; with the variable
    // unset, the name "offscreen" gives false.
    return (requested && std::strcmp(requested, "offscreen") == 0) || WindowSystem::shared()->name() != "offscreen";
}

std::shared_ptr<View> TouchBar::makeContentView() const
{
    auto content = std::make_shared<StripContentView>();
    // The outer loop runs over the identifiers, so they set the order on screen. An identifier
    // without a matching item that has a view is skipped.
    for (auto& identifier : m_defaultItemIdentifiers) {
        for (auto& item : m_templateItems) {
            if (item->identifier() == identifier && item->view()) {
                content->addSubview(item->view());
                break;
            }
        }
    }
    return content;
}

void TouchBar::presentSystemModalTouchBar(const std::shared_ptr<TouchBar>& bar, int, const std::string& systemTrayItemIdentifier)
{
    if (!bar || !isTouchBarAvailable())
        return;
    if (!bar->m_window) {
        bar->m_window = Window::create(WindowKind::strip, { 0, 0, 0, stripHeight });
        bar->m_window->setBackgroundColor(Color::black());
    }
    bar->m_window->setTitle(systemTrayItemIdentifier);
    bar->m_window->setContentView(bar->makeContentView());
    bar->m_window->orderFront();
}

void TouchBar::dismissSystemModalTouchBar(const std::shared_ptr<TouchBar>& bar)
{
    if (!bar || !bar->m_window || !isTouchBarAvailable())
        return;
    bar->m_window->orderOut();
}

}
