/*
 * Draws and runs a control whose style decides its size, look and accessibility role. Mouse and
 * key events both end in performClick, which turns a checkbox over before it sends the action. The
 * state has no field of its own: it is stored as the control's integer value and read back from
 * its sign. Setters that affect the measured size also invalidate the intrinsic size, and access
 * by key goes through the same setters, so both routes announce changes alike.
 */
#include "platform/appkit/Button.h"

#include "platform/appkit/ControlDrawing.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/SystemColors.h"

#include <cmath>

namespace platform {

namespace {

// These sizes are shared by intrinsicContentSize and draw. Changing them in one method alone would
// clip the title or misplace it.
constexpr double pushHeight = 24;
constexpr double pushPadding = 14;
constexpr double boxSize = 14;
constexpr double boxGap = 6;

// The frame is sized last because the measurement needs the title. A later setTitle or setImage
// invalidates the intrinsic size but does not resize the frame here.
std::shared_ptr<Button> make(Button::Style style, std::string title, std::weak_ptr<ActionTarget> target, std::string action)
{
    auto button = std::make_shared<Button>(Rect {}, style);
    button->setTitle(std::move(title));
    button->setTarget(std::move(target));
    button->setAction(std::move(action));
    button->setFrameSize(button->intrinsicContentSize());
    return button;
}

// The inverse of styleName. Names match exactly, and an unknown one gives nullopt so that
// setValueForKey can refuse it.
std::optional<Button::Style> styleNamed(const std::string& name)
{
    if (name == "push")
        return Button::Style::push;
    if (name == "checkbox")
        return Button::Style::checkbox;
    if (name == "link")
        return Button::Style::link;
    return std::nullopt;
}

const char* styleName(Button::Style style)
{
    switch (style) {
    case Button::Style::push: return "push";
    case Button::Style::checkbox: return "checkbox";
    case Button::Style::link: return "link";
    }
    return "push";
}

} // namespace

Button::Button(const Rect& frame, Style style)
    : Control(frame)
    , m_style(style)
{
}

std::shared_ptr<Button> Button::push(std::string title, std::weak_ptr<ActionTarget> target, std::string action)
{
    return make(Style::push, std::move(title), std::move(target), std::move(action));
}

std::shared_ptr<Button> Button::checkbox(std::string title, std::weak_ptr<ActionTarget> target, std::string action)
{
    return make(Style::checkbox, std::move(title), std::move(target), std::move(action));
}

std::shared_ptr<Button> Button::link(std::string title, std::weak_ptr<ActionTarget> target, std::string action)
{
    return make(Style::link, std::move(title), std::move(target), std::move(action));
}

void Button::setStyle(Style style)
{
    // An equal style is neither announced nor measured again.
    if (style == m_style)
        return;
    changed("style", [&] { m_style = style; });
    invalidateIntrinsicContentSize();
}

void Button::setTitle(std::string title)
{
    if (title == m_title)
        return;
    changed("title", [&] { m_title = std::move(title); });
    invalidateIntrinsicContentSize();
}

void Button::setImage(std::shared_ptr<Image> image)
{
    // Images are not compared, so setting the same one again still announces a change.
    changed("image", [&] { m_image = std::move(image); });
    invalidateIntrinsicContentSize();
}

Button::State Button::state() const
{
    // Only the sign counts: a stored 5 reads as on and -3 as mixed.
    long long value = integerValue();
    return value > 0 ? State::on : value < 0 ? State::mixed : State::off;
}

void Button::setState(State state)
{
    // The second condition covers an object value that holds no integer. It may read as the wanted
    // state already, yet the integer still has to be stored.
    if (state == this->state() && objectValue().integerValue())
        return;
    // The value is written under the control's own value, so observers of "state" need this
    // explicit pair of announcements around it.
    willChangeValueForKey("state");
    setIntegerValue(static_cast<long long>(state));
    didChangeValueForKey("state");
}

void Button::setDefaultButton(bool isDefault)
{
    // The intrinsic size stays valid, as being the default changes only colours.
    if (isDefault != m_isDefaultButton)
        changed("defaultButton", [&] { m_isDefaultButton = isDefault; });
}

void Button::performClick()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!isEnabled())
        return;
    // The action may drop the last other reference to this button, so it is kept alive until
    // sendAction returns. This requires a button owned by a shared_ptr.
    auto protectedThis = shared_from_this();
    // Anything but off becomes off, so a mixed checkbox needs two clicks to be on.
    if (m_style == Style::checkbox)
        setState(state() == State::off ? State::on : State::off);
    sendAction();
}

