#pragma once

#include "platform/mobiledevice/MobileDeviceBackend.h"
#include "platform/mobiledevice/ScriptedMobileDevice.h"
#include "platform/world/WorldStep.h"

#include <map>

namespace platform {

class DispatchQueue;
class WorldPlayer;

// The backend of a device world's "mobileDevices" section (see DeviceWorld). The world starts
// playing at the first subscription; each step's state is the list of attached devices:
//
//     <array>
//       <dict>
//         <key>UniqueDeviceID</key>         <string>00008030-0001</string>  required, unique
//         <key>DeviceName</key>             <string>Phone</string>
//         <key>ProductType</key>            <string>iPhone12,1</string>
//         <key>BatteryCurrentCapacity</key> <integer>57</integer>
//         <key>BatteryIsCharging</key>      <false/>
//         <key>ExternalConnected</key>      <true/>
//         <key>Paired</key>                 <true/>   optional, default true
//         <key>WakeupToken</key>            <dict>...</dict>   optional
//       </dict>
//     </array>
//
// "DeviceName" and "ProductType" are read with no domain, the three battery keys in the domain
// "com.apple.mobile.battery"; a key left out has no value. A device that is not paired fails its
// sessions (as an unpaired device does on the real stack). A device that appears in a step is
// reported connected, one that is missing from a step disconnected (and is no longer reachable);
// the values of a device that stays change in place and are seen at its next read. Entries that
// are not dictionaries, lack an identifier or repeat one are dropped and logged, as is a state
// that is not an array (no devices). Wake-ups succeed for a token that an attached device
// holds. Notifications arrive on the backend's own queue. Members may be called from any thread.
class SimulatedMobileDeviceBackend final : public MobileDeviceBackend, public std::enable_shared_from_this<SimulatedMobileDeviceBackend> {
public:
    static std::shared_ptr<SimulatedMobileDeviceBackend> create(std::vector<WorldStep> timeline);
    ~SimulatedMobileDeviceBackend() override;

    AMStatus wakeupUsingToken(const Value::Dictionary& token) override;

private:
    explicit SimulatedMobileDeviceBackend(std::vector<WorldStep> timeline);
    void startEvents() override;
    std::vector<AttachedMobileDevice*> attachedDevices() const override;
    void apply(const Value& state);
    std::shared_ptr<ScriptedMobileDevice> deviceForIdentifier(const std::string& identifier);

    // Handed to the player at the first subscription.
    std::vector<WorldStep> m_timeline;
    const std::shared_ptr<DispatchQueue> m_queue;
    std::shared_ptr<WorldPlayer> m_player;
    mutable std::mutex m_mutex;
    // Every device the world has named, kept for the backend's life.
    std::map<std::string, std::shared_ptr<ScriptedMobileDevice>> m_devices;
    std::map<std::string, std::optional<Value::Dictionary>> m_attached;
    std::vector<std::string> m_attachOrder;
};

}
