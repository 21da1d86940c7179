/*
 * Builds a blank slot from fixed values and a random identifier.
 */
#include "extensions/widget/EmptyDevice.h"

#include "platform/foundation/UUIDString.h"

namespace ampora {

EmptyDevice::EmptyDevice()
    : DisplayableDevice(platform::randomUUIDString(), "EmptyDevice", 0.0, false, nullptr)
{
}

}