Size Button::intrinsicContentSize() const
{
    Size text = TextLayout::measure(m_title, font());
    switch (m_style) {
    case Style::push: {
        // The gap of 4 counts only between an image and a title. An image 16 wide and a title 50
        // wide give 50 + 20 + 28 = 98.
        double imageWidth = m_image ? m_image->size().width + (m_title.empty() ? 0 : 4) : 0;
        return { std::ceil(text.width + imageWidth + 2 * pushPadding), pushHeight };
    }
    case Style::checkbox:
        // A title 50 wide gives 14 + 6 + 50 + 2 = 72. Drawing starts the title at 1 + 14 + 6 = 21,
        // which leaves it 51.
        return { std::ceil(boxSize + boxGap + text.width + 2), std::max(18.0, text.height) };
    case Style::link:
        return { text.width, text.height };
    }
    return text;
}

void Button::draw(GraphicsContext& context)
{
    const bool enabled = isEnabled();
    const Rect rect = bounds();
    switch (m_style) {
    case Style::push: {
        // The bezel keeps its height and is centred in a taller frame, while it takes the full
        // width: in a frame 40 high it starts at 20 - 12 = 8.
        Rect bezelRect { rect.minX(), std::round(rect.center().y - pushHeight / 2), rect.size.width, pushHeight };
        Color fill = m_isDefaultButton ? SystemColors::controlAccent() : SystemColors::control();
        if (isHighlighted())
            fill = m_isDefaultButton ? Color { fill.red * 0.8, fill.green * 0.8, fill.blue * 0.8, 1 } : Color::grey(0.82);
        ControlDrawing::bezel(context, bezelRect, 5, ControlDrawing::dimmed(fill, enabled), ControlDrawing::dimmed(SystemColors::controlBorder(), enabled));
        if (isFirstResponder())
            ControlDrawing::focusRing(context, bezelRect, 5);
        Color textColor = m_isDefaultButton ? Color::white() : SystemColors::label();
        Rect content = bezelRect.insetBy(pushPadding, 0);
        if (m_image) {
            Size imageSize = m_image->size();
            double textWidth = m_title.empty() ? 0 : TextLayout::measure(m_title, font()).width + 4;
            // Image, gap and title are centred as one group. In a button 98 wide, an image of 16
            // and a title of 50 start at 49 - 35 = 14, and the title at 14 + 16 + 4 = 34. Without
            // a title the image is centred alone.
            double x = std::round(bezelRect.center().x - (imageSize.width + textWidth) / 2);
            context.drawImage(*m_image, { x, std::round(bezelRect.center().y - imageSize.height / 2), imageSize.width, imageSize.height });
            content = { x + imageSize.width + 4, bezelRect.minY(), textWidth, bezelRect.size.height };
        }
        // Beside an image the content rectangle already starts where the title belongs, so
        // centring it again would shift it.
        ControlDrawing::centredText(context, m_title, font(), ControlDrawing::dimmed(textColor, enabled), content, m_image ? TextAlignment::left : TextAlignment::center);
        break;
    }
    case Style::checkbox: {
        Rect box { 1, std::round(rect.center().y - boxSize / 2), boxSize, boxSize };
        // Mixed counts as marked too: it shares the accent fill with on and differs only in the
        // mark.
        const bool marked = state() != State::off;
        Color fill = marked ? SystemColors::controlAccent() : SystemColors::controlBackground();
        if (isHighlighted())
            fill = marked ? Color { fill.red * 0.8, fill.green * 0.8, fill.blue * 0.8, 1 } : Color::grey(0.85);
        // A marked box takes its fill as border colour, so the border follows the pressed shade as
        // well.
        ControlDrawing::bezel(context, box, 3, ControlDrawing::dimmed(fill, enabled), ControlDrawing::dimmed(marked ? fill : SystemColors::controlBorder(), enabled));
        if (isFirstResponder())
            ControlDrawing::focusRing(context, box, 3);
        if (marked) {
            context.setStrokeColor(ControlDrawing::dimmed(Color::white(), enabled));
            context.setLineWidth(2);
            context.setLineCap(LineCap::round);
            context.setLineJoin(LineJoin::round);
            Path mark;
            if (state() == State::on) {
                // The offsets are fitted to a box of 14 and do not scale with boxSize. The stroke
                // goes down from 7 to 4 and then up to 10, which makes a tick because y grows
                // upwards.
                mark.moveTo({ box.minX() + 3.5, box.minY() + 7 });
                mark.lineTo({ box.minX() + 6, box.minY() + 4 });
                mark.lineTo({ box.minX() + 10.5, box.minY() + 10 });
            } else {
                // The mixed mark is a level dash, inset by 4 on both sides.
                mark.moveTo({ box.minX() + 4, box.center().y });
                mark.lineTo({ box.maxX() - 4, box.center().y });
            }
            context.stroke(mark);
        }
        ControlDrawing::centredText(context, m_title, font(), ControlDrawing::dimmed(SystemColors::label(), enabled),
            { box.maxX() + boxGap, rect.minY(), rect.size.width - box.maxX() - boxGap, rect.size.height }, TextAlignment::left);
        break;
    }
    case Style::link: {
        Color color = ControlDrawing::dimmed(SystemColors::link(), enabled);
        // Darkened after dimming, with the alpha kept.
        if (isHighlighted())
            color = { color.red * 0.7, color.green * 0.7, color.blue * 0.7, color.alpha };
        Size text = TextLayout::measure(m_title, font());
        ControlDrawing::centredText(context, m_title, font(), color, rect, alignment());
        // Repeats the title's alignment by hand so that the underline lies beneath it. For a title
        // 40 wide in a frame of 100, x is 30 when centred, 60 when right-aligned and 0 otherwise.
        double x = alignment() == TextAlignment::center ? (rect.size.width - text.width) / 2 : alignment() == TextAlignment::right ? rect.size.width - text.width : 0;
        // Puts the line a fifth of the text height above the text's bottom edge: text 10 high in a
        // frame of 20 starts at 5, so the line is at 7.
        double baseline = std::round(rect.center().y - text.height / 2) + std::round(text.height * 0.2);
        context.setFillColor(color);
        context.fillRect({ x, baseline, text.width, 1 }, CompositingOperation::sourceOver);
        if (isFirstResponder())
            ControlDrawing::focusRing(context, { x - 1, std::round(rect.center().y - text.height / 2), text.width + 2, text.height }, 2);
        break;
    }
    }
}

