/*
 * Layout and colour values fixed at compile time; 8-bit colour channels are divided by 255.0
 * because Color is given fractions.
 */
#pragma once

#include "platform/graphics/Color.h"

namespace ampora {

// The widget's constants.
struct WidgetStyle {
    static constexpr double gridSpacing = 16.0;
    static constexpr platform::Color darkBackgroundColor { 28 / 255.0, 28 / 255.0, 30 / 255.0, 1 };
    static constexpr platform::Color warmRedColor { 216 / 255.0, 96 / 255.0, 77 / 255.0, 1 };
    static constexpr platform::Color greenColor { 0.4, 0.8, 0.4, 1 };
};

}
