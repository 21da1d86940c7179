#pragma once

#include "framework/model/ConcreteDevice.h"
#include "framework/observer/DeviceObserver.h"
#include "framework/observer/DeviceObserverDelegate.h"
#include "framework/preferences/PreferenceEntry.h"
#include "framework/preferences/PreferencesCenter.h"
#include "framework/xpc/DeviceObserverRemote.h"
#include "platform/dispatch/Clock.h"
#include "platform/xpc/XPCListenerDelegate.h"
#include "platform/xpc/XPCPeerCredentials.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class DispatchQueue;
class XPCConnection;
}

namespace ampora {

// The helper's device service. It starts device observation as it is made, decides about every
// connection to the helper's listener, exports itself as the DeviceObserverRemote of every
// accepted connection, keeps the table of open connections, and on every refresh of the observer
// merges the per-device preference entries, runs the low-battery rule when the list changed and
// pushes snapshots of the visible devices to every connection.
//
// Threads: refreshDevices, the low-battery rule and the snapshot/throttle state run on the main
// queue only. The listener's question and the connection handlers arrive on XPC queues; the
// table is touched only on `xpcConnectionAccessQueue`: entries are added and removed by tasks
// queued there (no XPC worker waits for the table), and read in sync blocks from the main queue
// and tests. devices() is answered on the connection's queue from the observer and the preferences
// centre, which any thread may read.
// One instance per helper process, kept until the process ends.
class ConnectionCenter final : public platform::XPCListenerDelegate,
                               public DeviceObserverRemote,
                               public DeviceObserverDelegate,
                               public std::enable_shared_from_this<ConnectionCenter> {
public:
    // Seconds that must have passed (strictly more) between two notifications of one device.
    static constexpr double lowBatteryNotificationInterval = 1200;

    // Registers defaultDeviceProviders(), starts the observer and asks for notification
    // permission; trusts peers inside mainApplicationBundle().
    static std::shared_ptr<ConnectionCenter> create(std::shared_ptr<PreferencesCenter>, std::shared_ptr<DeviceObserver>);
    // The same with the sources and the trusted bundle folder given (tests); no bundle: every peer
    // is refused.
    static std::shared_ptr<ConnectionCenter> create(std::shared_ptr<PreferencesCenter>, std::shared_ptr<DeviceObserver>,
        std::vector<std::shared_ptr<DeviceProvider>> deviceProviders, std::optional<std::string> mainApplicationBundlePath);
    ~ConnectionCenter() override;

    // Accepts a peer of the helper's own user whose executable lies inside the main application
    // bundle that holds the helper; refusals are logged.
    bool listenerShouldAcceptNewConnection(platform::XPCListener&, const std::shared_ptr<platform::XPCConnection>&) override;
    static bool isAcceptablePeer(const std::optional<platform::XPCPeerCredentials>&, const std::optional<std::string>& mainApplicationBundlePath, std::string* refusal);

    void devices(DevicesCompletionHandler completionHandler) override;
    void checkForUpdates() override;
    void refreshDevices(DeviceObserver&) override;

    // What the Touch Bar strip shows: the visible devices of the observer's current list.
    DeviceList devicesToShow() const;

    bool isDeviceVisible(const Device&) const;
    DeviceList visibleDevices(const DeviceList&) const;

    // The low-battery rule for one device and its throttle; main queue.
    void evaluateLowBatteryNotification(const Device&);
    void notifyLowBatteryIfDue(const Device&);
    // The entry's percentage with its fraction dropped; a value that is not a finite number from 0
    // to 65535 gives the default, 20.
    static uint16_t notificationThreshold(double notificationPercentage);

    // Open connections (for tests and the benchmark).
    size_t activeConnectionCount() const;

    ConnectionCenter(std::shared_ptr<PreferencesCenter>, std::shared_ptr<DeviceObserver>, std::optional<std::string> mainApplicationBundlePath);

private:
    void startObservingDevices(std::vector<std::shared_ptr<DeviceProvider>>);
    void removeConnection(const std::string& key);
    void updateDevicePreferenceEntries(const DeviceList&);
    static std::shared_ptr<const PreferenceEntry> makePreferenceEntry(const Device&, const StoredPreferenceEntries& stored);
    bool isUnchangedFromPreviousSnapshot(const DeviceList&) const;

    const std::shared_ptr<DeviceObserver> m_deviceObserver;
    std::map<std::string, std::shared_ptr<platform::XPCConnection>> m_activeConnections;
    const std::shared_ptr<platform::DispatchQueue> m_xpcConnectionAccessQueue;
    const std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    DeviceList m_previousDeviceSnapshot;
    std::map<std::string, platform::TimePoint> m_lastSentNotificationDatePerDevice;
    const std::optional<std::string> m_mainApplicationBundlePath;
};

}
