/*
 * Keeps one value for a control, converts it on demand and sends the control's action. The text
 * and number setters wrap their argument in a Value and by default end in setObjectValue, while
 * the getters derive their answer from the stored value, so there is no second copy to keep in
 * step. The key-based methods translate names into these same getters and setters, so a change
 * made by key gets the same notices and redraws as a direct call. Keys not handled here go on to
 * View.
 */
#include "platform/appkit/Control.h"

#include "platform/appkit/Application.h"
#include "platform/dispatch/ThreadChecks.h"

#include <cmath>
#include <cstdlib>

namespace platform {

Control::Control(const Rect& frame)
    : View(frame)
{
}

bool Control::sendAction()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_action.empty() || !m_isEnabled)
        return false;
    // The target is held weakly, so this may give null; the call below still goes out, and the
    // action can then be handled along the responder chain.
    auto target = m_target.lock();
    // The handler may drop the last outside reference to this control, so this one keeps it alive
    // until the call returns. The control must already be owned by a shared_ptr.
    auto protectedThis = shared_from_this();
    return Application::shared()->sendAction(m_action, target.get(), this);
}

void Control::setEnabled(bool enabled)
{
    if (enabled != m_isEnabled)
        changed("enabled", [&] { m_isEnabled = enabled; });
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted != m_isHighlighted) {
        m_isHighlighted = highlighted;
        setNeedsDisplay();
    }
}

void Control::setObjectValue(const Value& value)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The type is compared too, so a value that compares equal but has another type still counts
    // as a change.
    if (value == m_objectValue && value.type() == m_objectValue.type())
        return;
    // The two notices must enclose the assignment, so that observers can see the old value before
    // it and the new one after it.
    willChangeValueForKey("objectValue");
    m_objectValue = value;
    didChangeValueForKey("objectValue");
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

std::string Control::stringValue() const
{
    if (const std::string* text = m_objectValue.stringValue())
        return *text;
    // Integers are tried before reals so that they print in full, without passing through a
    // double.
    if (auto integer = m_objectValue.integerValue())
        return std::to_string(*integer);
    if (auto real = m_objectValue.realValue()) {
        std::string text = std::to_string(*real);
        // std::to_string writes six decimals, so 2.5 arrives as "2.500000" and is cut to "2.5",
        // while 3.0 is cut to "3." and then loses its point below.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }
    if (auto flag = m_objectValue.boolValue())
        return *flag ? "1" : "0";
    return {};
}

double Control::doubleValue() const
{
    if (auto real = m_objectValue.realValue())
        return *real;
    if (auto flag = m_objectValue.boolValue())
        return *flag ? 1 : 0;
    // strtod reads a leading number and ignores the rest: "12abc" gives 12 and "abc" gives 0.
    if (const std::string* text = m_objectValue.stringValue())
        return std::strtod(text->c_str(), nullptr);
    return 0;
}

long long Control::integerValue() const
{
    if (auto integer = m_objectValue.integerValue())
        return *integer;
    double value = doubleValue();
    // The fraction is cut towards zero, so 2.9 gives 2 and -2.9 gives -2; NaN and the infinities
    // give 0.
    return std::isfinite(value) ? static_cast<long long>(value) : 0;
}

void Control::setFont(const Font& font)
{
    if (font == m_font)
        return;
    changed("font", [&] { m_font = font; });
    invalidateIntrinsicContentSize();
}

void Control::setAlignment(TextAlignment alignment)
{
    if (alignment != m_alignment)
        changed("alignment", [&] { m_alignment = alignment; });
}

AnyValue Control::valueForKey(const std::string& key) const
{
    if (key == "objectValue")
        return m_objectValue;
    if (key == "stringValue")
        return Value(stringValue());
    if (key == "doubleValue")
        return Value(doubleValue());
    if (key == "integerValue")
        return Value(static_cast<int64_t>(integerValue()));
    if (key == "enabled")
        return Value(m_isEnabled);
    if (key == "continuous")
        return Value(m_isContinuous);
    if (key == "font")
        return Value(Value::Dictionary { { "family", m_font.family }, { "pointSize", m_font.pointSize }, { "bold", m_font.bold } });
    return View::valueForKey(key);
}

bool Control::setValueForKey(const std::string& key, const AnyValue& property)
{
    const Value value = property.asValue();
    if (key == "objectValue") {
        setObjectValue(value);
        return true;
    }
    if (key == "stringValue") {
        const std::string* text = value.stringValue();
        if (text)
            setStringValue(*text);
        return text != nullptr;
    }
    if (key == "doubleValue" || key == "integerValue") {
        auto number = value.realValue();
        if (number)
            key == "doubleValue" ? setDoubleValue(*number) : setIntegerValue(static_cast<long long>(*number));
        return number.has_value();
    }
    if (key == "enabled" || key == "continuous") {
        return applyValue(value.boolValue(), [&](bool flag) { key == "enabled" ? setEnabled(flag) : setContinuous(flag); });
    }
    if (key == "font") {
        const Value* size = value.find("pointSize");
        // A font needs a positive pointSize. Family and bold are optional and keep their current
        // values, so a dictionary with only pointSize 14 just resizes the font.
        if (!size || !size->realValue() || *size->realValue() <= 0)
            return false;
        Font font = m_font;
        font.pointSize = *size->realValue();
        if (const Value* family = value.find("family"); family && family->stringValue())
            font.family = *family->stringValue();
        if (const Value* bold = value.find("bold"); bold && bold->boolValue())
            font.bold = *bold->boolValue();
        setFont(font);
        return true;
    }
    if (key == "alignment") {
        const std::string* name = value.stringValue();
        // Unknown names are refused here, because the selection below would turn them into left.
        if (!name || (*name != "left" && *name != "center" && *name != "right"))
            return false;
        setAlignment(*name == "center" ? TextAlignment::center : *name == "right" ? TextAlignment::right : TextAlignment::left);
        return true;
    }
    return View::setValueForKey(key, value);
}

} // namespace platform
