/*
 * Connects the device observer with the helper's clients. Incoming connections are checked,
 * configured and entered in a table that a dispatch queue guards; their close handlers queue the
 * removal. Each observer refresh records the devices, merges the preference entries, compares the
 * records with those of the refresh before, and then pushes the visible devices to the connections
 * in the table. Clients can also ask for the list, which is read from the observer at that moment
 * and not from the last refresh.
 */
#include "helper/service/ConnectionCenter.h"

#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Log.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "framework/xpc/DeviceObserverRemoteDelegateProxy.h"
#include "helper/service/PreferenceEntryMerge.h"
#include "helper/service/RecordedDevice.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/UUIDString.h"
#include "platform/widgetkit/WidgetCenter.h"
#include "platform/xpc/XPCConnection.h"

#include <algorithm>
#include <cxxabi.h>
#include <filesystem>
#include <unistd.h>

namespace ampora {

namespace {

// Timelines are reloaded by kind, so this must equal the kind the widget declares.
const std::string widgetKind = std::string(applicationIdentifier) + ".AmporaWidget";

// Compares whole path components, not characters: "/Apps/A.app2/x" is not inside "/Apps/A.app",
// though the text begins the same. The folder itself does not count as inside. Links and ".." are
// not resolved here, so callers pass canonical paths.
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto [folderEnd, pathEnd] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathEnd != path.end();
}

std::string typeName(const DeviceProvider& provider)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If
    // demangling fails, the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(provider).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(provider).name();
}

}

std::shared_ptr<ConnectionCenter> ConnectionCenter::create(std::shared_ptr<PreferencesCenter> preferencesCenter, std::shared_ptr<DeviceObserver> deviceObserver, Collaborators collaborators)
{
    // Taken out before the collaborators are moved into the constructor, which does not use the
    // providers. Observation starts only after make_shared, because weak_from_this is empty while
    // the constructor runs.
    auto deviceProviders = std::move(collaborators.deviceProviders);
    auto center = std::make_shared<ConnectionCenter>(std::move(preferencesCenter), std::move(deviceObserver), std::move(collaborators));
    center->startObservingDevices(std::move(deviceProviders));
    return center;
}

std::shared_ptr<ConnectionCenter> ConnectionCenter::create(std::shared_ptr<PreferencesCenter> preferencesCenter, std::shared_ptr<DeviceObserver> deviceObserver,
    std::vector<std::shared_ptr<DeviceProvider>> deviceProviders, std::optional<std::string> mainApplicationBundlePath)
{
    return create(std::move(preferencesCenter), std::move(deviceObserver),
        { std::move(deviceProviders), UserNotificationCenter::create(std::string(applicationIdentifier)), std::move(mainApplicationBundlePath), nullptr });
}

// Members are initialised in the order the class declares them, and m_lowBatteryRule is declared
// before m_notificationCenter. The rule therefore reads the pointer before it is moved out;
// swapping the two declarations would hand the rule a null one.
ConnectionCenter::ConnectionCenter(std::shared_ptr<PreferencesCenter> preferencesCenter, std::shared_ptr<DeviceObserver> deviceObserver, Collaborators collaborators)
    : m_deviceObserver(std::move(deviceObserver))
    , m_xpcConnectionAccessQueue(platform::DispatchQueue::create("xpcConnectionAccessQueue"))
    , m_preferencesCenter(std::move(preferencesCenter))
    , m_lowBatteryRule(collaborators.notificationCenter)
    , m_notificationCenter(std::move(collaborators.notificationCenter))
    , m_mainApplicationBundlePath(std::move(collaborators.mainApplicationBundlePath))
    , m_checkForUpdates(std::move(collaborators.checkForUpdates))
{
}

ConnectionCenter::~ConnectionCenter()
{
    m_deviceObserver->stop();
}

void ConnectionCenter::startObservingDevices(std::vector<std::shared_ptr<DeviceProvider>> deviceProviders)
{
    // The delegate and the providers are in place before start, so the first refresh can already
    // reach this object and cover every provider. The reference is weak because this object owns
    // the observer, and a strong one back would form a cycle.
    m_deviceObserver->setDelegate(weak_from_this());
    std::vector<std::string> names;
    for (auto& provider : deviceProviders) {
        m_deviceObserver->registerDeviceProvider(provider);
        names.push_back(typeName(*provider));
    }
    m_deviceObserver->start();
    Log::helperLog().debug("did start device observer with device providers %@", names);
    m_notificationCenter->notificationCenter()->requestAuthorization(UserNotificationCenter::authorizationOptions,
        [](bool, std::optional<platform::Error> error) {
            if (error)
                Log::helperLog().error("error requesting notification authorization: %@", error->localizedDescription());
        });
}

