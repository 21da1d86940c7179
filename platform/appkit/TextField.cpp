/*
 * Holds a label's look, measures its text for layout and paints it. The setters compare first,
 * then go through changed(), which announces the key and asks for a redraw; the two that affect
 * wrapping also invalidate the intrinsic size, so that the superview lays out again. Measuring and
 * drawing both take their options from textOptions(), which keeps the line limit, alignment and
 * wrapping rule the same for both. Values set by key are converted and checked, then handed to the
 * same setters.
 */
#include "platform/appkit/TextField.h"

#include "platform/appkit/ControlDrawing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/SystemColors.h"

namespace platform {

namespace {

// A missing component takes its fallback, 0 for the colours and 1 for alpha, while one that is
// present but not a number from 0 to 1 rejects the whole colour: { red: 1 } gives opaque red, {
// red: 2 } gives none.
std::optional<Color> colorFromValue(const Value& value)
{
    if (!value.dictionaryValue())
        return std::nullopt;
    auto component = [&](std::string_view key, double fallback) -> std::optional<double> {
        const Value* found = value.find(key);
        if (!found)
            return fallback;
        auto number = found->realValue();
        if (!number || *number < 0 || *number > 1)
            return std::nullopt;
        return number;
    };
    auto red = component("red", 0), green = component("green", 0), blue = component("blue", 0), alpha = component("alpha", 1);
    if (!red || !green || !blue || !alpha)
        return std::nullopt;
    return Color { *red, *green, *blue, *alpha };
}

} // namespace

TextField::TextField(const Rect& frame)
    : Control(frame)
{
    setObjectValue(Value(std::string()));
}

std::shared_ptr<TextField> TextField::labelWithString(std::string text)
{
    auto label = std::make_shared<TextField>();
    label->setStringValue(std::move(text));
    // Needs the text in place, since the frame is sized from it. The starting width has no
    // influence: with the default limit of one line, textOptions() passes no width.
    label->setFrameSize(label->intrinsicContentSize());
    return label;
}

std::shared_ptr<TextField> TextField::wrappingLabelWithString(std::string text)
{
    auto label = std::make_shared<TextField>();
    // Without a limit of one line, textOptions() may pass a wrapping width. The frame is not sized
    // here; while it and preferredMaxLayoutWidth are both 0, the text is measured unwrapped.
    label->setMaximumNumberOfLines(0);
    label->setStringValue(std::move(text));
    return label;
}

void TextField::setTextColor(std::optional<Color> color)
{
    if (color != m_textColor)
        changed("textColor", [&] { m_textColor = color; });
}

void TextField::setMaximumNumberOfLines(int lines)
{
    // A negative limit is ignored silently here; setValueForKey() checks for it first so that it
    // can answer false.
    if (lines == m_maximumNumberOfLines || lines < 0)
        return;
    changed("maximumNumberOfLines", [&] { m_maximumNumberOfLines = lines; });
    invalidateIntrinsicContentSize();
}

void TextField::setPreferredMaxLayoutWidth(double width)
{
    if (width == m_preferredMaxLayoutWidth || width < 0)
        return;
    changed("preferredMaxLayoutWidth", [&] { m_preferredMaxLayoutWidth = width; });
    invalidateIntrinsicContentSize();
}

void TextField::setDrawsBackground(bool draws)
{
    if (draws != m_drawsBackground)
        changed("drawsBackground", [&] { m_drawsBackground = draws; });
}

void TextField::setBackgroundColor(std::optional<Color> color)
{
    if (color != m_backgroundColor)
        changed("backgroundColor", [&] { m_backgroundColor = color; });
}

void TextField::setObjectValue(const Value& value)
{
    const bool changes = !(value == objectValue());
    // Announced around the base call, so that observers of "stringValue" hear of a change made
    // through the object value as well.
    if (changes)
        willChangeValueForKey("stringValue");
    Control::setObjectValue(value);
    if (changes)
        didChangeValueForKey("stringValue");
}

TextOptions TextField::textOptions(double width) const
{
    TextOptions options;
    options.maximumNumberOfLines = m_maximumNumberOfLines;
    options.alignment = alignment();
    // Left unset for a single line, and when the insets use up the width: a frame 3 wide gives 3 -
    // 4 = -1.
    if (m_maximumNumberOfLines != 1 && width > 0)
        options.width = width;
    return options;
}

Size TextField::intrinsicContentSize() const
{
    // The insets come off before measuring and go back on after: a preferred width of 100 wraps at
    // 96, and text measured as 80 by 30 gives 84 by 32.
    double wrapWidth = m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : frame().size.width;
    Size text = TextLayout::measure(stringValue(), font(), textOptions(wrapWidth - 2 * horizontalInset));
    return { text.width + 2 * horizontalInset, text.height + 2 * verticalInset };
}

void TextField::draw(GraphicsContext& context)
{
    const Rect rect = bounds();
    if (m_drawsBackground) {
        context.setFillColor(m_backgroundColor.value_or(SystemColors::controlBackground()));
        context.fillRect(rect, CompositingOperation::sourceOver);
    }
    Color color = ControlDrawing::dimmed(m_textColor.value_or(SystemColors::label()), isEnabled());
    // With y growing upwards, only the top is inset: bounds of 100 by 20 give the text 2, 0, 96,
    // 19.
    Rect textRect { horizontalInset, 0, rect.size.width - 2 * horizontalInset, rect.size.height - verticalInset };
    TextLayout::draw(context, stringValue(), font(), color, textRect, textOptions(textRect.size.width));
}

std::string TextField::accessibilityLabel() const
{
    // A name given with setAccessibilityLabel() wins over the text.
    std::string own = View::accessibilityLabel();
    return own.empty() ? stringValue() : own;
}

AnyValue TextField::valueForKey(const std::string& key) const
{
    if (key == "maximumNumberOfLines")
        return Value(static_cast<int64_t>(m_maximumNumberOfLines));
    if (key == "preferredMaxLayoutWidth")
        return Value(m_preferredMaxLayoutWidth);
    if (key == "drawsBackground")
        return Value(m_drawsBackground);
    return Control::valueForKey(key);
}

bool TextField::setValueForKey(const std::string& key, const AnyValue& property)
{
    const Value value = property.asValue();
    if (key == "textColor" || key == "backgroundColor") {
        auto color = colorFromValue(value);
        // A refused value leaves the current colour in place.
        if (color)
            key == "textColor" ? setTextColor(color) : setBackgroundColor(color);
        return color.has_value();
    }
    if (key == "maximumNumberOfLines") {
        auto lines = value.integerValue();
        if (!lines || *lines < 0)
            return false;
        setMaximumNumberOfLines(static_cast<int>(*lines));
        return true;
    }
    if (key == "preferredMaxLayoutWidth") {
        auto width = value.realValue();
        if (!width || *width < 0)
            return false;
        setPreferredMaxLayoutWidth(*width);
        return true;
    }
    if (key == "drawsBackground") {
        return applyValue(value.boolValue(), [&](bool flag) { setDrawsBackground(flag); });
    }
    return Control::setValueForKey(key, value);
}

} // namespace platform
