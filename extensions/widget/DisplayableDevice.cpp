/*
 * Takes the strings and the picture by value and moves them into const members, which saves a
 * second copy.
 */
#include "extensions/widget/DisplayableDevice.h"

namespace ampora {

DisplayableDevice::DisplayableDevice(std::string id, std::string name, double batteryFraction, bool isCharging, std::shared_ptr<const platform::Image> image)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_batteryFraction(batteryFraction)
    , m_isCharging(isCharging)
    , m_image(std::move(image))
{
}

}