void Button::mouseDown(const Event&)
{
    // Pressing only highlights; the click is decided on release.
    if (isEnabled())
        setHighlighted(true);
}

void Button::mouseDragged(const Event& event)
{
    if (!isEnabled())
        return;
    Point point = convertPointFromView(event.locationInWindow, nullptr);
    Rect rect = bounds();
    // Leaving the button removes the highlight and coming back restores it. The far edges count as
    // outside, so neighbouring views do not share a point.
    setHighlighted(point.x >= 0 && point.y >= 0 && point.x < rect.maxX() && point.y < rect.maxY());
}

void Button::mouseUp(const Event& event)
{
    // Tests the release point itself, so letting go outside is no click even if no drag event came
    // before.
    mouseDragged(event);
    if (!isHighlighted())
        return;
    // Cleared before the action runs, so the action does not find the button still pressed. If the
    // button was disabled during the press, the highlight still goes and performClick does
    // nothing.
    setHighlighted(false);
    performClick();
}

void Button::keyDown(const Event& event)
{
    // Other keys go on to the base class instead of being swallowed.
    if (event.characters == " " || event.specialKey == SpecialKey::returnKey)
        performClick();
    else
        Control::keyDown(event);
}

AccessibilityRole Button::accessibilityRole() const
{
    switch (m_style) {
    case Style::push: return AccessibilityRole::button;
    case Style::checkbox: return AccessibilityRole::checkBox;
    case Style::link: return AccessibilityRole::link;
    }
    return AccessibilityRole::button;
}

std::string Button::accessibilityLabel() const
{
    // A label set on the view wins; the title is the fallback.
    std::string own = View::accessibilityLabel();
    return own.empty() ? m_title : own;
}

std::optional<std::string> Button::accessibilityValue() const
{
    // Only a checkbox has a value to report, though the other styles can hold a state too.
    if (m_style != Style::checkbox)
        return std::nullopt;
    switch (state()) {
    case State::on: return "on";
    case State::off: return "off";
    case State::mixed: return "mixed";
    }
    return std::nullopt;
}

AnyValue Button::valueForKey(const std::string& key) const
{
    if (key == "title")
        return Value(m_title);
    if (key == "state")
        return Value(static_cast<int64_t>(state()));
    if (key == "style")
        return Value(styleName(m_style));
    if (key == "defaultButton")
        return Value(m_isDefaultButton);
    return Control::valueForKey(key);
}

// Returns whether the key took the value, not whether anything changed: setting the present title
// again is still true.
bool Button::setValueForKey(const std::string& key, const AnyValue& property)
{
    const Value value = property.asValue();
    if (key == "title") {
        const std::string* text = value.stringValue();
        if (text)
            setTitle(*text);
        return text != nullptr;
    }
    if (key == "state") {
        auto number = value.integerValue();
        // A boolean that does not read as an integer is accepted as well, true as on and false as
        // off.
        if (!number && value.boolValue())
            number = *value.boolValue() ? 1 : 0;
        // The range check keeps the cast below within the enumerators; 7 is refused and the state
        // stays as it was.
        if (!number || *number < -1 || *number > 1)
            return false;
        setState(static_cast<State>(*number));
        return true;
    }
    if (key == "style") {
        auto style = value.stringValue() ? styleNamed(*value.stringValue()) : std::nullopt;
        // An unknown name or a value that is no string leaves the style alone and returns false.
        if (style)
            setStyle(*style);
        return style.has_value();
    }
    if (key == "defaultButton") {
        return applyValue(value.boolValue(), [&](bool flag) { setDefaultButton(flag); });
    }
    return Control::setValueForKey(key, value);
}

} // namespace platform
