/*
 * Answers size, name and default-set queries for widget families from one constant table. Lookups
 * scan its rows in either direction, from family to row or from name to family.
 */
#include "platform/widgetkit/WidgetFamilies.h"

namespace platform {

namespace {

struct FamilyRow {
    WidgetFamily family;
    std::string_view name;
    Size size;
};

constexpr FamilyRow rows[] = {
    { WidgetFamily::systemSmall, "small", { 170, 170 } },
    { WidgetFamily::systemMedium, "medium", { 364, 170 } },
    { WidgetFamily::systemLarge, "large", { 364, 382 } },
};

const FamilyRow& row(WidgetFamily family)
{
    for (const auto& row : rows) {
        if (row.family == family)
            return row;
    }
    // A family without a row is treated as small, so size() and name() always have an answer.
    return rows[0];
}

} // namespace

const std::vector<WidgetFamily>& WidgetFamilies::defaultFamilies()
{
    static const std::vector<WidgetFamily> families { WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge };
    return families;
}

Size WidgetFamilies::size(WidgetFamily family)
{
    return row(family).size;
}

std::string_view WidgetFamilies::name(WidgetFamily family)
{
    return row(family).name;
}

std::optional<WidgetFamily> WidgetFamilies::fromName(std::string_view name)
{
    // The match is exact: "small" is found, while "Small" and an empty name give nullopt.
    for (const auto& row : rows) {
        if (row.name == name)
            return row.family;
    }
    return std::nullopt;
}

} // namespace platform
