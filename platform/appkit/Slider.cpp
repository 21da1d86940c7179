/*
 * Implements a slider whose position, value and tick marks are all computed from the range, the
 * tick count and the bounds. The value itself is stored by Control; mouse, arrow keys and range
 * changes all hand a new value to setDoubleValue, which passes it through clamped before storing
 * it. Drawing and mouse tracking use a pair of opposite mappings between value and x, so the knob
 * lands under the pointer. Setters that change the range or the ticks must store their field first
 * and then set the current value again, because clamped reads those fields.
 */
#include "platform/appkit/Slider.h"

#include "platform/appkit/ControlDrawing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/SystemColors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {

Slider::Slider(const Rect& frame)
    : Control(frame)
{
    setContinuous(true);
    Control::setObjectValue(Value(0.0));
}

// Turns a requested value into one the slider may hold: non-finite input becomes the minimum, the
// result is limited to the range, then moved to the closest tick if only ticks are allowed.
double Slider::clamped(double value) const
{
    if (!std::isfinite(value))
        value = m_minValue;
    // The ends are sorted because std::clamp is undefined when the low bound exceeds the high one,
    // which happens while a range is being set up. From the defaults 0 and 1, setMinValue(5)
    // leaves 5 and 1, so a value of 0 becomes 1; setMaxValue(50) then raises it to 5.
    value = std::clamp(value, std::min(m_minValue, m_maxValue), std::max(m_minValue, m_maxValue));
    if (m_allowsTickMarkValuesOnly && m_numberOfTickMarks > 0) {
        double best = tickMarkValueAtIndex(0);
        for (int index = 1; index < m_numberOfTickMarks; ++index) {
            double tick = tickMarkValueAtIndex(index);
            // The strict comparison keeps the earlier tick on a tie. With ticks every 5 from 5 to
            // 50, 21 gives 20, and 22.5 also gives 20 rather than 25.
            if (std::abs(tick - value) < std::abs(best - value))
                best = tick;
        }
        value = best;
    }
    return value;
}

void Slider::setMinValue(double value)
{
    if (value == m_minValue || !std::isfinite(value))
        return;
    changed("minValue", [&] { m_minValue = value; });
    // Brings the stored value into the new range, and onto the new tick positions if snapping is
    // on.
    setDoubleValue(doubleValue());
}

void Slider::setMaxValue(double value)
{
    if (value == m_maxValue || !std::isfinite(value))
        return;
    changed("maxValue", [&] { m_maxValue = value; });
    setDoubleValue(doubleValue());
}

void Slider::setDoubleValue(double value)
{
    Control::setObjectValue(Value(clamped(value)));
}

// Routes object values through the same clamping; a value that yields no number leaves the slider
// unchanged.
void Slider::setObjectValue(const Value& value)
{
    if (auto number = value.realValue())
        setDoubleValue(*number);
}

void Slider::setNumberOfTickMarks(int count)
{
    count = std::max(0, count);
    if (count == m_numberOfTickMarks)
        return;
    changed("numberOfTickMarks", [&] { m_numberOfTickMarks = count; });
    // The height depends on whether there are ticks at all: 22 without them, 28 with them.
    invalidateIntrinsicContentSize();
    setDoubleValue(doubleValue());
}

void Slider::setAllowsTickMarkValuesOnly(bool only)
{
    if (only == m_allowsTickMarkValuesOnly)
        return;
    changed("allowsTickMarkValuesOnly", [&] { m_allowsTickMarkValuesOnly = only; });
    setDoubleValue(doubleValue());
}

double Slider::tickMarkValueAtIndex(int index) const
{
    if (index < 0 || index >= m_numberOfTickMarks)
        throw std::out_of_range("tick mark " + std::to_string(index) + " of " + std::to_string(m_numberOfTickMarks));
    // A lone tick sits in the middle of the range; the general formula would divide by zero. With
    // 10 ticks from 5 to 50, index 4 gives 5 + 4 * 45 / 9 = 25.
    if (m_numberOfTickMarks == 1)
        return (m_minValue + m_maxValue) / 2;
    return m_minValue + index * (m_maxValue - m_minValue) / (m_numberOfTickMarks - 1);
}

// With ticks the track moves to the upper part of the bounds to leave room below the knob. At the
// intrinsic height of 28 it lies at 28 - 9 - 1 = 18, and the ticks span y 3 to 8.
double Slider::trackY() const
{
    const Rect rect = bounds();
    if (m_numberOfTickMarks > 0)
        return std::round(rect.maxY() - knobDiameter / 2 - 1);
    return std::round(rect.center().y);
}

Rect Slider::rectOfTickMark(int index) const
{
    double x = knobCenterX(tickMarkValueAtIndex(index));
    double top = trackY() - knobDiameter / 2 - 1;
    // The rectangle is 3 wide around the rounded centre; draw inks just its middle column, 1 wide.
    return { std::round(x) - 1, top - tickLength, 3, tickLength };
}

double Slider::knobCenterX(double value) const
{
    // The travel is inset by the knob's radius so the whole knob fits in the bounds. At width 200
    // it runs from 9 to 191; bounds narrower than the knob collapse it to one point.
    const double left = knobDiameter / 2;
    const double right = std::max(left, bounds().size.width - knobDiameter / 2);
    const double range = m_maxValue - m_minValue;
    // An empty range puts the knob at the left end instead of dividing by zero.
    const double fraction = range == 0 ? 0 : std::clamp((value - m_minValue) / range, 0.0, 1.0);
    return left + fraction * (right - left);
}

