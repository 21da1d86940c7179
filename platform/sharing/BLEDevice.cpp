/*
 * Guards the advertisement fields and the paired flag with one mutex and returns both by value, so
 * no reference to guarded state gets out.
 */
#include "platform/sharing/BLEDevice.h"

namespace platform {

BLEDevice::BLEDevice(std::optional<std::string> identifier, Value advertisementFields, bool paired)
    : m_identifier(std::move(identifier))
    , m_advertisementFields(std::move(advertisementFields))
    , m_paired(paired)
{
}

Value BLEDevice::advertisementFields() const
{
    std::lock_guard lock(m_mutex);
    return m_advertisementFields;
}

bool BLEDevice::paired() const
{
    std::lock_guard lock(m_mutex);
    return m_paired;
}

void BLEDevice::setAdvertisementFields(Value fields)
{
    std::lock_guard lock(m_mutex);
    m_advertisementFields = std::move(fields);
}

void BLEDevice::setPaired(bool paired)
{
    std::lock_guard lock(m_mutex);
    m_paired = paired;
}

std::string BLEDevice::description() const
{
    std::lock_guard lock(m_mutex);
    // Reads the members directly under one lock, so both belong to the same moment; calling
    // paired() here would lock the non-recursive mutex twice.
    return "<BLEDevice identifier=" + m_identifier.value_or("(none)") + ", paired=" + (m_paired ? "1" : "0")
        + ", fields=" + m_advertisementFields.description() + ">";
}

}
