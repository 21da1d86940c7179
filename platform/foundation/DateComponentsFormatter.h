#pragma once

#include <optional>
#include <string>

namespace platform {

// Formats a time interval as the components a person reads, largest unit first, in the
// abbreviated units style: 7500 seconds with hours and minutes allowed is "2h 5m", 3600 is "1h",
// 0 is "0m" (zero components are left out, except the smallest when all are zero). What is below
// the smallest allowed unit is dropped; a negative interval starts with a minus sign.
//
//     DateComponentsFormatter formatter;
//     formatter.setAllowedUnits(DateComponentsFormatter::hour | DateComponentsFormatter::minute);
//     formatter.stringFromTimeInterval(7500);    // "2h 5m"
//
// A value type; any thread.
class DateComponentsFormatter {
public:
    enum Unit : unsigned { hour = 1, minute = 2, second = 4 };
    enum class UnitsStyle { abbreviated };

    void setAllowedUnits(unsigned units) { m_allowedUnits = units; }
    void setUnitsStyle(UnitsStyle style) { m_unitsStyle = style; }

    // None for an interval that is not a finite number, or when no unit is allowed.
    std::optional<std::string> stringFromTimeInterval(double seconds) const;

private:
    unsigned m_allowedUnits = hour | minute | second;
    UnitsStyle m_unitsStyle = UnitsStyle::abbreviated;
};

} // namespace platform
