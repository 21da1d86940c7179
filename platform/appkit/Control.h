#pragma once

#include "platform/appkit/View.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"

#include <memory>
#include <string>

namespace platform {

// A view that the user operates and that sends an action (a selector name) to a target when
// operated: buttons, sliders, labels.
//
//     checkbox->setTarget(pane);                       // std::weak_ptr<ActionTarget>
//     checkbox->setAction("toggleShowsInTouchBar:");
//
// sendAction() goes through Application::sendAction: to the target when it has the action method,
// else along the responder chain from the key window's first responder. A disabled control ignores
// the mouse and keys and sends nothing.
//
// The value: each control keeps one objectValue (a property-list value) and answers it as text or
// number; "stringValue", "doubleValue", "integerValue", "objectValue", "enabled", "continuous",
// "font", "alignment" are keys of every control (valueForKey / setValueForKey). A change of the value
// is announced under "objectValue" (labels also announce "stringValue", buttons "state").
//
// Main thread only (checked in debug builds).
class Control : public View {
public:
    explicit Control(const Rect& frame = {});

    std::string className() const override { return "Control"; }

    std::shared_ptr<ActionTarget> target() const { return m_target.lock(); }
    void setTarget(std::weak_ptr<ActionTarget> target) { m_target = std::move(target); }
    const std::string& action() const { return m_action; }
    void setAction(std::string action) { m_action = std::move(action); }
    // Sends the action; false when nobody handled it (or there is no action).
    bool sendAction();

    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);
    // Whether the action is also sent while the user drags (sliders).
    bool isContinuous() const { return m_isContinuous; }
    void setContinuous(bool continuous) { m_isContinuous = continuous; }
    // Drawn highlighted, while the mouse is down in it.
    bool isHighlighted() const { return m_isHighlighted; }
    void setHighlighted(bool highlighted);

    const Value& objectValue() const { return m_objectValue; }
    virtual void setObjectValue(const Value& value);
    std::string stringValue() const;
    void setStringValue(const std::string& value) { setObjectValue(Value(value)); }
    double doubleValue() const;
    virtual void setDoubleValue(double value) { setObjectValue(Value(value)); }
    float floatValue() const { return static_cast<float>(doubleValue()); }
    long long integerValue() const;
    void setIntegerValue(long long value) { setObjectValue(Value(static_cast<int64_t>(value))); }

    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment);

    AnyValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const AnyValue& property) override;

private:
    std::weak_ptr<ActionTarget> m_target;
    std::string m_action;
    bool m_isEnabled = true;
    bool m_isContinuous = false;
    bool m_isHighlighted = false;
    Value m_objectValue;
    Font m_font = Font::systemFont(Font::systemFontSize());
    TextAlignment m_alignment = TextAlignment::left;
};

} // namespace platform
