#pragma once

#include "platform/appkit/Control.h"

namespace platform {

// A horizontal slider between minValue and maxValue, with optional tick marks below the track.
//
//     slider->setMinValue(5); slider->setMaxValue(50); slider->setNumberOfTickMarks(10);
//     Rect tick = slider->rectOfTickMark(4);   // in the slider's coordinates
//
// The mouse sets the value where it presses and drags the knob; a continuous slider (the default)
// sends its action on the mouse down, on every drag and on the mouse up, so that the action can read
// the application's current event to tell them apart; a slider that is not continuous sends it once,
// on the mouse up. The left and right arrow keys move by a twentieth of the range (by one tick with
// allowsTickMarkValuesOnly) and send the action. Values are clamped to the range, and snapped to the
// nearest tick with allowsTickMarkValuesOnly. Keys: "minValue", "maxValue", "doubleValue",
// "numberOfTickMarks", "allowsTickMarkValuesOnly".
//
// Main thread only (checked in debug builds).
class Slider : public Control {
public:
    explicit Slider(const Rect& frame = {});

    std::string className() const override { return "Slider"; }

    double minValue() const { return m_minValue; }
    void setMinValue(double value);
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value);
    void setDoubleValue(double value) override;
    void setObjectValue(const Value& value) override;

    int numberOfTickMarks() const { return m_numberOfTickMarks; }
    void setNumberOfTickMarks(int count);
    bool allowsTickMarkValuesOnly() const { return m_allowsTickMarkValuesOnly; }
    void setAllowsTickMarkValuesOnly(bool only);
    // The value tick mark `index` stands for, and the mark's small rectangle (in the slider's
    // coordinates, under the track). An index outside 0 ..< numberOfTickMarks throws
    // std::out_of_range, as the original platform raises a range exception.
    double tickMarkValueAtIndex(int index) const;
    Rect rectOfTickMark(int index) const;
    // Where the knob's centre is for a value, and the value for an x in the slider's coordinates.
    double knobCenterX(double value) const;
    double valueForX(double x) const;

    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context) override;
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    void keyDown(const Event& event) override;
    bool acceptsFirstResponder() const override { return isEnabled(); }
    bool becomesFirstResponderOnClick() const override { return false; }

    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::slider; }
    std::optional<std::string> accessibilityValue() const override;

    AnyValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const AnyValue& property) override;

    static constexpr double knobDiameter = 18;
    static constexpr double trackHeight = 4;
    static constexpr double tickLength = 5;

private:
    double clamped(double value) const;
    double trackY() const;
    void trackMouse(const Event& event, bool isFinal);

    double m_minValue = 0;
    double m_maxValue = 1;
    int m_numberOfTickMarks = 0;
    bool m_allowsTickMarkValuesOnly = false;
};

} // namespace platform
