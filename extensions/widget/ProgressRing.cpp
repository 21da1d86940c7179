/*
 * Draws the battery ring as a stack of layers whose sizes all derive from the space offered. The
 * colour scheme is read first, then the size, and the innermost closure builds the layers from
 * both. Later layers cover earlier ones, so the order is track, arc, icon, mask, bolt.
 */
#include "extensions/widget/ProgressRing.h"

#include "framework/images/BatteryComponent.h"
#include "platform/declarative/Views.h"

#include <algorithm>

namespace ampora {

using namespace platform::declarative;

namespace {

// A charging-mark part: in a frame 2 × L high, of ratio 0.75, moved onto the top of the ring.
View chargingMarkPart(BatteryComponent component, double lineWidth, double height)
{
    // The stack centres the part, so the offset lifts it from the middle to the stroke's centre
    // line: for height 60 and line width 7.5 it is 3.75 - 30 = -26.25, which puts the centre at
    // 3.75.
    return ImageView(ampora::image(component)).resizable().frame(std::nullopt, 2 * lineWidth).aspectRatio(0.75).offset(0, lineWidth / 2 - height / 2);
}

} // namespace

View ProgressRing::body() const
{
    // Captures a copy of the ring, because callers make it as a temporary that is gone once body
    // has returned.
    return EnvironmentReader([ring = *this](const Environment& environment) {
        const bool isDark = environment.colorScheme == platform::ColorScheme::dark;
        return GeometryReader([ring, isDark](platform::Size size) {
            const double shorter = std::min(size.width, size.height);
            const double lineWidth = lineWidthRatio * shorter;
            const double iconLimit = iconRatio * shorter;
            // Half a line width of inset or padding keeps each stroke within the frame, as a
            // stroke extends equally to both sides of its path.
            std::vector<View> layers {
                Circle().inset(lineWidth / 2).stroke(ViewColor(isDark ? platform::Color::white(0.3) : platform::Color::black(0.3)),
                    { .lineWidth = lineWidth, .lineCap = StrokeCap::butt, .lineJoin = StrokeJoin::miter, .miterLimit = 10 }),
                Circle().trim(0, ring.progress)
                    .stroke(AngularGradient { { ViewColor(ring.color) }, -90, ring.progress * 360 - 90 },
                        { .lineWidth = lineWidth, .lineCap = StrokeCap::round, .lineJoin = StrokeJoin::miter, .miterLimit = 10 })
                    .rotationEffect(-90)
                    .aspectRatio()
                    .padding(lineWidth / 2),
            };
            if (ring.image)
                layers.push_back(ImageView(ring.image).resizable().aspectRatio().frame(FlexibleFrame { .maxWidth = iconLimit, .maxHeight = iconLimit }));
            if (ring.isCharging) {
                layers.push_back(chargingMarkPart(BatteryComponent::boltMask, lineWidth, size.height)
                                     .foregroundColor(ViewColor(isDark ? platform::Color::black(0.3) : platform::Color::white(0.3))));
                layers.push_back(chargingMarkPart(BatteryComponent::bolt, lineWidth, size.height));
            }
            return ZStack(std::move(layers));
        });
    });
}

}
