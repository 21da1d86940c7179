/*
 * Turns the steps of a device world into attached devices and notifications. startEvents() gives
 * the timeline to a player, which calls apply() with the state of each step; apply() updates the
 * devices, compares the new list with the last one and posts the differences. m_mutex guards the
 * device maps, which attachedDevices() and wakeupUsingToken() also read, while each device has a
 * lock of its own.
 */
#include "platform/mobiledevice/SimulatedMobileDeviceBackend.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/mobiledevice/MobileDeviceLog.h"
#include "platform/world/WorldPlayer.h"

namespace platform {

namespace {

const std::string batteryDomain = "com.apple.mobile.battery";

// A missing key becomes none, which setValue() takes as a removal. A battery level of 57 in one
// step is thus gone if the next step leaves the key out.
Value valueOrNone(const Value& entry, std::string_view key)
{
    const Value* value = entry.find(key);
    return value ? *value : Value();
}

}

std::shared_ptr<SimulatedMobileDeviceBackend> SimulatedMobileDeviceBackend::create(std::vector<WorldStep> timeline)
{
    // The constructor is private, so make_shared cannot reach it. The shared_ptr is needed for
    // weak_from_this() in startEvents().
    return std::shared_ptr<SimulatedMobileDeviceBackend>(new SimulatedMobileDeviceBackend(std::move(timeline)));
}

SimulatedMobileDeviceBackend::SimulatedMobileDeviceBackend(std::vector<WorldStep> timeline)
    : m_timeline(std::move(timeline))
    , m_queue(DispatchQueue::create("platform.mobiledevice.simulated-world"))
{
}

SimulatedMobileDeviceBackend::~SimulatedMobileDeviceBackend()
{
    // There is no player if nobody ever subscribed.
    if (m_player)
        m_player->stop();
}

void SimulatedMobileDeviceBackend::startEvents()
{
    // The player holds the backend weakly: the steps end with it.
    auto player = WorldPlayer::play(std::move(m_timeline), m_queue, [weakThis = weak_from_this()](const Value& state) {
        if (auto backend = weakThis.lock())
            backend->apply(state);
    });
    // Locked only after play() has returned, so a step that is applied in the meantime can take
    // m_mutex.
    std::lock_guard lock(m_mutex);
    m_player = std::move(player);
}

std::vector<AttachedMobileDevice*> SimulatedMobileDeviceBackend::attachedDevices() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AttachedMobileDevice*> devices;
    // The raw pointers stay valid for the backend's life, because m_devices never drops an entry.
    // at() finds each identifier, since apply() creates the device before listing it.
    for (const std::string& identifier : m_attachOrder)
        devices.push_back(m_devices.at(identifier).get());
    return devices;
}

AMStatus SimulatedMobileDeviceBackend::wakeupUsingToken(const Value::Dictionary& token)
{
    std::lock_guard lock(m_mutex);
    for (const auto& [identifier, attachedToken] : m_attached) {
        // A device without a token holds nullopt, which equals no dictionary, not even an empty
        // one.
        if (attachedToken == token)
            return kAMStatusSuccess;
    }
    return kAMStatusInvalidArgument;
}

std::shared_ptr<ScriptedMobileDevice> SimulatedMobileDeviceBackend::deviceForIdentifier(const std::string& identifier)
{
    // Takes m_mutex, so it must not be called with the lock held. A device that comes back gets
    // its old object again.
    std::lock_guard lock(m_mutex);
    auto& device = m_devices[identifier];
    if (!device)
        device = std::make_shared<ScriptedMobileDevice>(identifier);
    return device;
}

void SimulatedMobileDeviceBackend::apply(const Value& state)
{
    const Value::Array* entries = state.arrayValue();
    if (!entries)
        mobileDeviceLog().error("device world: the mobileDevices state is not an array: %@", state);

    std::vector<std::string> present;
    // Serves both as the set of identifiers seen in this step, to catch repeats, and as the next
    // m_attached.
    std::map<std::string, std::optional<Value::Dictionary>> tokens;
    // A state that is not an array counts as an empty list, so the devices attached until now are
    // reported as disconnected.
    for (const Value& entry : entries ? *entries : Value::Array {}) {
        const Value* identifierValue = entry.find("UniqueDeviceID");
        if (!identifierValue || !identifierValue->stringValue() || identifierValue->stringValue()->empty()) {
            mobileDeviceLog().error("device world: dropped a mobile device without a UniqueDeviceID: %@", entry);
            continue;
        }
        const std::string& identifier = *identifierValue->stringValue();
        if (tokens.contains(identifier)) {
            mobileDeviceLog().error("device world: dropped a second mobile device %@", identifier);
            continue;
        }
        // Values are written before any message is posted, so a receiver that reads a newly
        // connected device finds this step's values.
        auto device = deviceForIdentifier(identifier);
        device->setValue(std::nullopt, "DeviceName", valueOrNone(entry, "DeviceName"));
        device->setValue(std::nullopt, "ProductType", valueOrNone(entry, "ProductType"));
        for (const char* key : { "BatteryCurrentCapacity", "BatteryIsCharging", "ExternalConnected" })
            device->setValue(batteryDomain, key, valueOrNone(entry, key));
        const bool isPaired = valueOrNone(entry, "Paired").boolValue().value_or(true);
        // An unpaired device can still be connected; only its session fails. Setting success
        // clears the failure once a later step pairs the device.
        device->setStatus(ScriptedMobileDevice::Call::startSession, isPaired ? kAMStatusSuccess : kAMStatusNoSession);
        const Value* token = entry.find("WakeupToken");
        auto wakeupToken = token && token->dictionaryValue() ? std::optional(*token->dictionaryValue()) : std::nullopt;
        device->setToken(wakeupToken);
        tokens[identifier] = std::move(wakeupToken);
        present.push_back(identifier);
    }

    std::vector<std::string> gone;
    std::vector<std::string> arrived;
    {
        // Both comparisons and the replacement happen under one lock. If A was attached and the
        // step lists A and B, only B has arrived; if the next step lists only B, A is gone.
        std::lock_guard lock(m_mutex);
        for (const std::string& identifier : m_attachOrder) {
            if (!tokens.contains(identifier))
                gone.push_back(identifier);
        }
        for (const std::string& identifier : present) {
            if (!m_attached.contains(identifier))
                arrived.push_back(identifier);
        }
        m_attached = tokens;
        m_attachOrder = present;
    }
    for (const std::string& identifier : gone) {
        auto device = deviceForIdentifier(identifier);
        // Set before the message is posted, so a receiver that reacts by connecting already meets
        // the new state. Posting also happens outside m_mutex, which deviceForIdentifier() needs.
        device->setReachable(false);
        post(device.get(), kAMDeviceNotificationMessageDisconnected);
    }
    for (const std::string& identifier : arrived) {
        auto device = deviceForIdentifier(identifier);
        device->setReachable(true);
        post(device.get(), kAMDeviceNotificationMessageConnected);
    }
}

}
