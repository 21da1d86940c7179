#pragma once

#include "framework/model/ConcreteDevice.h"
#include "framework/observer/DeviceObserver.h"
#include "framework/observer/DeviceObserverDelegate.h"
#include "framework/preferences/PreferenceEntry.h"
#include "framework/preferences/PreferencesCenter.h"
#include "framework/xpc/DeviceObserverRemote.h"
#include "helper/notifications/UserNotificationCenter.h"
#include "helper/service/LowBatteryRule.h"
#include "helper/touchbar/TouchBarControllerDelegate.h"
#include "platform/xpc/XPCListenerDelegate.h"
#include "platform/xpc/XPCPeerCredentials.h"

#include <functional>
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
// merges the per-device preference entries (mergedPreferenceEntries), runs the low-battery rule
// (LowBatteryRule) when the list changed and pushes snapshots of the visible devices to every
// connection. A refresh reads the settings once, at its start (one check of the suite's file), and
// works on what it read and wrote. What it needs from the helper around it comes in as
// Collaborators.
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
                               public TouchBarControllerDelegate,
                               public std::enable_shared_from_this<ConnectionCenter> {
public:
    // What the helper hands the service as it makes it.
    struct Collaborators {
        std::vector<std::shared_ptr<DeviceProvider>> deviceProviders;
        // Posts the low-battery notifications; asked for permission as the service starts.
        std::shared_ptr<UserNotificationCenter> notificationCenter;
        // The main application bundle's folder, inside which peers are trusted; none: every peer
        // is refused.
        std::optional<std::string> mainApplicationBundlePath;
        // Run on the main queue when a client asks for an update check; none: the request does
        // nothing.
        std::function<void()> checkForUpdates;
    };

    // Registers the providers, starts the observer and asks for notification permission.
    static std::shared_ptr<ConnectionCenter> create(std::shared_ptr<PreferencesCenter>, std::shared_ptr<DeviceObserver>, Collaborators);
    // The same with the given sources and trusted bundle folder, a notification centre of the
    // application identifier and no update check (tests).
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
    DeviceList devicesToShow() const override;

    // Both read the stored entries once per call.
    bool isDeviceVisible(const Device&) const;
    DeviceList visibleDevices(const DeviceList&) const;

    // Open connections (for tests and the benchmark).
    size_t activeConnectionCount() const;

    ConnectionCenter(std::shared_ptr<PreferencesCenter>, std::shared_ptr<DeviceObserver>, Collaborators);

private:
    void startObservingDevices(std::vector<std::shared_ptr<DeviceProvider>>);
    void removeConnection(const std::string& key);
    // Answers the entries stored after the merge: those read, or the merged list it wrote.
    std::shared_ptr<const StoredPreferenceEntries> updateDevicePreferenceEntries(const DeviceList&, std::shared_ptr<const StoredPreferenceEntries> stored);
    static DeviceList visibleDevices(const DeviceList&, const StoredPreferenceEntries&);
    bool isUnchangedFromPreviousSnapshot(const DeviceList&) const;

    const std::shared_ptr<DeviceObserver> m_deviceObserver;
    std::map<std::string, std::shared_ptr<platform::XPCConnection>> m_activeConnections;
    const std::shared_ptr<platform::DispatchQueue> m_xpcConnectionAccessQueue;
    const std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    // Records of what the last refresh saw (RecordedDevice), never the sources' live devices.
    DeviceList m_previousDeviceSnapshot;
    LowBatteryRule m_lowBatteryRule;
    const std::shared_ptr<UserNotificationCenter> m_notificationCenter;
    const std::optional<std::string> m_mainApplicationBundlePath;
    const std::function<void()> m_checkForUpdates;
};

}