double Slider::valueForX(double x) const
{
    const double left = knobDiameter / 2;
    const double right = std::max(left, bounds().size.width - knobDiameter / 2);
    // The inverse of knobCenterX. An x beyond either end is limited to that end, so a drag may
    // leave the slider.
    const double fraction = right == left ? 0 : std::clamp((x - left) / (right - left), 0.0, 1.0);
    return m_minValue + fraction * (m_maxValue - m_minValue);
}

Size Slider::intrinsicContentSize() const
{
    return { noIntrinsicMetric, m_numberOfTickMarks > 0 ? knobDiameter + 2 + tickLength + 3 : knobDiameter + 4 };
}

void Slider::draw(GraphicsContext& context)
{
    const bool enabled = isEnabled();
    const double y = trackY();
    const double left = knobDiameter / 2;
    const double right = std::max(left, bounds().size.width - knobDiameter / 2);
    const double knobX = knobCenterX(doubleValue());

    context.setFillColor(ControlDrawing::dimmed(Color::black(0.15), enabled));
    context.fill(Path::roundedRect({ left - 2, y - trackHeight / 2, right - left + 4, trackHeight }, 2, 2));
    context.setFillColor(ControlDrawing::dimmed(SystemColors::controlAccent(), enabled));
    // The accent fill is painted over the full track and stops at the knob's centre, where the
    // knob drawn later covers its end.
    context.fill(Path::roundedRect({ left - 2, y - trackHeight / 2, knobX - left + 2, trackHeight }, 2, 2));

    context.setFillColor(ControlDrawing::dimmed(SystemColors::secondaryLabel(), enabled));
    for (int index = 0; index < m_numberOfTickMarks; ++index) {
        Rect tick = rectOfTickMark(index);
        context.fillRect({ tick.minX() + 1, tick.minY(), 1, tick.size.height }, CompositingOperation::sourceOver);
    }

    Rect knob = Rect::centered({ knobX, y }, { knobDiameter, knobDiameter });
    context.setFillColor(ControlDrawing::dimmed(Color::black(0.25), enabled));
    context.fill(Path::oval(knob));
    context.setFillColor(ControlDrawing::dimmed(isHighlighted() ? Color::grey(0.9) : SystemColors::control(), enabled));
    context.fill(Path::oval(knob.insetBy(1, 1)));
    if (isFirstResponder())
        ControlDrawing::focusRing(context, knob, knobDiameter / 2);
}

void Slider::trackMouse(const Event& event, bool isFinal)
{
    Point point = convertPointFromView(event.locationInWindow, nullptr);
    // The value is stored before the action goes out, so the target reads the new one.
    setDoubleValue(valueForX(point.x));
    setHighlighted(!isFinal);
    if (isContinuous() || isFinal)
        sendAction();
}

void Slider::mouseDown(const Event& event)
{
    if (isEnabled())
        trackMouse(event, false);
}

void Slider::mouseDragged(const Event& event)
{
    if (isEnabled())
        trackMouse(event, false);
}

void Slider::mouseUp(const Event& event)
{
    if (isEnabled())
        trackMouse(event, true);
}

void Slider::keyDown(const Event& event)
{
    if (!isEnabled() || (event.specialKey != SpecialKey::leftArrow && event.specialKey != SpecialKey::rightArrow)) {
        Control::keyDown(event);
        return;
    }
    const double direction = event.specialKey == SpecialKey::rightArrow ? 1 : -1;
    // In tick mode the step must equal the tick spacing, or snapping could pull the value back to
    // where it started: from 20 in a 5 to 50 range with 10 ticks, a twentieth is 2.25, and 22.25
    // snaps back to 20.
    const double step = m_allowsTickMarkValuesOnly && m_numberOfTickMarks > 1 ? (m_maxValue - m_minValue) / (m_numberOfTickMarks - 1) : (m_maxValue - m_minValue) / 20;
    setDoubleValue(doubleValue() + direction * step);
    sendAction();
}

std::optional<std::string> Slider::accessibilityValue() const
{
    return stringValue();
}

AnyValue Slider::valueForKey(const std::string& key) const
{
    if (key == "minValue")
        return Value(m_minValue);
    if (key == "maxValue")
        return Value(m_maxValue);
    if (key == "numberOfTickMarks")
        return Value(static_cast<int64_t>(m_numberOfTickMarks));
    if (key == "allowsTickMarkValuesOnly")
        return Value(m_allowsTickMarkValuesOnly);
    return Control::valueForKey(key);
}

bool Slider::setValueForKey(const std::string& key, const AnyValue& property)
{
    const Value value = property.asValue();
    if (key == "minValue" || key == "maxValue") {
        auto number = value.realValue();
        // The setters ignore non-finite numbers silently, so they are refused here to let the
        // caller see false.
        if (!number || !std::isfinite(*number))
            return false;
        key == "minValue" ? setMinValue(*number) : setMaxValue(*number);
        return true;
    }
    if (key == "numberOfTickMarks") {
        auto count = value.integerValue();
        // The limit is checked on the wide integer, before the cast to int could change it.
        if (!count || *count < 0 || *count > 1000)
            return false;
        setNumberOfTickMarks(static_cast<int>(*count));
        return true;
    }
    if (key == "allowsTickMarkValuesOnly") {
        return applyValue(value.boolValue(), [&](bool flag) { setAllowsTickMarkValuesOnly(flag); });
    }
    return Control::setValueForKey(key, value);
}

} // namespace platform
