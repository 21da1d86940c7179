#include "helper/service/ConnectionCenter.h"

#include "framework/sources/DefaultDeviceProviders.h"
#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Log.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "framework/xpc/DeviceObserverRemoteDelegateProxy.h"
#include "helper/app/AppDelegate.h"
#include "helper/app/MainApplicationBundle.h"
#include "helper/notifications/UserNotificationCenter.h"
#include "platform/appkit/Application.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/updates/Updater.h"
#include "platform/widgetkit/WidgetCenter.h"
#include "platform/xpc/XPCConnection.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <unordered_set>

namespace ampora {

namespace {

const std::string widgetKind = std::string(applicationIdentifier) + ".AmporaWidget";

std::string randomUUID()
{
    thread_local std::mt19937_64 generator(std::random_device {}());
    std::uniform_int_distribution<uint64_t> distribution;
    uint64_t high = distribution(generator);
    uint64_t low = distribution(generator);
    high = (high & ~0xf000ull) | 0x4000ull;
    low = (low & ~(0xcull << 60)) | (0x8ull << 60);
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xffff),
        static_cast<unsigned>(high & 0xffff), static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xffffffffffffull));
    return text;
}

bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto [folderEnd, pathEnd] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathEnd != path.end();
}

std::string typeName(const DeviceProvider& provider)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(provider).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : typeid(provider).name();
}

std::optional<std::string> mainApplicationBundlePath()
{
    auto bundle = mainApplicationBundle();
    return bundle ? std::optional(bundle->bundlePath()) : std::nullopt;
}

}

std::shared_ptr<ConnectionCenter> ConnectionCenter::create(std::shared_ptr<PreferencesCenter> preferencesCenter, std::shared_ptr<DeviceObserver> deviceObserver)
{
    return create(std::move(preferencesCenter), std::move(deviceObserver), defaultDeviceProviders(), mainApplicationBundlePath());
}

std::shared_ptr<ConnectionCenter> ConnectionCenter::create(std::shared_ptr<PreferencesCenter> preferencesCenter, std::shared_ptr<DeviceObserver> deviceObserver,
    std::vector<std::shared_ptr<DeviceProvider>> deviceProviders, std::optional<std::string> mainApplicationBundlePath)
{
    auto center = std::make_shared<ConnectionCenter>(std::move(preferencesCenter), std::move(deviceObserver), std::move(mainApplicationBundlePath));
    center->startObservingDevices(std::move(deviceProviders));
    return center;
}

ConnectionCenter::ConnectionCenter(std::shared_ptr<PreferencesCenter> preferencesCenter, std::shared_ptr<DeviceObserver> deviceObserver, std::optional<std::string> mainApplicationBundlePath)
    : m_deviceObserver(std::move(deviceObserver))
    , m_xpcConnectionAccessQueue(platform::DispatchQueue::create("xpcConnectionAccessQueue"))
    , m_preferencesCenter(std::move(preferencesCenter))
    , m_mainApplicationBundlePath(std::move(mainApplicationBundlePath))
{
}

ConnectionCenter::~ConnectionCenter()
{
    m_deviceObserver->stop();
}

void ConnectionCenter::startObservingDevices(std::vector<std::shared_ptr<DeviceProvider>> deviceProviders)
{
    m_deviceObserver->setDelegate(weak_from_this());
    std::vector<std::string> names;
    for (auto& provider : deviceProviders) {
        m_deviceObserver->registerDeviceProvider(provider);
        names.push_back(typeName(*provider));
    }
    m_deviceObserver->start();
    Log::helperLog().debug("did start device observer with device providers %@", names);
    UserNotificationCenter::shared()->notificationCenter()->requestAuthorization(UserNotificationCenter::authorizationOptions,
        [](bool, std::optional<platform::Error> error) {
            if (error)
                Log::helperLog().error("error requesting notification authorization: %@", error->localizedDescription());
        });
}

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
    configureServerConnection(*connection, shared_from_this());
    const std::string key = randomUUID();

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
    connection->setInterruptionHandler([handler] { handler(true); });
    // Entered before the connection can close, so its removal always comes after it.
    m_xpcConnectionAccessQueue->async([self = shared_from_this(), key, connection] { self->m_activeConnections[key] = connection; });
    connection->resume();
    Log::helperLog().info("did accept new connection: %@", connection->description());
    return true;
}

