/*
 * Splits a duration greedily from hours down to seconds: an allowed unit takes as many whole
 * lengths as fit and passes the rest on to the next smaller one.
 */
#include "platform/foundation/DateComponentsFormatter.h"

#include <cmath>
#include <cstdint>

namespace platform {

std::optional<std::string> DateComponentsFormatter::stringFromTimeInterval(double seconds) const
{
    struct Component {
        Unit unit;
        double length;
        const char* abbreviation;
    };
    static constexpr Component components[] = { { hour, 3600, "h" }, { minute, 60, "m" }, { second, 1, "s" } };
    // Below 9.0e15, which is under 2^53, whole seconds are exact in a double and the count fits an
    // int64_t.
    if (!std::isfinite(seconds) || !(m_allowedUnits & (hour | minute | second)) || std::abs(seconds) >= 9.0e15)
        return std::nullopt;

    std::string text = seconds <= -1 ? "-" : "";
    double remaining = std::abs(seconds);
    const Component* smallest = nullptr;
    bool any = false;
    for (const auto& component : components) {
        if (!(m_allowedUnits & component.unit))
            continue;
        smallest = &component;
        auto count = std::int64_t(std::floor(remaining / component.length));
        remaining -= double(count) * component.length;
        if (count == 0)
            continue;
        text += (any ? " " : "") + std::to_string(count) + component.abbreviation;
        any = true;
    }
    // The unit check above guarantees that smallest is set here. The sign in text is dropped, so
    // -30 with minutes allowed gives "0m".
    if (!any)
        return std::string("0") + smallest->abbreviation;
    return text;
}

} // namespace platform
