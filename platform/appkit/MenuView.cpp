/*
 * Shows a menu as rows in a popup window and turns pointer and key events into a highlight or a
 * chosen item. popUp() and popUpAtScreenLocation() ready the menu, measure it and open the window,
 * which openWindow() then owns until closeOpenMenu(). rowHeight() is the base of all geometry:
 * fittingSize() adds the heights up, rectOfItem() stacks them from the top, and drawing, hit
 * testing and layout() use the resulting rows. Changes in the menu or in a custom view's frame
 * request a layout, which refits the window before placing the views. Choosing an item closes the
 * popup before its action is sent.
 */
#include "platform/appkit/MenuView.h"

#include "platform/appkit/ControlDrawing.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuDelegate.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/SystemColors.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform {

namespace {

// The padding is left above the first and below the last row. Titles start at checkColumn, and
// fittingSize() and draw() must use the same values or texts would not fit the measured width.
constexpr double verticalPadding = 4;
constexpr double checkColumn = 22;
constexpr double trailingPadding = 14;

// Holds the one open popup, or null. It is an owning reference, so the menu stays up even when the
// caller drops the pointer popUp() returned.
std::shared_ptr<Window>& openWindow()
{
    static std::shared_ptr<Window> window;
    return window;
}

// Gives the modifier signs followed by the key: "d" with Shift and Command becomes "⇧⌘D". An item
// without a key gives no text whatever its mask, which is non-zero by default.
std::string keyEquivalentText(const MenuItem& item)
{
    if (item.keyEquivalent().empty())
        return {};
    std::string text;
    auto mask = item.keyEquivalentModifierMask();
    if (mask & ModifierFlags::control)
        text += "⌃";
    if (mask & ModifierFlags::option)
        text += "⌥";
    if (mask & ModifierFlags::shift)
        text += "⇧";
    if (mask & ModifierFlags::command)
        text += "⌘";
    std::string key = item.keyEquivalent();
    // Only one-byte keys are put in upper case; a longer UTF-8 sequence must stay whole. The cast
    // to unsigned char is needed because toupper is undefined for negative values.
    if (key.size() == 1)
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    return text + key;
}

Font menuFont()
{
    return Font::systemFont(Font::systemFontSize());
}

} // namespace

// The menu must not be null, as it is used at once. The callback captures this, and m_changes, a
// member declared after m_menu, ends the subscription before the view lets go of the menu.
MenuView::MenuView(std::shared_ptr<Menu> menu)
    : m_menu(std::move(menu))
{
    m_changes = m_menu->observeChanges([this] {
        setNeedsLayout();
        invalidateIntrinsicContentSize();
    });
}

MenuView::~MenuView() = default;

// The order of the tests matters: a hidden item takes no room even if it has a view, and a view's
// own height wins over the fixed ones.
double MenuView::rowHeight(const MenuItem& item) const
{
    if (item.isHidden())
        return 0;
    if (item.view())
        return item.view()->frame().size.height;
    return item.isSeparatorItem() ? separatorHeight : itemHeight;
}

// The y axis points up, so rows are stacked downwards from the top edge. In a view 50 high, a
// first row of 20 lies at y 26 (50 - 4 - 20) and a next row of 22 at y 4. A hidden item gets a
// rectangle of zero height, and an item that is not in the menu an empty one.
Rect MenuView::rectOfItem(const MenuItem& item) const
{
    double top = bounds().maxY() - verticalPadding;
    for (const auto& candidate : m_menu->items()) {
        double height = rowHeight(*candidate);
        if (candidate.get() == &item)
            return { 0, top - height, bounds().size.width, height };
        top -= height;
    }
    return {};
}

// Rows include their lower edge but not their upper one, so a point on a shared edge belongs to
// the upper row alone. Points in the padding hit nothing.
std::shared_ptr<MenuItem> MenuView::itemAtPoint(Point point) const
{
    for (const auto& item : m_menu->items()) {
        Rect row = rectOfItem(*item);
        if (row.size.height > 0 && point.y >= row.minY() && point.y < row.maxY() && point.x >= 0 && point.x < row.maxX())
            return item;
    }
    return nullptr;
}

// The width is that of the widest visible row, but at least minimumWidth; separators do not count
// towards it.
Size MenuView::fittingSize() const
{
    double width = minimumWidth, height = 2 * verticalPadding;
    for (const auto& item : m_menu->items()) {
        height += rowHeight(*item);
        if (item->isHidden())
            continue;
        if (item->view()) {
            width = std::max(width, item->view()->frame().size.width);
        } else if (!item->isSeparatorItem()) {
            double text = TextLayout::measure(item->title(), menuFont()).width;
            std::string key = keyEquivalentText(*item);
            // The 20 is the gap between title and key. A title 120.4 wide with a key 15 wide needs
            // 22 + 120.4 + 35 + 14 = 191.4, rounded up to 192.
            double keyWidth = key.empty() ? 0 : TextLayout::measure(key, menuFont()).width + 20;
            width = std::max(width, std::ceil(checkColumn + text + keyWidth + trailingPadding));
        }
    }
    return { width, height };
}