void ConnectionCenter::removeConnection(const std::string& key)
{
    m_activeConnections.erase(key);
}

size_t ConnectionCenter::activeConnectionCount() const
{
    size_t count = 0;
    m_xpcConnectionAccessQueue->sync([&] { count = m_activeConnections.size(); });
    return count;
}

void ConnectionCenter::devices(DevicesCompletionHandler completionHandler)
{
    auto connection = platform::XPCConnection::current();
    Log::helperLog().debug("returning list of devices on connection %@", connection ? connection->description() : std::string("nil"));
    ConcreteDeviceList snapshots;
    for (auto& device : visibleDevices(m_deviceObserver->allConnectedDevices()))
        snapshots.push_back(ConcreteDevice::create(*device));
    completionHandler(std::move(snapshots), std::nullopt);
}

void ConnectionCenter::checkForUpdates()
{
    platform::DispatchQueue::main()->async([] {
        auto appDelegate = std::dynamic_pointer_cast<AppDelegate>(platform::Application::shared()->delegate());
        if (appDelegate && appDelegate->updater())
            appDelegate->updater()->checkForUpdates();
    });
}

DeviceList ConnectionCenter::devicesToShow() const
{
    return visibleDevices(m_deviceObserver->allConnectedDevices());
}

bool ConnectionCenter::isDeviceVisible(const Device& device) const
{
    const auto entries = m_preferencesCenter->storedPreferenceEntries();
    const auto* entry = entries->firstEntryWithIdentifier(device.originalIdentifier());
    return !entry || (*entry)->isVisible();
}

DeviceList ConnectionCenter::visibleDevices(const DeviceList& devices) const
{
    DeviceList visible;
    for (auto& device : devices) {
        if (isDeviceVisible(*device))
            visible.push_back(device);
    }
    return visible;
}

void ConnectionCenter::refreshDevices(DeviceObserver& deviceObserver)
{
    Log::helperLog().debug("did receive call to refresh devices");
    const DeviceList devices = deviceObserver.allConnectedDevices();
    updateDevicePreferenceEntries(devices);
    if (!isUnchangedFromPreviousSnapshot(devices)) {
        if (m_preferencesCenter->notificationsEnabled()) {
            for (auto& device : devices)
                evaluateLowBatteryNotification(*device);
        }
        platform::WidgetCenter::shared()->reloadTimelines(widgetKind);
    }
    m_previousDeviceSnapshot = devices;

    std::vector<std::shared_ptr<platform::XPCConnection>> connections;
    m_xpcConnectionAccessQueue->sync([&] {
        for (auto& [key, connection] : m_activeConnections)
            connections.push_back(connection);
    });
    if (connections.empty())
        return;
    ConcreteDeviceList snapshots;
    for (auto& device : visibleDevices(devices))
        snapshots.push_back(ConcreteDevice::create(*device));
    // Archived and encoded once; every connection gets the same bytes.
    const platform::XPCMessage message = DeviceObserverRemoteDelegateProxy::didUpdateDevicesMessage(snapshots);
    for (auto& connection : connections) {
        DeviceObserverRemoteDelegateProxy(connection->remoteObjectProxyWithErrorHandler([](const platform::Error& error) {
            Log::helperLog().error("error updating devices for remove delegate: %@", error);
        })).didUpdateDevices(message);
    }
}

bool ConnectionCenter::isUnchangedFromPreviousSnapshot(const DeviceList& devices) const
{
    return std::equal(m_previousDeviceSnapshot.begin(), m_previousDeviceSnapshot.end(), devices.begin(), devices.end(),
        [](const auto& previous, const auto& current) { return previous->isEqualTo(*current); });
}

