/*
 * Reads lockdown values from one device through the functions of the loaded phone stack. The calls
 * build on each other: connect() sets m_device, startSession() needs it and sets m_lockdown, and
 * copyValue() needs that; stopSession() and disconnect() undo the steps in reverse. A call made
 * too early returns an error status or an empty Value. These calls hold m_mutex throughout, and
 * the helpers ending in Locked rely on their caller holding it.
 */
#include "platform/mobiledevice/AttachedMobileDeviceUsbmuxd.h"

#include "platform/foundation/PropertyList.h"
#include "platform/mobiledevice/MobileDeviceLog.h"
#include "platform/mobiledevice/MobileDeviceStackUsbmuxd.h"

#include <cstdlib>

namespace platform {

namespace {

// The lockdown client label that the device records for our sessions.
constexpr const char* lockdownLabel = "mobiledevice";

// The library's error codes are negative, so the sign is turned before adding the base: -3 becomes
// 0xE8000103.
AMStatus statusFromDeviceError(idevice_error_t error)
{
    return 0xE8000100 + static_cast<AMStatus>(-error);
}

// A base of its own keeps lockdown errors apart from device errors: -3 becomes 0xE8000203 here.
AMStatus statusFromLockdownError(lockdownd_error_t error)
{
    return 0xE8000200 + static_cast<AMStatus>(-error);
}

// The host identifier of this computer's pair record with the device, or none without a record.
std::optional<std::string> pairedHostIdentifier(const MobileDeviceStackUsbmuxd& stack, const std::string& udid)
{
    char* bytes = nullptr;
    uint32_t size = 0;
    if (stack.readPairRecord(udid.c_str(), &bytes, &size) < 0 || !bytes)
        return std::nullopt;
    auto record = parsePlist(std::string_view(bytes, size));
    // The record is still used after this, so parsePlist() must return values that own their data.
    std::free(bytes);
    const Value* hostIdentifier = record ? record->find("HostID") : nullptr;
    if (!hostIdentifier || !hostIdentifier->stringValue())
        return std::nullopt;
    return *hostIdentifier->stringValue();
}

// Lockdown values are small property-list nodes; they are converted by the layer's own reader.
Value valueFromNode(const MobileDeviceStackUsbmuxd& stack, plist_t node)
{
    // The node goes through binary property-list bytes so that parsePlist() can read it. That
    // buffer belongs to the stack and is released with the stack's own function. Bytes that are
    // missing or cannot be parsed give an empty Value.
    char* bytes = nullptr;
    uint32_t size = 0;
    stack.plistToBinary(node, &bytes, &size);
    if (!bytes)
        return Value();
    auto value = parsePlist(std::string_view(bytes, size));
    stack.plistToBinaryFree(bytes);
    return value.value_or(Value());
}

}

AttachedMobileDeviceUsbmuxd::AttachedMobileDeviceUsbmuxd(const MobileDeviceStackUsbmuxd* stack, std::string udid)
    : m_stack(stack)
    , m_udid(std::move(udid))
{
}

AttachedMobileDeviceUsbmuxd::~AttachedMobileDeviceUsbmuxd()
{
    // The lockdown client was made from the device handle, so it goes first. A handle exists only
    // if there was a stack, so m_stack needs no null check. No lock is taken: no other thread may
    // still be using the object.
    closeSessionLocked();
    if (m_device)
        m_stack->deviceFree(m_device);
}

void AttachedMobileDeviceUsbmuxd::beginConnection()
{
    // The flag is atomic, so this does not wait for a call that holds m_mutex while the device
    // answers.
    m_sessionFailureLogged = false;
}

std::optional<std::string> AttachedMobileDeviceUsbmuxd::copyDeviceIdentifier()
{
    return m_udid;
}

AMStatus AttachedMobileDeviceUsbmuxd::connect()
{
    std::lock_guard lock(m_mutex);
    // Connecting again while the device is open succeeds and keeps the existing handle.
    if (m_device)
        return kAMStatusSuccess;
    if (!m_stack)
        return kAMStatusNotConnected;
    idevice_t device = nullptr;
    auto options = static_cast<idevice_options>(IDEVICE_LOOKUP_USBMUX | IDEVICE_LOOKUP_NETWORK);
    if (idevice_error_t error = m_stack->deviceNewWithOptions(&device, m_udid.c_str(), options); error != IDEVICE_E_SUCCESS)
        return statusFromDeviceError(error);
    m_device = device;
    return kAMStatusSuccess;
}

AMStatus AttachedMobileDeviceUsbmuxd::startSession()
{
    std::lock_guard lock(m_mutex);
    if (!m_device)
        return kAMStatusNotConnected;
    return openSessionLocked();
}

AMStatus AttachedMobileDeviceUsbmuxd::openSessionLocked()
{
    // The record is read anew at each attempt, so a pairing made after a failure is picked up by
    // the next startSession().
    auto hostIdentifier = pairedHostIdentifier(*m_stack, m_udid);
    if (!hostIdentifier) {
        logSessionFailure("it has no pair record with this computer (pair it to read it)");
        return statusFromLockdownError(LOCKDOWN_E_MISSING_PAIR_RECORD);
    }
    // A client kept from an earlier successful start is used again.
    if (!m_lockdown) {
        lockdownd_client_t client = nullptr;
        if (lockdownd_error_t error = m_stack->lockdownClientNew(m_device, &client, lockdownLabel); error != LOCKDOWN_E_SUCCESS) {
            logSessionFailure("lockdown error " + std::to_string(error));
            return statusFromLockdownError(error);
        }
        m_lockdown = client;
    }
    if (lockdownd_error_t error = m_stack->lockdownStartSession(m_lockdown, hostIdentifier->c_str(), nullptr, nullptr);
        error != LOCKDOWN_E_SUCCESS) {
        // Dropping the client here keeps the rule that, once the lock is released, a non-null
        // m_lockdown means a session was started. copyValue() and stopSession() test nothing else.
        closeSessionLocked();
        logSessionFailure("lockdown error " + std::to_string(error));
        return statusFromLockdownError(error);
    }
    return kAMStatusSuccess;
}

Value AttachedMobileDeviceUsbmuxd::copyValue(const std::optional<std::string>& domain, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    if (!m_lockdown)
        return Value();
    plist_t node = nullptr;
    // Without a domain a null pointer is passed on, not an empty string.
    if (m_stack->lockdownGetValue(m_lockdown, domain ? domain->c_str() : nullptr, key.c_str(), &node) != LOCKDOWN_E_SUCCESS || !node)
        return Value();
    Value value = valueFromNode(*m_stack, node);
    m_stack->plistFree(node);
    return value;
}

AMStatus AttachedMobileDeviceUsbmuxd::stopSession()
{
    std::lock_guard lock(m_mutex);
    if (!m_lockdown)
        return kAMStatusNoSession;
    // The device stays open, so startSession() may follow without another connect().
    closeSessionLocked();
    return kAMStatusSuccess;
}

AMStatus AttachedMobileDeviceUsbmuxd::disconnect()
{
    std::lock_guard lock(m_mutex);
    if (!m_device)
        return kAMStatusNotConnected;
    closeSessionLocked();
    m_stack->deviceFree(m_device);
    m_device = nullptr;
    return kAMStatusSuccess;
}

AMStatus AttachedMobileDeviceUsbmuxd::createWakeupToken(std::optional<Value::Dictionary>& token)
{
    // Clears whatever the caller passed in, so that an old token is not taken for a result.
    token = std::nullopt;
    return kAMStatusUnsupported;
}

void AttachedMobileDeviceUsbmuxd::closeSessionLocked()
{
    // Freeing the client ends its session and closes its connection.
    if (m_lockdown)
        m_stack->lockdownClientFree(m_lockdown);
    // Resetting the pointer makes a second call harmless, as when disconnect() follows
    // stopSession().
    m_lockdown = nullptr;
}

void AttachedMobileDeviceUsbmuxd::logSessionFailure(const std::string& reason)
{
    // exchange() returns the previous value, so of several failures only the first finds false and
    // logs. A session that succeeds does not reset the flag; beginConnection() does.
    if (!m_sessionFailureLogged.exchange(true))
        mobileDeviceLog().info("cannot open a session with device %@: %@", m_udid, reason);
}

}
