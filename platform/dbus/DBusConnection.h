#pragma once

#include "platform/base/Subscription.h"
#include "platform/dbus/DBusInterface.h"
#include "platform/dbus/DBusMatchRule.h"
#include "platform/dbus/DBusMethodCall.h"
#include "platform/dbus/DBusReply.h"
#include "platform/dbus/DBusSignal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace platform {

class RunLoopTimer;

// A process's connection to a message bus, served on the main run loop: its socket is watched
// there and its deadlines are timers on the platform clock, so nothing ever waits for the bus.
//
//     auto bus = DBusConnection::systemBus();            // nullptr when the computer has none
//     m_owner = bus->watchNameOwner("org.bluez", [](const std::string& owner) { ... });
//     m_call = bus->call({ "org.bluez", "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects" },
//         [](const DBusReply& reply) { ... });
//
// A connection also exports objects of its own: their properties (org.freedesktop.DBus.Properties
// Get and GetAll, PropertiesChanged on every change), their methods, object managers
// (GetManagedObjects, InterfacesAdded and InterfacesRemoved for the objects below them) and
// signals.
//
// Threads: every member but the factories is called on the main thread, and every handler runs
// there; destroy or reset the returned Subscriptions there too. A Subscription that outlives its
// connection cancels nothing. When the bus closes the connection, calls in flight end with an
// error, matches and exports fall silent, and isConnected() turns false.
class DBusConnection : public std::enable_shared_from_this<DBusConnection> {
public:
    // The process's one connection to the system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard
    // socket) and to the session bus (DBUS_SESSION_BUS_ADDRESS), shared by every user. Made on
    // first use, and again after the bus closed the previous one or the variable changed (a test's
    // private bus); nullptr when the bus cannot be reached (logged at debug level). Any thread.
    static std::shared_ptr<DBusConnection> systemBus();
    static std::shared_ptr<DBusConnection> sessionBus();
    // A connection of its own to the bus at `address` ("unix:path=/run/..."); nullptr when it
    // cannot be reached. Any thread.
    static std::shared_ptr<DBusConnection> connect(const std::string& address);

    ~DBusConnection();
    DBusConnection(const DBusConnection&) = delete;
    DBusConnection& operator=(const DBusConnection&) = delete;

    bool isConnected() const;

    // Sends the call; `handler` gets the reply (or error) once, unless the Subscription is reset
    // first.
    [[nodiscard]] Subscription call(DBusMethodCall call, std::function<void(const DBusReply&)> handler);
    // Calls `handler` with every signal the rule lets through.
    [[nodiscard]] Subscription matchSignal(const DBusMatchRule& rule, std::function<void(const DBusSignal&)> handler);
    // Calls `handler` with the unique name that owns `name` now (an empty text when nobody does),
    // then after every change of owner, and with an empty text when the connection closes.
    [[nodiscard]] Subscription watchNameOwner(const std::string& name, std::function<void(const std::string& owner)> handler);
    // org.freedesktop.DBus.Properties.Get; the value comes unwrapped from its variant.
    [[nodiscard]] Subscription getProperty(const std::string& destination, const std::string& path, const std::string& interface,
        const std::string& name, std::function<void(const std::optional<DBusValue>&, const std::optional<DBusError>&)> handler);
    // org.freedesktop.DBus.ObjectManager.GetManagedObjects of the manager at `path`.
    [[nodiscard]] Subscription getManagedObjects(const std::string& destination, const std::string& path,
        std::function<void(const std::optional<DBusManagedObjects>&, const std::optional<DBusError>&)> handler);

    // Asks the bus for the well-known `name` (not queued, not replacing); `handler` learns
    // whether this connection owns it now. Released with the Subscription.
    [[nodiscard]] Subscription requestName(const std::string& name, std::function<void(bool owned)> handler);
    // Exports an object at `path` with `interfaces` until the Subscription is reset, telling the
    // object manager above it, if any, both times.
    [[nodiscard]] Subscription exportObject(const std::string& path, std::vector<DBusInterface> interfaces);
    // Adds or replaces one interface of an exported object; removes one.
    void addInterface(const std::string& path, DBusInterface interface);
    void removeInterface(const std::string& path, const std::string& interface);
    // Changes properties of an exported object's interface and emits PropertiesChanged, unless
    // `signalled` is false (properties whose changes are not announced).
    void setProperties(const std::string& path, const std::string& interface, const DBusProperties& changed, bool signalled = true);
    // Serves GetManagedObjects at `path` for every exported object below it.
    [[nodiscard]] Subscription addObjectManager(const std::string& path);
    void emitSignal(const std::string& path, const std::string& interface, const std::string& member, const DBusValue::Elements& arguments);

private:
    struct Export;
    struct Registration;

    explicit DBusConnection(sd_bus* bus);
    static std::shared_ptr<DBusConnection> sharedBus(int (*open)(sd_bus**), const char* addressVariable, const char* what);
    static std::shared_ptr<DBusConnection> start(sd_bus* bus, int openResult, const char* what);
    void watch();
    void process();
    void closed(int result);
    void afterSend();
    Subscription registration(sd_bus_slot* slot, std::shared_ptr<void> state);
    void ensureFallback();
    static int objectCallback(sd_bus_message* message, void* userdata, void* error);
    bool handleMessage(sd_bus_message* message);
    bool handleProperties(sd_bus_message* message, const std::string& path, const std::string& member, const DBusValue::Elements& arguments);
    bool handleManagedObjects(sd_bus_message* message, const std::string& path);
    DBusManagedObjects managedObjectsBelow(const std::string& managerPath) const;
    const std::string* managerAbove(const std::string& path) const;
    void reply(sd_bus_message* call, const DBusReply& reply);
    void unexport(uint64_t identifier);

    sd_bus* m_bus;
    bool m_connected = true;
    Subscription m_watch;
    std::shared_ptr<RunLoopTimer> m_timeoutTimer;
    std::uint64_t m_timeoutDeadline = UINT64_MAX;
    bool m_processScheduled = false;
    sd_bus_slot* m_fallbackSlot = nullptr;
    std::uint64_t m_lastIdentifier = 0;
    std::map<std::uint64_t, std::shared_ptr<Registration>> m_registrations;
    std::map<std::string, std::uint64_t> m_exportsByPath;
    std::map<std::uint64_t, std::shared_ptr<Export>> m_exports;
    std::map<std::string, std::uint64_t> m_managers;
};

}