void ConnectionCenter::updateDevicePreferenceEntries(const DeviceList& devices)
{
    const auto stored = m_preferencesCenter->storedPreferenceEntries();
    StoredPreferenceEntries::List joined;
    joined.reserve(devices.size() + stored->entries().size());
    for (auto& device : devices)
        joined.push_back(makePreferenceEntry(*device, *stored));
    // Views of the entries' own identifiers, which outlive both sets.
    std::unordered_set<std::string_view> fresh;
    for (auto& entry : joined)
        fresh.insert(entry->deviceIdentifier());
    for (auto& entry : stored->entries()) {
        if (!fresh.contains(entry->deviceIdentifier()))
            joined.push_back(entry);
    }

    StoredPreferenceEntries::List merged;
    merged.reserve(joined.size());
    std::unordered_set<std::string_view> seen;
    for (auto& entry : joined) {
        if (seen.insert(entry->deviceIdentifier()).second)
            merged.push_back(entry);
    }
    std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) {
        if (a->sortOrder() != b->sortOrder())
            return a->sortOrder() < b->sortOrder();
        return a->deviceName() < b->deviceName();
    });
    const auto& old = stored->entries();
    if (std::equal(merged.begin(), merged.end(), old.begin(), old.end(), [](const auto& a, const auto& b) { return a == b || a->isEqual(b.get()); }))
        return;
    Log::helperLog().debug("updating device preference entries");
    PreferenceEntryList written;
    written.reserve(merged.size());
    for (auto& entry : merged)
        written.push_back(std::make_shared<PreferenceEntry>(*entry));
    m_preferencesCenter->setDevicePreferenceEntries(written);
}

std::shared_ptr<const PreferenceEntry> ConnectionCenter::makePreferenceEntry(const Device& device, const StoredPreferenceEntries& stored)
{
    auto identifier = device.originalIdentifier();
    auto name = device.originalDeviceName();
    const auto sortOrder = device.sortOrder();
    const std::shared_ptr<const PreferenceEntry>* entry = stored.firstEntryWithIdentifier(identifier);
    if (!entry)
        return std::make_shared<const PreferenceEntry>(std::move(identifier), std::move(name), true, true, PreferenceEntry::defaultNotificationPercentage, sortOrder);
    // Entries never change, so the stored one stands for a new one with all six fields equal.
    if ((*entry)->deviceName() == name && (*entry)->sortOrder() == sortOrder)
        return *entry;
    return std::make_shared<const PreferenceEntry>(std::move(identifier), std::move(name), (*entry)->notificationsEnabled(), (*entry)->isVisible(),
        (*entry)->notificationPercentage(), sortOrder);
}

uint16_t ConnectionCenter::notificationThreshold(double notificationPercentage)
{
    if (!std::isfinite(notificationPercentage) || notificationPercentage < 0 || notificationPercentage >= 65536)
        return static_cast<uint16_t>(PreferenceEntry::defaultNotificationPercentage);
    return static_cast<uint16_t>(notificationPercentage);
}

void ConnectionCenter::evaluateLowBatteryNotification(const Device& device)
{
    const auto entries = m_preferencesCenter->storedPreferenceEntries();
    const auto* entry = entries->firstEntryWithIdentifier(device.originalIdentifier());
    if (!entry || !(*entry)->notificationsEnabled())
        return;
    const uint16_t level = device.batteryPercentLevel();
    if (level == 0 || device.isCharging())
        return;
    const uint16_t threshold = notificationThreshold((*entry)->notificationPercentage());
    if (level > threshold)
        return;
    const auto identifier = device.identifier();
    auto previous = std::find_if(m_previousDeviceSnapshot.begin(), m_previousDeviceSnapshot.end(), [&](const auto& previous) { return previous->identifier() == identifier; });
    if (previous != m_previousDeviceSnapshot.end() && (*previous)->batteryPercentLevel() <= threshold)
        return;
    notifyLowBatteryIfDue(device);
}

void ConnectionCenter::notifyLowBatteryIfDue(const Device& device)
{
    const auto key = device.identifier();
    const auto now = platform::Clock::now();
    auto last = m_lastSentNotificationDatePerDevice.find(key);
    if (last != m_lastSentNotificationDatePerDevice.end()) {
        const double elapsed = std::abs(std::chrono::duration<double>(now - last->second).count());
        if (elapsed <= lowBatteryNotificationInterval) {
            Log::helperLog().info("not notifying user of low battery for %@ because last notification was %f sec ago", key, elapsed);
            return;
        }
    }
    m_lastSentNotificationDatePerDevice[key] = now;
    UserNotificationCenter::shared()->postLowBatteryNotification(device);
}

}
