/*
 * Answers for two buds by asking both component wrappers, which must not be null because they are
 * used unchecked. With buds at 80 and 78 the row shows 78; a bud whose battery record has gone
 * counts as 0 and takes the row to 0.
 */
#include "framework/sources/ble/SFBLEDeviceMultiComponentWrapper.h"

#include <algorithm>

namespace ampora {

SFBLEDeviceMultiComponentWrapper::SFBLEDeviceMultiComponentWrapper(std::shared_ptr<platform::BLEDevice> bleDevice,
    std::shared_ptr<platform::ClassicPeer> peer, std::shared_ptr<const SFBLEDeviceComponentWrapper> left,
    std::shared_ptr<const SFBLEDeviceComponentWrapper> right)
    : SFBLEDeviceWrapper(std::move(bleDevice), std::move(peer))
    , m_left(std::move(left))
    , m_right(std::move(right))
{
}

bool SFBLEDeviceMultiComponentWrapper::isCharging() const
{
    return m_left->isCharging() || m_right->isCharging();
}

std::uint16_t SFBLEDeviceMultiComponentWrapper::batteryPercentLevel() const
{
    return std::min(m_left->batteryPercentLevel(), m_right->batteryPercentLevel());
}

}