// Checks run in order and the first that fails writes its reason, so refusal must not be null. On
// acceptance it is left untouched.
bool ConnectionCenter::isAcceptablePeer(const std::optional<platform::XPCPeerCredentials>& peer, const std::optional<std::string>& bundlePath, std::string* refusal)
{
    namespace fs = std::filesystem;
    if (!peer) {
        *refusal = "its credentials cannot be read";
        return false;
    }
    if (peer->userIdentifier != getuid()) {
        *refusal = "it runs as user " + std::to_string(peer->userIdentifier);
        return false;
    }
    if (!bundlePath) {
        *refusal = "the helper does not lie inside a main application bundle";
        return false;
    }
    std::error_code error;
    // Both paths are made canonical so that symbolic links and ".." do not affect the comparison.
    // An unknown executable stays an empty path, which is refused below.
    const fs::path executable = peer->executablePath.empty() ? fs::path() : fs::weakly_canonical(peer->executablePath, error);
    const fs::path bundle = fs::weakly_canonical(*bundlePath, error);
    if (executable.empty() || !liesInside(executable, bundle)) {
        *refusal = "its executable " + (peer->executablePath.empty() ? std::string("(unknown)") : peer->executablePath) + " lies outside " + bundle.string();
        return false;
    }
    return true;
}

bool ConnectionCenter::listenerShouldAcceptNewConnection(platform::XPCListener&, const std::shared_ptr<platform::XPCConnection>& connection)
{
    std::string refusal;
    if (!isAcceptablePeer(connection->peerCredentials(), m_mainApplicationBundlePath, &refusal)) {
        Log::helperLog().error("refusing connection %@: %@", connection->description(), refusal);
        return false;
    }
    // The connection is configured and gets its handlers before resume, since messages can arrive
    // from then on.
    configureServerConnection(*connection, shared_from_this());
    const std::string key = platform::randomUUIDString();

    // The connection holds its handlers, so a strong capture would keep it alive through itself.
    // The key, not the connection, identifies the table entry to remove.
    std::weak_ptr<platform::XPCConnection> weakConnection = connection;
    std::weak_ptr<ConnectionCenter> weakSelf = weak_from_this();
    auto handler = [weakConnection, weakSelf, key](bool interrupted) {
        if (auto connection = weakConnection.lock()) {
            if (interrupted)
                Log::helperLog().error("connection was interrupted: %@", connection->description());
            else
                Log::helperLog().debug("connection was invalidated: %@", connection->description());
        }
        // Queued, not waited for: a worker of the connection's queue never blocks on the table's.
        if (auto self = weakSelf.lock())
            self->m_xpcConnectionAccessQueue->async([self, key] { self->removeConnection(key); });
    };
    connection->setInvalidationHandler([handler] { handler(false); });
    // Interruption also drops the connection from the table. If invalidation follows, the second
    // removal finds no entry and does nothing.
    connection->setInterruptionHandler([handler] { handler(true); });
    // Entered before the connection can close, so its removal always comes after it.
    m_xpcConnectionAccessQueue->async([self = shared_from_this(), key, connection] { self->m_activeConnections[key] = connection; });
    connection->resume();
    Log::helperLog().info("did accept new connection: %@", connection->description());
    return true;
}

// Touches the table without locking, so it must run on the access queue.
void ConnectionCenter::removeConnection(const std::string& key)
{
    m_activeConnections.erase(key);
}

size_t ConnectionCenter::activeConnectionCount() const
{
    size_t count = 0;
    // Waits behind additions and removals already queued. Calling this from a task on the same
    // queue would deadlock.
    m_xpcConnectionAccessQueue->sync([&] { count = m_activeConnections.size(); });
    return count;
}

void ConnectionCenter::devices(DevicesCompletionHandler completionHandler)
{
    // Used for the log line only; it may be null.
    auto connection = platform::XPCConnection::current();
    Log::helperLog().debug("returning list of devices on connection %@", connection ? connection->description() : std::string("nil"));
    ConcreteDeviceList snapshots;
    for (auto& device : visibleDevices(m_deviceObserver->allConnectedDevices()))
        snapshots.push_back(ConcreteDevice::create(*device));
    completionHandler(std::move(snapshots), std::nullopt);
}

void ConnectionCenter::checkForUpdates()
{
    // Calling an empty std::function throws, so it is tested before it is queued.
    if (m_checkForUpdates)
        platform::DispatchQueue::main()->async(m_checkForUpdates);
}

DeviceList ConnectionCenter::devicesToShow() const
{
    return visibleDevices(m_deviceObserver->allConnectedDevices());
}

