#pragma once

#include "platform/appkit/Control.h"

#include <memory>

namespace platform {

class Image;

// A push button, a checkbox or a link.
//
//     auto checkbox = Button::checkbox("Show in Touch Bar", pane, "toggleShowsInTouchBar:");
//     checkbox->state() == Button::State::on;
//
// A click (mouse down and up inside) of an enabled button sends its action; a checkbox first turns
// its state over (off → on, on or mixed → off), so the action sees the new state. Space or Return
// does the same while the button is the first responder. The state is the control's objectValue
// (an integer: off 0, on 1, mixed -1) and is also settable by key ("state", "title").
//
// Main thread only (checked in debug builds).
class Button : public Control {
public:
    enum class Style { push, checkbox, link };
    enum class State { off = 0, on = 1, mixed = -1 };

    explicit Button(const Rect& frame = {}, Style style = Style::push);

    static std::shared_ptr<Button> push(std::string title, std::weak_ptr<ActionTarget> target = {}, std::string action = {});
    static std::shared_ptr<Button> checkbox(std::string title, std::weak_ptr<ActionTarget> target = {}, std::string action = {});
    static std::shared_ptr<Button> link(std::string title, std::weak_ptr<ActionTarget> target = {}, std::string action = {});

    std::string className() const override { return "Button"; }

    Style style() const { return m_style; }
    void setStyle(Style style);
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    State state() const;
    void setState(State state);
    // The default button of a dialog: drawn in the accent colour, pressed by Return in its window.
    bool isDefaultButton() const { return m_isDefaultButton; }
    void setDefaultButton(bool isDefault);

    // Presses the button as a click would.
    void performClick();

    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context) override;
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    void keyDown(const Event& event) override;
    bool acceptsFirstResponder() const override { return isEnabled(); }
    bool becomesFirstResponderOnClick() const override { return false; }

    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;
    std::optional<std::string> accessibilityValue() const override;

    AnyValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const AnyValue& property) override;

private:
    Style m_style;
    std::string m_title;
    std::shared_ptr<Image> m_image;
    bool m_isDefaultButton = false;
};

} // namespace platform
