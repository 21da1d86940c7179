// The module that holds the graphics stack (see GraphicsStack.h): it links cairo, pango and
// libpng, and compiles in only the value types' inline members of the platform layer.
#include "platform/graphics/GraphicsStackCairo.h"

extern "C" __attribute__((visibility("default"))) platform::GraphicsStack* platformGraphicsStack()
{
    static platform::GraphicsStackCairo* const stack = new platform::GraphicsStackCairo; // kept for the process's life
    return stack;
}