namespace {

// A device without a stored entry counts as visible. The lookup uses originalIdentifier, not
// identifier.
bool isVisible(const Device& device, const StoredPreferenceEntries& entries)
{
    const auto* entry = entries.firstEntryWithIdentifier(device.originalIdentifier());
    return !entry || (*entry)->isVisible();
}

}

bool ConnectionCenter::isDeviceVisible(const Device& device) const
{
    return isVisible(device, *m_preferencesCenter->storedPreferenceEntries());
}

DeviceList ConnectionCenter::visibleDevices(const DeviceList& devices) const
{
    // The temporary shared_ptr lives until the whole return expression is done, so the entries
    // stay valid throughout the filtering.
    return visibleDevices(devices, *m_preferencesCenter->storedPreferenceEntries());
}

DeviceList ConnectionCenter::visibleDevices(const DeviceList& devices, const StoredPreferenceEntries& entries)
{
    DeviceList visible;
    for (auto& device : devices) {
        if (isVisible(*device, entries))
            visible.push_back(device);
    }
    return visible;
}

void ConnectionCenter::refreshDevices(DeviceObserver& deviceObserver)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    Log::helperLog().debug("did receive call to refresh devices");
    // Read once: sources change their devices in place, so this refresh and the next one work on
    // what was seen now.
    const DeviceList devices = RecordedDevice::recordAll(deviceObserver.allConnectedDevices());
    const auto settings = m_preferencesCenter->settings();
    // Merged first, so the rule and the visibility filter below both work with the entries as they
    // stand after the merge.
    const auto entries = updateDevicePreferenceEntries(devices, settings.entries);
    // The previous list starts empty, so a first refresh that finds devices counts as a change,
    // and one that finds none does not.
    if (!isUnchangedFromPreviousSnapshot(devices)) {
        // Hidden devices are evaluated too; the rule gets the entries along with the device. With
        // notifications off the rule is skipped, but the snapshot below still moves on.
        if (settings.notificationsEnabled) {
            for (auto& device : devices)
                m_lowBatteryRule.evaluate(*device, m_previousDeviceSnapshot, *entries);
        }
        platform::WidgetCenter::shared()->reloadTimelines(widgetKind);
    }
    // Replaced only after the comparison and the rule, which both need the list from the refresh
    // before.
    m_previousDeviceSnapshot = devices;

    std::vector<std::shared_ptr<platform::XPCConnection>> connections;
    // Only the pointers are copied on the queue; encoding and sending happen outside it, so they
    // do not hold up additions and removals. The copies also keep the connections alive until the
    // sends are done.
    m_xpcConnectionAccessQueue->sync([&] {
        for (auto& [key, connection] : m_activeConnections)
            connections.push_back(connection);
    });
    if (connections.empty())
        return;
    // Reached even when the devices are unchanged, so a changed visibility setting still gets to
    // the clients with the next refresh.
    ConcreteDeviceList snapshots;
    for (auto& device : visibleDevices(devices, *entries))
        snapshots.push_back(ConcreteDevice::create(*device));
    // Archived and encoded once; every connection gets the same bytes.
    const platform::XPCMessage message = DeviceObserverRemoteDelegateProxy::didUpdateDevicesMessage(snapshots);
    for (auto& connection : connections) {
        // A failed push is only logged and the loop goes on to the other connections; removing a
        // closed one is left to its handlers.
        DeviceObserverRemoteDelegateProxy(connection->remoteObjectProxyWithErrorHandler([](const platform::Error& error) {
            Log::helperLog().error("error updating devices for remove delegate: %@", error);
        })).didUpdateDevices(message);
    }
}

bool ConnectionCenter::isUnchangedFromPreviousSnapshot(const DeviceList& devices) const
{
    // Pairs are compared by position, so the same devices in another order count as a change. The
    // four-iterator form also answers false for lists of different length.
    return std::equal(m_previousDeviceSnapshot.begin(), m_previousDeviceSnapshot.end(), devices.begin(), devices.end(),
        [](const auto& previous, const auto& current) { return previous->isEqualTo(*current); });
}

std::shared_ptr<const StoredPreferenceEntries> ConnectionCenter::updateDevicePreferenceEntries(const DeviceList& devices,
    std::shared_ptr<const StoredPreferenceEntries> stored)
{
    // An empty result means there is nothing to write, so an ordinary refresh leaves the stored
    // preferences alone. Otherwise the caller gets the very list that was written, without reading
    // it back.
    auto merged = mergedPreferenceEntries(devices, *stored);
    if (!merged)
        return stored;
    Log::helperLog().debug("updating device preference entries");
    m_preferencesCenter->setDevicePreferenceEntries(*merged);
    return std::make_shared<const StoredPreferenceEntries>(*merged);
}

}
