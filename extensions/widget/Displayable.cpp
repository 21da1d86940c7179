/*
 * Supplies aborting bodies for the properties a subclass has to override, and one percentage text
 * built on the subclass's batteryFraction.
 */
#include "extensions/widget/Displayable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ampora {

namespace {

[[noreturn]] void abstractPropertyRead()
{
    std::fputs("Fatal error\n", stderr);
    std::abort();
}

} // namespace

std::string Displayable::id() const
{
    abstractPropertyRead();
}

std::string Displayable::name() const
{
    abstractPropertyRead();
}

double Displayable::batteryFraction() const
{
    abstractPropertyRead();
}

std::shared_ptr<const platform::Image> Displayable::image() const
{
    abstractPropertyRead();
}

bool Displayable::isCharging() const
{
    abstractPropertyRead();
}

std::string Displayable::percentageText() const
{
    // Rounds before the cast, which would otherwise truncate: 0.57 * 100 is slightly below 57 and
    // would read "56 %".
    return std::to_string(static_cast<long long>(std::round(batteryFraction() * 100))) + " %";
}

}