void MenuView::layout()
{
    // Ends the previous pass's observers; they would otherwise pile up with each layout and also
    // answer to the moves made below.
    m_rowFrames.clear();
    // Must come before rectOfItem(), which measures from the top of the bounds: rows placed first
    // would be positioned for the old height.
    fitWindow();
    std::vector<View*> shown;
    for (const auto& item : m_menu->items()) {
        if (!item->view() || item->isHidden())
            continue;
        if (item->view()->superview() != this)
            addSubview(item->view());
        Rect row = rectOfItem(*item);
        item->view()->setFrameOrigin(row.origin);
        shown.push_back(item->view().get());
        // A row that changes its size later (a summary that measures itself) moves the others.
        m_rowFrames.push_back(item->view()->addObserver("frame", [this](const std::string&) { setNeedsLayout(); }));
    }
    // Takes out views whose items were hidden, removed or given another view. The loop runs over a
    // copy because removing a subview changes the list.
    for (auto& subview : std::vector(subviews())) {
        if (std::find(shown.begin(), shown.end(), subview.get()) == shown.end())
            subview->removeFromSuperview();
    }
    View::layout();
}

void MenuView::fitWindow()
{
    Window* shownIn = window();
    // Only a menu view that is its window's whole content may resize the window; anywhere else it
    // leaves the window alone.
    if (!shownIn || shownIn->contentView().get() != this)
        return;
    const Size size = fittingSize();
    const Rect frame = shownIn->frame();
    // The new origin is worked out from the top edge: with the top at 500, growing from 50 to 96
    // moves the bottom from 450 to 404. An unchanged size skips the call, so an ordinary layout
    // does not touch the window.
    if (size != frame.size)
        shownIn->setFrame({ frame.minX(), frame.maxY() - size.height, size.width, size.height });
}

void MenuView::draw(GraphicsContext& context)
{
    context.setFillColor(SystemColors::controlBackground());
    context.fillRect(bounds(), CompositingOperation::sourceOver);
    context.setFillColor(SystemColors::separator());
    // The outline is four strips one point wide inside the bounds, painted before the rows.
    const Rect outline = bounds();
    context.fillRect({ 0, 0, outline.size.width, 1 }, CompositingOperation::sourceOver);
    context.fillRect({ 0, outline.maxY() - 1, outline.size.width, 1 }, CompositingOperation::sourceOver);
    context.fillRect({ 0, 0, 1, outline.size.height }, CompositingOperation::sourceOver);
    context.fillRect({ outline.maxX() - 1, 0, 1, outline.size.height }, CompositingOperation::sourceOver);

    for (const auto& item : m_menu->items()) {
        if (item->isHidden() || item->view())
            continue;
        Rect row = rectOfItem(*item);
        if (item->isSeparatorItem()) {
            context.setFillColor(SystemColors::separator());
            // Rounding puts the line on a whole coordinate: a separator 9 high at y 26 has its
            // centre at 30.5, and the line is drawn at 31. It is inset by 8 on both sides.
            context.fillRect({ 8, std::round(row.center().y), row.size.width - 16, 1 }, CompositingOperation::sourceOver);
            continue;
        }
        const bool highlighted = item == m_highlighted.lock();
        if (highlighted) {
            context.setFillColor(SystemColors::selectedContentBackground());
            context.fill(Path::roundedRect(row.insetBy(5, 0), 4, 4));
        }
        Color color = highlighted ? Color::white() : item->isEnabled() ? SystemColors::label() : SystemColors::tertiaryLabel();
        // A positive state draws the check mark and a negative one, mixed, the dash.
        if (item->state() != 0)
            ControlDrawing::centredText(context, item->state() > 0 ? "✓" : "–", menuFont(), color, { 6, row.minY(), checkColumn - 6, row.size.height }, TextAlignment::left);
        ControlDrawing::centredText(context, item->title(), menuFont(), color, { checkColumn, row.minY(), row.size.width - checkColumn - trailingPadding, row.size.height }, TextAlignment::left);
        // The key is right-aligned across the same row the title uses; the gap counted in
        // fittingSize() keeps the two texts apart.
        if (std::string key = keyEquivalentText(*item); !key.empty())
            ControlDrawing::centredText(context, key, menuFont(), highlighted ? Color::white() : SystemColors::secondaryLabel(), { 0, row.minY(), row.size.width - trailingPadding, row.size.height }, TextAlignment::right);
    }
}

// The single rule for the pointer, the arrow keys, Return and clicks. Rows with a custom view are
// left out, so they are neither highlighted nor chosen here.
bool MenuView::isSelectable(const MenuItem& item)
{
    return item.isEnabled() && !item.isSeparatorItem() && !item.view() && !item.isHidden();
}

