/*
 * Resolves a view colour in the environment's colour scheme, then applies the colour multiplier if
 * one is set.
 */
#include "platform/declarative/Environment.h"

namespace platform::declarative {

Color Environment::resolve(const ViewColor& color) const
{
    Color resolved = color.resolved(colorScheme);
    if (!colorMultiply)
        return resolved;
    // Alpha is multiplied too: 0.8 under a multiplier of 0.5 becomes 0.4.
    return { resolved.red * colorMultiply->red, resolved.green * colorMultiply->green, resolved.blue * colorMultiply->blue, resolved.alpha * colorMultiply->alpha };
}

} // namespace platform::declarative
