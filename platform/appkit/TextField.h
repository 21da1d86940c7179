#pragma once

#include "platform/appkit/Control.h"
#include "platform/graphics/Color.h"

#include <memory>
#include <optional>

namespace platform {

// A text label: its stringValue drawn in a font, colour and alignment, on one line or wrapped over
// several. Labels are not editable (this object model has no text editing).
//
//     auto label = TextField::labelWithString("20%");
//     label->setFont(Font::systemFont(Font::smallSystemFontSize()));
//     label->setFrameSize(label->fittingSize());
//
// The intrinsic size is the text's measured size plus the label's small insets; with several lines
// it wraps at preferredMaxLayoutWidth (or the frame's width when that is 0). Keys: "stringValue",
// "textColor" (a dictionary red, green, blue, alpha), "maximumNumberOfLines",
// "preferredMaxLayoutWidth", "drawsBackground".
//
// Main thread only (checked in debug builds).
class TextField : public Control {
public:
    explicit TextField(const Rect& frame = {});
    static std::shared_ptr<TextField> labelWithString(std::string text);
    static std::shared_ptr<TextField> wrappingLabelWithString(std::string text);

    std::string className() const override { return "TextField"; }

    // None: the system's label colour.
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(std::optional<Color> color);
    // 1 by default; 0 for as many as the text needs.
    int maximumNumberOfLines() const { return m_maximumNumberOfLines; }
    void setMaximumNumberOfLines(int lines);
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double width);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);

    void setObjectValue(const Value& value) override;
    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context) override;

    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::staticText; }
    // A label's name is its text.
    std::string accessibilityLabel() const override;

    AnyValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const AnyValue& property) override;

    // The horizontal and vertical inset of the text in the label's bounds.
    static constexpr double horizontalInset = 2;
    static constexpr double verticalInset = 1;

private:
    TextOptions textOptions(double width) const;

    std::optional<Color> m_textColor;
    int m_maximumNumberOfLines = 1;
    double m_preferredMaxLayoutWidth = 0;
    bool m_drawsBackground = false;
    std::optional<Color> m_backgroundColor;
};

} // namespace platform
