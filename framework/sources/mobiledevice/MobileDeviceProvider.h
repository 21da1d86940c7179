#pragma once

#include "framework/observer/DeviceProvider.h"
#include "framework/observer/Pacer.h"
#include "framework/sources/mobiledevice/MobileDevice.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/mobiledevice/MobileDeviceFramework.h"
#include "platform/network/NetworkReachability.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace ampora {

// The device source for phones, tablets, music players and watches. It subscribes to the
// mobile-device framework's notifications, keeps a MobileDevice per identifier, reads every device
// again 30 seconds after the previous timed read ended, keeps a disconnected device (not charging,
// last values) until 600 seconds after the first disconnection of a burst, and at start tries to
// wake devices that sleep on the network with stored wake-up tokens.
//
//     auto provider = MobileDeviceProvider::shared();
//     provider->setDelegate(observer);
//     provider->start();   // on the main thread; returns once the wake-ups have returned
//
// Queues: every notification's work, every device read and every delegate call run on
// `updateValueQueue` (never on the main queue); `synchronizationQueue` guards the device table and
// the set of disconnected identifiers; the removal runs on the pacer's queue. A connection cancels
// a pending removal only after leaving `synchronizationQueue`, so a connection and a firing removal
// never wait on each other. The 30-second timer lives on the main run loop; the reachability
// monitor reports on the main queue and only logs. connectedDevices() may be called from any
// thread; it waits while devices are being read.
class MobileDeviceProvider final : public DeviceProvider, public std::enable_shared_from_this<MobileDeviceProvider> {
public:
    // The process's one instance, made on first use; every subscription notification reaches it.
    static std::shared_ptr<MobileDeviceProvider> shared();

    // Every known device, connected or pending removal, in no defined order.
    DeviceList connectedDevices() const override;
    void start() override;
    // Ends the timer chain at its next firing, disconnects from and forgets every device and the
    // subscription (which stays registered: later notifications are still handled).
    void stop() override;

    // The subscription's work for one notification record, on the thread that delivers it.
    void handleDeviceNotification(const AMDeviceNotification* record);
    // Wakes devices with the stored tokens and those of the known devices; returns when done.
    void wakeUpDevices();
    // The timer's entry point: queues a read of every device unless the source is stopped.
    void performTimerBasedUpdate();

    MobileDeviceProvider(const MobileDeviceProvider&) = delete;
    MobileDeviceProvider& operator=(const MobileDeviceProvider&) = delete;

private:
    MobileDeviceProvider();
    static std::shared_ptr<MobileDeviceProvider> create();
    void startReachability();
    void handleMessage(AMDeviceRef device, AMDeviceNotificationMessage message, const std::string& identifier);
    void deviceDidConnect(AMDeviceRef device, const std::string& identifier);
    void deviceDidDisconnect(const std::string& identifier);
    void updateDevices();
    void scheduleTimer();
    void collectDisconnectedDevices();

    std::atomic<AMDeviceSubscriptionRef> m_subscription { nullptr };
    const std::shared_ptr<platform::DispatchQueue> m_updateValueQueue;
    const std::shared_ptr<platform::DispatchQueue> m_synchronizationQueue;
    // On m_synchronizationQueue only.
    std::map<std::string, std::shared_ptr<MobileDevice>> m_devices;
    std::atomic<bool> m_isStopped { true };
    const std::shared_ptr<platform::NetworkReachability> m_reachability;
    std::shared_ptr<Pacer> m_pacer;
    // On m_synchronizationQueue only.
    std::set<std::string> m_disconnectedDeviceIdentifiers;
};

}
