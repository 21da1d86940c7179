/*
 * Turns framework notifications into a table of devices and tells the delegate when it may have
 * changed. A notification is identified on the thread that delivers it and then handled on the
 * update queue, where the timed reads run too; the table is touched only inside the
 * synchronization queue. A disconnection just marks an identifier, and the pacer later drops
 * whatever is still marked. Timed reads form a chain, each arming a one-shot timer for the next,
 * until the stop flag breaks it.
 */
#include "framework/sources/mobiledevice/MobileDeviceProvider.h"

#include "framework/sources/mobiledevice/MobileDeviceBridge.h"
#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Log.h"
#include "platform/dispatch/ConcurrentPerform.h"
#include "platform/dispatch/RunLoopTimer.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/PropertyList.h"

#include <cstdio>
#include <cstdlib>

namespace ampora {

namespace {

// A plain function without state, so it finds the provider through shared(). A null record ends
// the process instead of being skipped.
void handleNotification(AMDeviceNotification* record)
{
    if (!record) {
        std::fprintf(stderr, "Fatal error: nil notification in AMDeviceNotificationSubscribe callback\n");
        std::abort();
    }
    MobileDeviceProvider::shared()->handleDeviceNotification(record);
}

std::string queueLabel(const char* suffix)
{
    return std::string(applicationIdentifier) + suffix;
}

// The tokens saved in the preference file of the desktop media application, in key order, or
// none when the file, the key or the form of its value is missing.
std::optional<std::vector<platform::Value::Data>> storedWakeupTokens()
{
    auto home = platform::homeDirectory();
    if (!home)
        return std::nullopt;
    auto preferences = platform::readPlistFile(*home + "/Library/Preferences/com.apple.iTunes.plist");
    const platform::Value* tokens = preferences ? preferences->find("MobileDeviceWakeupTokens") : nullptr;
    if (!tokens || !tokens->dictionaryValue())
        return std::nullopt;
    std::vector<platform::Value::Data> result;
    // One entry that is not data voids the whole set, even when the others are good. An empty
    // dictionary gives an empty list rather than none, and wakeUpDevices() then still tries the
    // devices' own tokens.
    for (const auto& [key, token] : *tokens->dictionaryValue()) {
        if (!token.dataValue())
            return std::nullopt;
        result.push_back(*token.dataValue());
    }
    return result;
}

void wakeUpWithStoredToken(size_t index, const platform::Value::Data& bytes)
{
    std::string failureReason;
    auto token = platform::parsePlist(std::span<const uint8_t>(bytes), &failureReason);
    if (!token) {
        // Built only for its message; a token that does not parse is skipped and the other tokens
        // are still tried.
        platform::Error error("NSCocoaErrorDomain", 3840, { { platform::Error::localizedFailureReasonErrorKey, platform::Value(failureReason) } });
        Log::frameworkLog().error("error deserializing wake-up token: %@", error.localizedDescription());
        return;
    }
    if (!token->dictionaryValue()) {
        Log::frameworkLog().error("bad token format: %@", *token);
        return;
    }
    const int tokenIndex = static_cast<int>(index);
    Log::frameworkLog().debug("waking up device using iTunes token (idx: %d)", tokenIndex);
    // The status is not looked at; the next line is logged once the call has returned.
    AMX_AMDeviceWakeupUsingToken(*token->dictionaryValue());
    Log::frameworkLog().debug("did wake up device using iTunes token (idx: %d)", tokenIndex);
}

}

std::shared_ptr<MobileDeviceProvider> MobileDeviceProvider::shared()
{
    // Lives for the process: the subscription and the main run loop's timer reach it until the end.
    static auto* instance = new std::shared_ptr<MobileDeviceProvider>(create());
    return *instance;
}

std::shared_ptr<MobileDeviceProvider> MobileDeviceProvider::create()
{
    std::shared_ptr<MobileDeviceProvider> provider(new MobileDeviceProvider);
    // Made after construction because the handler needs a weak pointer to a provider that a shared
    // pointer already owns. A strong one would form a cycle, since the provider owns the pacer.
    provider->m_pacer = Pacer::create(600.0, [weakProvider = std::weak_ptr<MobileDeviceProvider>(provider)] {
        Log::frameworkLog().debug("garbage collecting disconnected devices");
        if (auto provider = weakProvider.lock())
            provider->collectDisconnectedDevices();
    });
    provider->m_pacer->source()->resume();
    return provider;
}

MobileDeviceProvider::MobileDeviceProvider()
    : m_updateValueQueue(platform::DispatchQueue::create(queueLabel(".update-value-queue")))
    , m_synchronizationQueue(platform::DispatchQueue::create(queueLabel(".synchronization-queue")))
    , m_reachability(platform::NetworkReachability::create())
{
}

DeviceList MobileDeviceProvider::connectedDevices() const
{
    DeviceList devices;
    m_synchronizationQueue->sync([&] {
        for (const auto& [identifier, device] : m_devices)
            devices.push_back(device);
    });
    return devices;
}

void MobileDeviceProvider::start()
{
    // Must come before performTimerBasedUpdate(), which returns at once while the flag is set, as
    // it is at construction.
    m_isStopped = false;
    AMDeviceSubscriptionRef subscription = nullptr;
    AMDeviceNotificationSubscribe(handleNotification, 0, 0, nullptr, &subscription);
    m_subscription = subscription;
    startReachability();
    wakeUpDevices();
    performTimerBasedUpdate();
}

void MobileDeviceProvider::startReachability()
{
    // Reachability serves the log only, so a failure here is logged and start() goes on.
    if (!m_reachability) {
        Log::frameworkLog().error("failed to initialize reachability object");
        return;
    }
    m_reachability->setReachableHandler([](platform::NetworkReachability::Connection connection) {
        Log::frameworkLog().debug(connection == platform::NetworkReachability::Connection::wifi ? "reachable via Wi-Fi" : "reachable via Cellular");
    });
    m_reachability->setUnreachableHandler([] { Log::frameworkLog().debug("not reachable"); });
    if (!m_reachability->startNotifier(platform::DispatchQueue::main()))
        Log::frameworkLog().error("unable to start notifier");
}

void MobileDeviceProvider::handleDeviceNotification(const AMDeviceNotification* record)
{
    AMDeviceRef device = AMX_getDevice(record);
    auto identifier = AMDeviceCopyDeviceIdentifier(device);
    if (!identifier) {
        Log::frameworkLog().error("could not get identifier from device");
        return;
    }
    AMDeviceNotificationMessage message = AMX_getMessage(record);
    // The block takes the message, device and identifier out of the record, so it does not depend
    // on the record outliving the callback.
    m_updateValueQueue->async([weakThis = weak_from_this(), device, message, identifier = std::move(*identifier)] {
        if (auto provider = weakThis.lock())
            provider->handleMessage(device, message, identifier);
    });
}

void MobileDeviceProvider::handleMessage(AMDeviceRef device, AMDeviceNotificationMessage message, const std::string& identifier)
{
    switch (message) {
    case kAMDeviceNotificationMessageConnected:
        Log::frameworkLog().debug("device did connect: %@", identifier);
        deviceDidConnect(device, identifier);
        notifyDelegate();
        break;
    case kAMDeviceNotificationMessageDisconnected:
        Log::frameworkLog().debug("device did disconnect: %@", identifier);
        deviceDidDisconnect(identifier);
        // Sent even when the identifier was not in the table; the connected case likewise reports
        // a device that could not be read.
        notifyDelegate();
        break;
    case kAMDeviceNotificationMessageUnsubscribed:
        Log::frameworkLog().debug("did unsubscribe: %@", identifier);
        break;
    default:
        Log::frameworkLog().fault("unhandled notification message type: %lu", static_cast<unsigned long>(message));
        break;
    }
}

void MobileDeviceProvider::deviceDidConnect(AMDeviceRef device, const std::string& identifier)
{
    // With no device object the table, the marks and a pending removal all stay as they were.
    auto mobileDevice = MobileDevice::create(device);
    if (!mobileDevice)
        return;
    // Unmarking and storing happen in one block, so a removal cannot see the new device still
    // marked. A reconnected device gets a new object in place of the old one. Marks of other
    // devices stay: if A is marked and B connects, the pending removal is cancelled, but A is
    // dropped when a later period ends.
    m_synchronizationQueue->sync([&] {
        m_disconnectedDeviceIdentifiers.erase(identifier);
        m_devices[mobileDevice->identifier()] = mobileDevice;
    });
    // Outside the synchronization queue: the removal handler holds the pacing queue while it
    // waits for the synchronization queue.
    m_pacer->pacingQueue()->sync([&] { m_pacer->cancel(); });
}

void MobileDeviceProvider::deviceDidDisconnect(const std::string& identifier)
{
    m_synchronizationQueue->sync([&] {
        if (auto found = m_devices.find(identifier); found != m_devices.end()) {
            // Cleared before the refresh, so a device that still answers, for example over the
            // network, gets its true state back, while one that does not stays at not charging.
            found->second->setIsCharging(false);
            found->second->refresh();
        }
        // Marked even when the refresh succeeded; a later successful timed read takes the mark
        // away.
        m_disconnectedDeviceIdentifiers.insert(identifier);
        m_pacer->source()->merge(1);
    });
}

void MobileDeviceProvider::collectDisconnectedDevices()
{
    m_synchronizationQueue->sync([&] {
        for (const std::string& identifier : m_disconnectedDeviceIdentifiers) {
            // A marked identifier may have no entry, as after stop() or for a device that could
            // not be read; then nothing is erased or logged.
            if (m_devices.erase(identifier))
                Log::frameworkLog().debug("garbage collected %@", identifier);
        }
        m_disconnectedDeviceIdentifiers.clear();
    });
}

void MobileDeviceProvider::performTimerBasedUpdate()
{
    // The timer's firing ends here after stop(), and as nothing is queued, no further timer is
    // armed.
    if (m_isStopped)
        return;
    m_updateValueQueue->async([weakThis = weak_from_this()] {
        if (auto provider = weakThis.lock())
            provider->updateDevices();
    });
}

void MobileDeviceProvider::updateDevices()
{
    Log::frameworkLog().debug("performing timer based update");
    m_synchronizationQueue->sync([&] {
        for (const auto& [identifier, device] : m_devices) {
            // Only a successful read unmarks a device. A failed read does not mark one; that takes
            // a disconnection message.
            if (device->refresh())
                m_disconnectedDeviceIdentifiers.erase(device->identifier());
        }
    });
    // Called outside the synchronization queue, because a delegate that asks for
    // connectedDevices() would otherwise wait for the block it runs in.
    notifyDelegate();
    // Armed after the reads, so their duration adds to the period: reads that take 4 seconds put
    // the starts 34 seconds apart.
    scheduleTimer();
}

void MobileDeviceProvider::scheduleTimer()
{
    // The strong pointer keeps the provider alive until the timer has fired.
    platform::DispatchQueue::main()->async([provider = shared_from_this()] {
        platform::RunLoopTimer::scheduledTimer(platform::seconds(30.0), false,
            [provider](platform::RunLoopTimer&) { provider->performTimerBasedUpdate(); });
    });
}

void MobileDeviceProvider::wakeUpDevices()
{
    Log::frameworkLog().debug("waking up mobile devices");
    auto storedTokens = storedWakeupTokens();
    if (!storedTokens) {
        Log::frameworkLog().error("could not get mobile device wake-up token from disk");
        return;
    }
    std::vector<platform::Value::Dictionary> deviceTokens;
    // The tokens are copied out so that the wake-up calls below run without holding the
    // synchronization queue.
    m_synchronizationQueue->sync([&] {
        for (const auto& [identifier, device] : m_devices) {
            if (device->token())
                deviceTokens.push_back(*device->token());
        }
    });
    const size_t count = storedTokens->size() + deviceTokens.size();
    if (!count)
        return;
    // Stored tokens take the first indices: with two stored and one device token, 0 and 1 are
    // stored and 2 becomes device index 0. The captures by reference hold because the call returns
    // only when every index is done.
    platform::concurrentPerform(count, [&](size_t index) {
        if (index < storedTokens->size()) {
            wakeUpWithStoredToken(index, (*storedTokens)[index]);
            return;
        }
        const size_t deviceIndex = index - storedTokens->size();
        Log::frameworkLog().debug("waking up device using device token (idx: %d)", static_cast<int>(deviceIndex));
        AMX_AMDeviceWakeupUsingToken(deviceTokens[deviceIndex]);
    });
}

void MobileDeviceProvider::stop()
{
    m_isStopped = true;
    if (m_reachability)
        m_reachability->stopNotifier();
    m_synchronizationQueue->sync([&] {
        for (const auto& [identifier, device] : m_devices) {
            // Caught per device, so one failure does not keep the others from being disconnected
            // or the table from being cleared.
            try {
                device->disconnect();
            } catch (const MobileDeviceError& error) {
                Log::frameworkLog().error("failed to disconnect from device %@: %@", device->identifier(), error.localizedDescription());
            }
        }
        m_devices.clear();
    });
    m_subscription = nullptr;
}

}
