/*
 * Plays a device from values and statuses set in code, with one mutex over all its state. A device
 * call first goes through recordCall(), which counts it and looks up a scripted status, and then
 * checks the connection or session it depends on. The expected order is connect, startSession,
 * copyValue, stopSession, disconnect.
 */
#include "platform/mobiledevice/ScriptedMobileDevice.h"

namespace platform {

ScriptedMobileDevice::ScriptedMobileDevice(std::optional<std::string> identifier)
    : m_identifier(std::move(identifier))
{
}

void ScriptedMobileDevice::setIdentifier(std::optional<std::string> identifier)
{
    std::lock_guard lock(m_mutex);
    m_identifier = std::move(identifier);
}

void ScriptedMobileDevice::setValue(const std::optional<std::string>& domain, const std::string& key, Value value)
{
    std::lock_guard lock(m_mutex);
    // No domain and an empty domain share the same slot; copyValue() builds its key in the same
    // way.
    auto slot = std::make_pair(domain.value_or(""), key);
    if (value.isNone())
        m_values.erase(slot);
    else
        m_values[slot] = std::move(value);
}

// Takes no lock itself, because setValue() locks the mutex for each value and the mutex is not
// recursive. A reader on another thread can therefore see some of the new values beside older
// ones.
void ScriptedMobileDevice::setReading(const std::string& name, const std::string& productType, int64_t level, bool isCharging,
    bool isExternalConnected)
{
    const std::string battery = "com.apple.mobile.battery";
    setValue(std::nullopt, "DeviceName", name);
    setValue(std::nullopt, "ProductType", productType);
    setValue(battery, "BatteryCurrentCapacity", level);
    setValue(battery, "BatteryIsCharging", isCharging);
    setValue(battery, "ExternalConnected", isExternalConnected);
}

void ScriptedMobileDevice::setStatus(Call call, AMStatus status)
{
    std::lock_guard lock(m_mutex);
    m_statuses[call] = status;
}

void ScriptedMobileDevice::setReachable(bool isReachable)
{
    // Only later connect() calls look at this flag; a connection or session that is already open
    // stays as it is.
    std::lock_guard lock(m_mutex);
    m_isReachable = isReachable;
}

void ScriptedMobileDevice::setToken(std::optional<Value::Dictionary> token)
{
    std::lock_guard lock(m_mutex);
    m_token = std::move(token);
}

size_t ScriptedMobileDevice::callCount(Call call) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_callCounts.find(call);
    return found == m_callCounts.end() ? 0 : found->second;
}

bool ScriptedMobileDevice::isConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_isConnected;
}

bool ScriptedMobileDevice::hasSession() const
{
    std::lock_guard lock(m_mutex);
    return m_hasSession;
}

std::optional<std::string> ScriptedMobileDevice::copyDeviceIdentifier()
{
    std::lock_guard lock(m_mutex);
    return m_identifier;
}

// The caller must hold m_mutex. The call is counted even when its scripted status makes it fail,
// and a call with no scripted status succeeds.
AMStatus ScriptedMobileDevice::recordCall(Call call)
{
    ++m_callCounts[call];
    auto found = m_statuses.find(call);
    return found == m_statuses.end() ? kAMStatusSuccess : found->second;
}

AMStatus ScriptedMobileDevice::connect()
{
    std::lock_guard lock(m_mutex);
    // Success is zero, so any other scripted status ends the call here, before the state changes.
    if (AMStatus status = recordCall(Call::connect))
        return status;
    if (!m_isReachable)
        return kAMStatusNotConnected;
    m_isConnected = true;
    return kAMStatusSuccess;
}

AMStatus ScriptedMobileDevice::startSession()
{
    std::lock_guard lock(m_mutex);
    if (AMStatus status = recordCall(Call::startSession))
        return status;
    if (!m_isConnected)
        return kAMStatusNotConnected;
    m_hasSession = true;
    return kAMStatusSuccess;
}

Value ScriptedMobileDevice::copyValue(const std::optional<std::string>& domain, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    // Only the count matters here: copyValue() returns a value and has no way to report a status.
    recordCall(Call::copyValue);
    if (!m_hasSession)
        return Value();
    auto found = m_values.find(std::make_pair(domain.value_or(""), key));
    return found == m_values.end() ? Value() : found->second;
}

AMStatus ScriptedMobileDevice::stopSession()
{
    std::lock_guard lock(m_mutex);
    if (AMStatus status = recordCall(Call::stopSession))
        return status;
    if (!m_hasSession)
        return kAMStatusNoSession;
    m_hasSession = false;
    return kAMStatusSuccess;
}

AMStatus ScriptedMobileDevice::disconnect()
{
    std::lock_guard lock(m_mutex);
    if (AMStatus status = recordCall(Call::disconnect))
        return status;
    if (!m_isConnected)
        return kAMStatusNotConnected;
    m_isConnected = false;
    // Disconnecting ends an open session too. After connect, startSession, disconnect and connect
    // again, copyValue() answers none until startSession() is called once more.
    m_hasSession = false;
    return kAMStatusSuccess;
}

AMStatus ScriptedMobileDevice::createWakeupToken(std::optional<Value::Dictionary>& token)
{
    std::lock_guard lock(m_mutex);
    if (AMStatus status = recordCall(Call::createWakeupToken))
        return status;
    // Succeeds even when no token is set, so the caller must check the token as well as the
    // status. A scripted failure leaves the caller's token untouched.
    token = m_token;
    return kAMStatusSuccess;
}

}