void MenuView::highlight(const std::shared_ptr<MenuItem>& item)
{
    // The delegate hears changes only: going from a separator to a disabled row is none to none
    // and reports nothing. The highlight is held weakly, so an item that no longer exists also
    // counts as none.
    if (item == m_highlighted.lock())
        return;
    m_highlighted = item;
    setNeedsDisplay();
    if (auto delegate = m_menu->delegate())
        delegate->menuWillHighlightItem(*m_menu, item.get());
}

void MenuView::moveHighlight(int direction)
{
    const auto& items = m_menu->items();
    const int count = static_cast<int>(items.size());
    auto current = m_highlighted.lock();
    // With no highlight the search starts just outside the list, so the first step lands on the
    // first row going down or the last going up: with four items, Up goes from 4 to 3. It does not
    // wrap around, and the highlight stays put when no selectable row is left in that direction.
    int index = current ? m_menu->indexOfItem(*current) : (direction > 0 ? -1 : count);
    for (index += direction; index >= 0 && index < count; index += direction) {
        if (isSelectable(*items[index])) {
            highlight(items[index]);
            return;
        }
    }
}

// Left empty on purpose of replacing View's handling: the choice is made when the button is
// released.
void MenuView::mouseDown(const Event&)
{
}

void MenuView::mouseMoved(const Event& event)
{
    Point point = convertPointFromView(event.locationInWindow, nullptr);
    // An exit event clears the highlight wherever its location lies.
    auto item = event.type == Event::Type::mouseMoved ? itemAtPoint(point) : nullptr;
    highlight(item && isSelectable(*item) ? item : nullptr);
}

// The row under the release counts, not the one that was pressed. Releasing over a separator, a
// disabled row or the padding leaves the menu open.
void MenuView::mouseUp(const Event& event)
{
    auto item = itemAtPoint(convertPointFromView(event.locationInWindow, nullptr));
    if (item && isSelectable(*item))
        choose(item);
}

void MenuView::keyDown(const Event& event)
{
    switch (event.specialKey) {
    case SpecialKey::escape:
        closeOpenMenu();
        break;
    case SpecialKey::downArrow:
    case SpecialKey::upArrow:
        moveHighlight(event.specialKey == SpecialKey::downArrow ? 1 : -1);
        break;
    case SpecialKey::returnKey:
    case SpecialKey::enter:
        // Checked again because the item may have been disabled or hidden since it was
        // highlighted.
        if (auto item = m_highlighted.lock(); item && isSelectable(*item))
            choose(item);
        break;
    default:
        View::keyDown(event);
    }
}

void MenuView::choose(const std::shared_ptr<MenuItem>& item)
{
    // Closing gives up the reference in openWindow(), which may be the last one keeping the window
    // and this view alive while their event handler is still running. The view must therefore be
    // owned by a shared_ptr.
    auto protectedThis = std::static_pointer_cast<MenuView>(shared_from_this());
    // Closing first means the delegate hears menuDidClose before the action runs, and a menu
    // opened by the action is not closed again here.
    closeOpenMenu();
    item->performAction();
}

std::shared_ptr<Window> MenuView::popUp(const std::shared_ptr<Menu>& menu, Point locationInWindow, View& view)
{
    Window* window = view.window();
    // A window at (100, 100) and a location of (50, 150) give the screen point (150, 250). For a
    // view without a window the location is taken as a screen point.
    return popUpAtScreenLocation(menu, window ? Point { window->frame().minX() + locationInWindow.x, window->frame().minY() + locationInWindow.y } : locationInWindow);
}

std::shared_ptr<Window> MenuView::popUpAtScreenLocation(const std::shared_ptr<Menu>& menu, Point topLeft)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The previous menu gets its didClose() before this one's willOpen(), which keeps the calls
    // paired even when the same menu is opened again.
    closeOpenMenu();
    // The delegate may replace the items here, so this has to precede the measuring below.
    menu->willOpen();
    auto content = std::make_shared<MenuView>(menu);
    Size size = content->fittingSize();
    // A frame starts at its bottom left corner, so the height is subtracted: a top of 500 and a
    // height of 50 give y 450.
    auto window = Window::create(WindowKind::popupMenu, { topLeft.x, topLeft.y - size.height, size.width, size.height });
    window->setContentView(content);
    window->orderFront();
    // Arrow keys, Return and Escape reach keyDown() only through the first responder.
    window->makeFirstResponder(content.get());
    openWindow() = window;
    return window;
}

void MenuView::closeOpenMenu()
{
    // Emptying the shared slot first means that a nested call, made while the window closes or
    // from didClose(), finds nothing to close and returns.
    auto window = std::move(openWindow());
    if (!window)
        return;
    // Fetched before close(), so the menu can still be told afterwards whatever closing does to
    // the window's content.
    auto content = std::dynamic_pointer_cast<MenuView>(window->contentView());
    window->close();
    if (content)
        content->menu()->didClose();
}

} // namespace platform
