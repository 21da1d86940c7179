/*
 * Holds the state of one status item and tells its presenter what changed. Setters drop equal
 * values, store the new one and then call notify(). Content takes another path: the button's
 * window displays, ButtonCanvas::present() hears it, and buttonDidDisplay() fits the button to its
 * content before notifying. The window must be made after a shared_ptr owns the item.
 */
#include "platform/statusnotifier/StatusItem.h"

#include "platform/appkit/MenuView.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/WindowSystem.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/statusnotifier/StatusBarButton.h"

#include <algorithm>

namespace platform {

// The window system of the button's own window: it shows nothing, it only hears that the button
// drew again.
class StatusItem::ButtonCanvas final : public WindowSystem {
public:
    explicit ButtonCanvas(std::weak_ptr<StatusItem> item)
        : m_item(std::move(item))
    {
    }

    std::string name() const override { return "status item"; }
    double backingScaleFactor() const override { return 1; }
    Rect primaryScreenFrame() const override { return { 0, 0, 1, 1 }; }
    void show(Window&) override { }
    void update(Window&) override { }
    // Presenters draw the button themselves when a host needs its pixels.
    bool presentsPixels() const override { return false; }
    void present(Window&, const Bitmap&) override
    {
        if (auto item = m_item.lock())
            item->buttonDidDisplay();
    }
    void hide(Window&) override { }
    void forget(Window&) override { }

private:
    // Weak, because the item owns the window that is given this canvas; a strong pointer back
    // could keep the item alive for good.
    std::weak_ptr<StatusItem> m_item;
};

// A length of 26 gives a 26 by 22 button; variableLength (-1) starts at 22 by 22 until content is
// measured.
StatusItem::StatusItem(double length)
    : m_length(length)
    , m_button(std::make_shared<StatusBarButton>(Rect { 0, 0, length > 0 ? length : height, height }))
{
}

StatusItem::~StatusItem()
{
    // The presenter goes first, while the item and button it may refer to are still whole.
    m_presenter.reset();
    if (m_buttonWindow)
        m_buttonWindow->close();
}

void StatusItem::makeButtonWindow()
{
    // weak_from_this() yields an empty pointer inside the constructor, hence this separate step.
    m_buttonWindow = Window::create(WindowKind::popupMenu, m_button->frame(), std::make_shared<ButtonCanvas>(weak_from_this()));
    m_buttonWindow->setBackgroundColor(Color { 0, 0, 0, 0 });
    m_buttonWindow->setContentView(m_button);
    m_buttonWindow->orderFront();
}

void StatusItem::setLength(double length)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (length == m_length)
        return;
    m_length = length;
    // Resized before notifying, so that a presenter drawing the button gets the new size.
    resizeButton();
    notify(StatusItemPresenter::Change::length);
}

double StatusItem::width() const
{
    if (m_length > 0)
        return m_length;
    // Subviews wanting 18 and 40 points give 40; none, or only zero widths, give the default of
    // 22.
    double widest = 0;
    for (const auto& subview : m_button->subviews())
        widest = std::max(widest, subview->fittingSize().width);
    return widest > 0 ? widest : height;
}

void StatusItem::setVisible(bool visible)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    notify(StatusItemPresenter::Change::visibility);
}

void StatusItem::setMenu(std::shared_ptr<Menu> menu)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (menu == m_menu)
        return;
    m_menu = std::move(menu);
    notify(StatusItemPresenter::Change::menu);
}

void StatusItem::setMenuNeedsUpdate()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_menu)
        notify(StatusItemPresenter::Change::menuContent);
}

void StatusItem::popUpMenu(int x, int y)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_menu)
        return;
    auto windowSystem = WindowSystem::shared();
    const double scale = windowSystem->backingScaleFactor();
    const Rect screen = windowSystem->primaryScreenFrame();
    // Turns pixels counted down from the top into points counted up from the bottom: at scale 2 on
    // a screen 1000 points high, (300, 50) becomes (150, 975).
    MenuView::popUpAtScreenLocation(m_menu, { x / scale, screen.size.height - y / scale });
}

void StatusItem::buttonDidDisplay()
{
    resizeButton();
    notify(StatusItemPresenter::Change::content);
}

void StatusItem::resizeButton()
{
    const Size size { width(), height };
    m_button->setFrameSize(size);
    if (m_buttonWindow && m_buttonWindow->frame().size != size)
        m_buttonWindow->setContentSize(size);
}

void StatusItem::notify(StatusItemPresenter::Change change)
{
    // There is no presenter on a bar without a factory, nor while the factory is still building
    // one.
    if (m_presenter)
        m_presenter->statusItemDidChange(*this, change);
}

}
