/*
 * Drives an sd-bus connection from the main run loop, for calls and signals going out and for
 * objects exported to other processes. Input on the socket, a timer and follow-up turns all lead
 * to process(), which lets sd-bus dispatch to the callbacks here; each path that queues output
 * ends in afterSend(). Incoming method calls reach handleMessage() through one fallback at "/" and
 * are answered from the export and manager maps. Calls, matches, exports and managers each return
 * a Subscription whose cancellation undoes them by identifier or drops the handler. Apart from the
 * shared-bus map, which has a mutex, this state belongs to the main thread.
 */
#include "platform/dbus/DBusConnection.h"

#include "platform/dbus/DBusMessageReader.h"
#include "platform/dbus/DBusMessageWriter.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/RunLoopTimer.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/log/LogHandle.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <systemd/sd-bus.h>

namespace platform {

namespace {

constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* objectManagerInterface = "org.freedesktop.DBus.ObjectManager";
constexpr const char* noReplyError = "org.freedesktop.DBus.Error.NoReply";

const LogHandle& dbusLog()
{
    return LogHandle::named("platform", "DBus");
}

// sd-bus getters return null for a header field the message lacks, such as the interface of a
// method call, and a std::string must not be built from null.
std::string text(const char* value)
{
    return value ? value : "";
}

// Uses the clock of the deadlines from sd_bus_get_timeout(), so the two can be subtracted. 12 s
// and 500,000,000 ns give 12,500,000.
std::uint64_t monotonicMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1'000'000 + std::uint64_t(now.tv_nsec) / 1000;
}

// Prefers the error the peer sent. Without one, the negative errno in `result` supplies the text
// under the generic Failed name; a result that is not negative is described as EIO.
DBusError errorOf(const sd_bus_error* error, int result)
{
    if (error && error->name)
        return { error->name, text(error->message) };
    return { "org.freedesktop.DBus.Error.Failed", std::strerror(result < 0 ? -result : EIO) };
}

// Turns both kinds of failure, an error reply and arguments that cannot be decoded, into
// DBusReply::error, so handlers have one place to check.
DBusReply replyOf(sd_bus_message* message)
{
    if (const sd_bus_error* error = sd_bus_message_get_error(message))
        return { errorOf(error, -EIO), {} };
    auto arguments = DBusMessageReader(message).readAll();
    if (!arguments)
        return { DBusError { "org.freedesktop.DBus.Error.InvalidArgs", "the reply could not be read" }, {} };
    return { std::nullopt, std::move(*arguments) };
}

// A call in flight. The reply and the timeout race; whichever comes first takes the handler.
struct PendingCall {
    // Null once the call has been answered or cancelled; finish() then reports nothing.
    std::function<void(const DBusReply&)> handler;
    // Stays null when the call failed before it was sent.
    std::shared_ptr<RunLoopTimer> timer;

    void finish(const DBusReply& reply)
    {
        // Emptied before it is run, so a second finish(), or one reached from inside the handler,
        // finds nothing to call.
        auto taken = std::exchange(handler, nullptr);
        if (timer)
            timer->invalidate();
        if (taken)
            taken(reply);
    }
};

// The userdata of a match slot. sd-bus holds only a raw pointer to it, so the Registration of the
// slot keeps it alive.
struct SignalMatch {
    std::function<void(const DBusSignal&)> handler;
};

int signalCallback(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    auto* match = static_cast<SignalMatch*>(userdata);
    auto arguments = DBusMessageReader(message).readAll();
    if (!arguments) {
        dbusLog().error("Ignoring the signal %@.%@ from %@: its arguments could not be read", text(sd_bus_message_get_interface(message)),
            text(sd_bus_message_get_member(message)), text(sd_bus_message_get_sender(message)));
        // Zero even for a signal that was dropped: a positive result would tell sd-bus the message
        // is dealt with and keep it from other matches.
        return 0;
    }
    match->handler({ text(sd_bus_message_get_sender(message)), text(sd_bus_message_get_path(message)),
        text(sd_bus_message_get_interface(message)), text(sd_bus_message_get_member(message)), std::move(*arguments) });
    return 0;
}

// A message ready to send, unreferenced on every path.
struct MessagePointer {
    // Null until creation succeeds; unreferencing null does nothing, so early failures need no
    // special case.
    sd_bus_message* message = nullptr;
    ~MessagePointer() { sd_bus_message_unref(message); }
};

}

// Ties a slot to the object its userdata points to. Erasing the entry from m_registrations is what
// ends the match.
struct DBusConnection::Registration {
    sd_bus_slot* slot = nullptr;
    std::shared_ptr<void> state;
    // The destructor body runs before the members are destroyed, so the slot's reference is given
    // up before `state` is.
    ~Registration() { sd_bus_slot_unref(slot); }
};

// An exported object, with its interfaces keyed by name. The path is repeated here because
// unexport() starts from the identifier alone.
struct DBusConnection::Export {
    std::string path;
    std::map<std::string, DBusInterface> interfaces;
};

// Keeps one connection for each `open` function. It is replaced when it is missing, has been
// closed, or was opened while the environment variable held another address; callers that still
// hold the old one keep it.
std::shared_ptr<DBusConnection> DBusConnection::sharedBus(int (*open)(sd_bus**), const char* addressVariable, const char* what)
{
    struct Shared {
        std::shared_ptr<DBusConnection> connection;
        std::string address;
    };
    static std::mutex mutex;
    static std::map<int (*)(sd_bus**), Shared> connections;
    std::lock_guard lock(mutex);
    auto& shared = connections[open];
    const std::string address = text(std::getenv(addressVariable));
    if (!shared.connection || !shared.connection->isConnected() || shared.address != address) {
        sd_bus* raw = nullptr;
        int result = open(&raw);
        // A failed open stores null, so the next caller tries again instead of getting a
        // remembered failure.
        shared = { start(raw, result, what), address };
    }
    return shared.connection;
}

std::shared_ptr<DBusConnection> DBusConnection::systemBus()
{
    return sharedBus(sd_bus_open_system, "DBUS_SYSTEM_BUS_ADDRESS", "the system bus");
}

std::shared_ptr<DBusConnection> DBusConnection::sessionBus()
{
    return sharedBus(sd_bus_open_user, "DBUS_SESSION_BUS_ADDRESS", "the session bus");
}

// Opens a private connection that is not shared between callers. Each step runs only if the one
// before succeeded, and start() receives the first error.
std::shared_ptr<DBusConnection> DBusConnection::connect(const std::string& address)
{
    sd_bus* raw = nullptr;
    int result = sd_bus_new(&raw);
    if (result >= 0)
        result = sd_bus_set_address(raw, address.c_str());
    // Makes sd-bus introduce itself to a bus daemon; without it the other end would be treated as
    // a direct peer. It has to be set before the bus is started.
    if (result >= 0)
        result = sd_bus_set_bus_client(raw, true);
    if (result >= 0)
        result = sd_bus_start(raw);
    return start(raw, result, address.c_str());
}

// Takes over the caller's reference to `bus`, whether or not opening succeeded. `bus` may be null
// after a failure.
std::shared_ptr<DBusConnection> DBusConnection::start(sd_bus* bus, int openResult, const char* what)
{
    if (openResult < 0) {
        dbusLog().debug("Cannot connect to %@: %@", std::string(what), std::string(std::strerror(-openResult)));
        sd_bus_unref(bus);
        return nullptr;
    }
    // watch() uses weak_from_this(), which works only once a shared_ptr owns the object, so it
    // cannot be called from the constructor.
    std::shared_ptr<DBusConnection> connection(new DBusConnection(bus));
    connection->watch();
    return connection;
}

DBusConnection::DBusConnection(sd_bus* bus)
    : m_bus(bus)
{
}

// Stops the run loop sources first, then releases the slots, and closes the bus last, since the
// slots belong to it.
DBusConnection::~DBusConnection()
{
    m_watch.reset();
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    m_registrations.clear();
    sd_bus_slot_unref(m_fallbackSlot);
    // What was sent goes out; a connection still starting is not waited for.
    if (m_connected && sd_bus_is_ready(m_bus) > 0)
        sd_bus_flush(m_bus);
    sd_bus_close_unref(m_bus);
}

bool DBusConnection::isConnected() const
{
    return m_connected;
}

void DBusConnection::watch()
{
    // The run loop gets only a weak reference; a strong one would keep the connection alive for as
    // long as it is watched.
    m_watch = RunLoop::main().addFileDescriptor(sd_bus_get_fd(m_bus), [weakThis = weak_from_this()] {
        if (auto self = weakThis.lock())
            self->process();
    });
    // The connection may have read or queued something while it started.
    RunLoop::main().perform([weakThis = weak_from_this()] {
        if (auto self = weakThis.lock())
            self->process();
    });
}

// Dispatches all that sd-bus has ready, then arranges the next wake-up: a further turn for unsent
// output and a timer for sd-bus's nearest deadline.
void DBusConnection::process()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Cleared before anything is dispatched, so that afterSend() can ask for another turn during
    // this one.
    m_processScheduled = false;
    if (!m_connected)
        return;
    int result;
    // Each call handles at most a little work and returns a positive number while there may be
    // more. Stopping early could leave messages already read from the socket waiting, with no new
    // input to wake the run loop.
    while ((result = sd_bus_process(m_bus, nullptr)) > 0) { }
    if (result < 0) {
        closed(result);
        return;
    }
    afterSend();
    std::uint64_t deadline = UINT64_MAX;
    sd_bus_get_timeout(m_bus, &deadline);
    // Many turns leave the deadline as it was, and the timer already set then still serves.
    if (deadline == m_timeoutDeadline)
        return;
    m_timeoutDeadline = deadline;
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    m_timeoutTimer = nullptr;
    if (deadline == UINT64_MAX)
        return;
    const std::uint64_t now = monotonicMicroseconds();
    // The deadline is an absolute time: 12,500,000 at a `now` of 12,000,000 waits 500,000
    // microseconds. One already past waits zero, as the unsigned subtraction would wrap around.
    const auto delay = std::chrono::microseconds(deadline > now ? deadline - now : 0);
    m_timeoutTimer = RunLoopTimer::scheduledTimer(delay, false, [weakThis = weak_from_this()](RunLoopTimer&) {
        if (auto self = weakThis.lock()) {
            // The timer has been used up. Forgetting its deadline makes process() set a new one
            // even if sd-bus reports the same deadline again.
            self->m_timeoutDeadline = UINT64_MAX;
            self->process();
        }
    });
}

// Leaves the sd-bus object in place until the destructor, but m_connected now turns later sends
// into failures or no-ops. The watch must go, because a closed socket would keep reporting itself
// readable.
void DBusConnection::closed(int result)
{
    dbusLog().info("The bus closed the connection: %@", std::string(std::strerror(-result)));
    m_connected = false;
    m_watch.reset();
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
}

void DBusConnection::afterSend()
{
    // The run loop watches for input only: while sd-bus still has output queued (the socket was
    // full), it is given another turn soon.
    if (m_processScheduled || !m_connected || !(sd_bus_get_events(m_bus) & POLLOUT))
        return;
    // Limits this to one pending turn however many messages are sent. process() calls afterSend()
    // again, so the turns repeat until the output is gone.
    m_processScheduled = true;
    RunLoop::main().perform([weakThis = weak_from_this()] {
        if (auto self = weakThis.lock())
            self->process();
    });
}

// Takes over the caller's reference to `slot` and stores it with its state under a new identifier.
// Cancelling after the connection is gone does nothing, as the destructor has already cleared the
// entries.
Subscription DBusConnection::registration(sd_bus_slot* slot, std::shared_ptr<void> state)
{
    // Registrations, exports and managers draw on the same counter, and an identifier is not
    // reused.
    const auto identifier = ++m_lastIdentifier;
    auto entry = std::make_shared<Registration>();
    entry->slot = slot;
    entry->state = std::move(state);
    m_registrations.emplace(identifier, std::move(entry));
    return Subscription([weakThis = weak_from_this(), identifier] {
        PLATFORM_ASSERT_MAIN_THREAD();
        if (auto self = weakThis.lock())
            self->m_registrations.erase(identifier);
    });
}

// Sends the call and reports exactly one result to the handler unless it is cancelled first: the
// reply, a timeout, or a local failure. Cancelling only silences the handler; a message already
// handed to sd-bus still goes out.
Subscription DBusConnection::call(DBusMethodCall call, std::function<void(const DBusReply&)> handler)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto pending = std::make_shared<PendingCall>();
    pending->handler = std::move(handler);
    auto fail = [&](DBusError error) {
        // Even an immediate failure is reported from a later turn, so the handler does not run
        // before the caller has received its Subscription.
        RunLoop::main().perform([pending, error = std::move(error)] { pending->finish({ error, {} }); });
        return Subscription([pending] { pending->handler = nullptr; });
    };
    if (!m_connected)
        return fail({ "org.freedesktop.DBus.Error.Disconnected", "the bus closed the connection" });

    MessagePointer message;
    int result = sd_bus_message_new_method_call(m_bus, &message.message, call.destination.c_str(), call.path.c_str(),
        call.interface.empty() ? nullptr : call.interface.c_str(), call.member.c_str());
    if (result >= 0)
        result = DBusMessageWriter(message.message).append(call.arguments);
    // sd-bus's own timeout only collects the slot after ours has answered.
    const auto busTimeout = std::chrono::duration_cast<std::chrono::microseconds>(call.timeout).count() + 5'000'000;
    sd_bus_slot* slot = nullptr;
    // sd-bus carries a plain pointer, so a heap copy of the shared_ptr gives the slot its own
    // share in the pending call.
    auto* userdata = new std::shared_ptr<PendingCall>(pending);
    if (result >= 0) {
        result = sd_bus_call_async(m_bus, &slot, message.message, [](sd_bus_message* reply, void* userdata, sd_bus_error*) {
            (*static_cast<std::shared_ptr<PendingCall>*>(userdata))->finish(replyOf(reply));
            return 0;
        }, userdata, std::uint64_t(busTimeout));
    }
    if (result < 0) {
        // No slot exists to run the destroy callback in this case, so the copy is freed by hand.
        delete userdata;
        return fail(errorOf(nullptr, result));
    }
    // The bus owns the slot from here, and the slot its copy of `pending`.
    sd_bus_slot_set_destroy_callback(slot, [](void* userdata) { delete static_cast<std::shared_ptr<PendingCall>*>(userdata); });
    // A floating slot is kept by the bus rather than by its creator, so the reference held here
    // can be dropped on the next line without cancelling the call.
    sd_bus_slot_set_floating(slot, 1);
    sd_bus_slot_unref(slot);
    // With a timeout of 25 s this fires at 25 s and reports NoReply; sd-bus gives up at 30 s and
    // its callback finds no handler. The reference is weak because `pending` owns the timer, and a
    // strong one would form a cycle.
    pending->timer = RunLoopTimer::scheduledTimer(call.timeout, false, [weakPending = std::weak_ptr(pending), member = call.member](RunLoopTimer&) {
        if (auto pending = weakPending.lock())
            pending->finish({ DBusError { noReplyError, "no reply to " + member + " in time" }, {} });
    });
    afterSend();
    return Subscription([weakPending = std::weak_ptr(pending)] {
        if (auto pending = weakPending.lock()) {
            pending->handler = nullptr;
            if (pending->timer)
                pending->timer->invalidate();
        }
    });
}

// Gives an empty Subscription when the connection is closed or sd-bus rejects the rule; the
// handler is then not called and the caller gets no other notice.
Subscription DBusConnection::matchSignal(const DBusMatchRule& rule, std::function<void(const DBusSignal&)> handler)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_connected)
        return {};
    auto match = std::make_shared<SignalMatch>(SignalMatch { std::move(handler) });
    sd_bus_slot* slot = nullptr;
    // The asynchronous form: the bus learns the rule without this call waiting for it.
    int result = sd_bus_add_match_async(m_bus, &slot, rule.text().c_str(), signalCallback, nullptr, match.get());
    if (result < 0) {
        dbusLog().error("Cannot watch the signals %@: %@", rule.text(), std::string(std::strerror(-result)));
        return {};
    }
    afterSend();
    return registration(slot, std::move(match));
}

// Reports the current owner of `name`, then each change, with an empty string for no owner. On a
// closed connection the matches are empty, but the failed call still reports the empty string
// once.
Subscription DBusConnection::watchNameOwner(const std::string& name, std::function<void(const std::string& owner)> handler)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The first report, then only changes: the owner call and the signal may tell the same.
    struct State {
        std::function<void(const std::string&)> handler;
        // Nothing until the first report. This differs from an empty string, so a name that has no
        // owner at the start is still reported.
        std::optional<std::string> owner;
        void report(const std::string& newOwner)
        {
            if (owner == newOwner)
                return;
            owner = newOwner;
            handler(newOwner);
        }
    };
    auto state = std::make_shared<State>(State { std::move(handler), std::nullopt });
    // The match is sent before GetNameOwner: in the other order, a change between the answer and
    // the match would be missed.
    auto changes = matchSignal({ .sender = "org.freedesktop.DBus", .path = "/org/freedesktop/DBus", .interface = "org.freedesktop.DBus",
                                   .member = "NameOwnerChanged", .arg0 = name },
        [state](const DBusSignal& signal) {
            // The arguments are the name, its old owner and its new owner. The last is empty when
            // the name was given up.
            if (signal.arguments.size() == 3 && signal.arguments[2].stringValue())
                state->report(*signal.arguments[2].stringValue());
        });
    // A closed connection sees no owner any more; sd-bus tells with a local signal.
    auto disconnected = matchSignal({ .sender = "org.freedesktop.DBus.Local", .interface = "org.freedesktop.DBus.Local", .member = "Disconnected" },
        [state](const DBusSignal&) { state->report(std::string()); });
    auto current = call({ "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner", { DBusValue::string(name) } },
        [state](const DBusReply& reply) {
            const auto* owner = !reply.error && reply.arguments.size() == 1 ? reply.arguments[0].stringValue() : nullptr;
            // Any error counts as no owner, including the one the bus returns for a name nobody
            // holds. If ":1.5" is reported here and a signal then names ":1.5" too, report() drops
            // the second.
            state->report(owner ? *owner : std::string());
        });
    auto all = std::make_shared<std::vector<Subscription>>();
    all->push_back(std::move(changes));
    all->push_back(std::move(disconnected));
    all->push_back(std::move(current));
    // The three subscriptions share one lifetime: clearing the vector destroys them together.
    return Subscription([all] { all->clear(); });
}

// Passes the handler either a value or an error, never both. The value is taken out of the variant
// that the Get method wraps it in.
Subscription DBusConnection::getProperty(const std::string& destination, const std::string& path, const std::string& interface,
    const std::string& name, std::function<void(const std::optional<DBusValue>&, const std::optional<DBusError>&)> handler)
{
    return call({ destination, path, propertiesInterface, "Get", { DBusValue::string(interface), DBusValue::string(name) } },
        [handler = std::move(handler)](const DBusReply& reply) {
            if (reply.error)
                return handler(std::nullopt, reply.error);
            if (reply.arguments.size() != 1 || reply.arguments[0].type() != 'v')
                return handler(std::nullopt, DBusError { "org.freedesktop.DBus.Error.InvalidSignature", "the property reply is not a variant" });
            handler(reply.arguments[0].unwrapped(), std::nullopt);
        });
}

// Unpacks the reply into path, then interface, then properties. A reply of the wrong type is
// reported as an error, not as an empty set of objects.
Subscription DBusConnection::getManagedObjects(const std::string& destination, const std::string& path,
    std::function<void(const std::optional<DBusManagedObjects>&, const std::optional<DBusError>&)> handler)
{
    return call({ destination, path, objectManagerInterface, "GetManagedObjects" }, [handler = std::move(handler)](const DBusReply& reply) {
        if (reply.error)
            return handler(std::nullopt, reply.error);
        auto objects = reply.arguments.size() == 1 ? reply.arguments[0].propertiesValue() : std::nullopt;
        if (!objects || reply.arguments[0].elementSignature() != "{oa{sa{sv}}}")
            return handler(std::nullopt, DBusError { "org.freedesktop.DBus.Error.InvalidSignature", "the managed objects are not of type a{oa{sa{sv}}}" });
        DBusManagedObjects managed;
        for (const auto& [objectPath, interfaces] : *objects) {
            // Creates the entry even if the object lists no interfaces, so its path is still
            // reported.
            auto& entry = managed[objectPath];
            // The dereference below relies on the signature check above, which established that
            // each value is a dictionary of interfaces.
            const auto byInterface = interfaces.propertiesValue();
            for (const auto& [interfaceName, properties] : *byInterface)
                entry[interfaceName] = properties.propertiesValue().value_or(DBusProperties {});
        }
        handler(managed, std::nullopt);
    });
}

// Asks for the name without waiting in line for it. Cancelling drops the handler and gives the
// name back, whether or not the answer has arrived.
Subscription DBusConnection::requestName(const std::string& name, std::function<void(bool owned)> handler)
{
    static constexpr std::uint32_t doNotQueue = 4;
    static constexpr std::uint32_t primaryOwner = 1;
    auto request = call({ "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName", { DBusValue::string(name), DBusValue::uint32(doNotQueue) } },
        [handler = std::move(handler)](const DBusReply& reply) {
            // Only result 1 counts as owned. If another connection holds the name, the bus answers
            // 3 and the handler gets false.
            handler(!reply.error && reply.arguments.size() == 1 && reply.arguments[0].unsignedValue() == primaryOwner);
        });
    return Subscription([weakThis = weak_from_this(), name, request = std::make_shared<Subscription>(std::move(request))] {
        request->reset();
        auto self = weakThis.lock();
        // A closed connection has nothing to release, since the bus drops a client's names when it
        // leaves.
        if (!self || !self->m_connected)
            return;
        // The answer is of no interest, so the Subscription may end with this scope; the message
        // has been queued by then.
        auto release = self->call({ "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName", { DBusValue::string(name) } }, [](const DBusReply&) { });
    });
}

// Installed by the first export or manager and kept until the destructor. Later calls find the
// slot and return.
void DBusConnection::ensureFallback()
{
    if (m_fallbackSlot || !m_connected)
        return;
    // A fallback at "/" covers every path, so objects can come and go in the maps without a slot
    // of their own. The slot carries a plain `this`, which is why the destructor releases it.
    sd_bus_add_fallback(m_bus, &m_fallbackSlot, "/", [](sd_bus_message* message, void* userdata, sd_bus_error* error) {
        return objectCallback(message, userdata, error);
    }, this);
}

// 1 tells sd-bus the call has been answered. 0 lets it carry on and, if nothing else takes the
// call, send its own error for an unknown object or method.
int DBusConnection::objectCallback(sd_bus_message* message, void* userdata, void*)
{
    return static_cast<DBusConnection*>(userdata)->handleMessage(message) ? 1 : 0;
}

// Returns whether the call was dealt with, error replies included. The standard interfaces are
// tried first, so they work without appearing among an object's own interfaces.
bool DBusConnection::handleMessage(sd_bus_message* message)
{
    const std::string path = text(sd_bus_message_get_path(message));
    const std::string interface = text(sd_bus_message_get_interface(message));
    const std::string member = text(sd_bus_message_get_member(message));
    auto arguments = DBusMessageReader(message).readAll();
    if (!arguments) {
        reply(message, { DBusError { "org.freedesktop.DBus.Error.InvalidArgs", "the arguments could not be read" }, {} });
        return true;
    }
    if (interface == propertiesInterface)
        return handleProperties(message, path, member, *arguments);
    if (interface == objectManagerInterface && member == "GetManagedObjects")
        return handleManagedObjects(message, path);
    auto exported = m_exportsByPath.find(path);
    if (exported == m_exportsByPath.end())
        return false;
    auto object = m_exports.at(exported->second);
    for (const auto& [name, candidate] : object->interfaces) {
        // D-Bus lets a method call omit the interface. The first interface in name order that has
        // the member then answers.
        if (!interface.empty() && name != interface)
            continue;
        if (auto method = candidate.methods.find(member); method != candidate.methods.end()) {
            // The function is copied, and `object` above holds its own reference, because the
            // handler may unexport the object or replace the interface while it runs.
            auto answer = method->second;
            reply(message, answer(*arguments));
            return true;
        }
    }
    return false;
}

// Answers from the stored properties without calling into the exporter, so values are as fresh as
// the last setProperties(). Paths without an export are left to sd-bus.
bool DBusConnection::handleProperties(sd_bus_message* message, const std::string& path, const std::string& member, const DBusValue::Elements& arguments)
{
    auto exported = m_exportsByPath.find(path);
    if (exported == m_exportsByPath.end())
        return false;
    const auto& interfaces = m_exports.at(exported->second)->interfaces;
    // A missing or non-string first argument becomes null and ends up as UnknownInterface.
    const auto* interfaceName = !arguments.empty() ? arguments[0].stringValue() : nullptr;
    auto found = interfaceName ? interfaces.find(*interfaceName) : interfaces.end();
    if (found == interfaces.end()) {
        reply(message, { DBusError { "org.freedesktop.DBus.Error.UnknownInterface", "no such interface" }, {} });
        return true;
    }
    const auto& properties = found->second.properties;
    if (member == "GetAll") {
        reply(message, { std::nullopt, { DBusValue::properties(properties) } });
        return true;
    }
    // The name is checked before the member, so setting a property that does not exist gives
    // UnknownProperty and setting an existing one gives PropertyReadOnly.
    const auto* name = arguments.size() >= 2 ? arguments[1].stringValue() : nullptr;
    auto property = name ? properties.find(*name) : properties.end();
    if (property == properties.end())
        reply(message, { DBusError { "org.freedesktop.DBus.Error.UnknownProperty", "no such property" }, {} });
    else if (member == "Get")
        reply(message, { std::nullopt, { DBusValue::variant(property->second) } });
    else
        reply(message, { DBusError { "org.freedesktop.DBus.Error.PropertyReadOnly", "the property cannot be set" }, {} });
    return true;
}

// Builds the same a{oa{sa{sv}}} shape that getManagedObjects() unpacks. A path without a manager
// is refused even if an object is exported there.
bool DBusConnection::handleManagedObjects(sd_bus_message* message, const std::string& path)
{
    if (!m_managers.contains(path))
        return false;
    DBusValue::Elements objects;
    for (const auto& [objectPath, interfaces] : managedObjectsBelow(path)) {
        DBusValue::Elements entries;
        for (const auto& [name, properties] : interfaces)
            entries.push_back(DBusValue::entry(DBusValue::string(name), DBusValue::properties(properties)));
        objects.push_back(DBusValue::entry(DBusValue::objectPath(objectPath), DBusValue::array("{sa{sv}}", std::move(entries))));
    }
    reply(message, { std::nullopt, { DBusValue::array("{oa{sa{sv}}}", std::move(objects)) } });
    return true;
}

namespace {

// Tests for a strict descendant by whole path elements. "/a/b" is below "/a", but "/ab" is not, as
// the character after the prefix is 'b', and neither is "/a" itself.
bool isBelow(const std::string& path, const std::string& ancestor)
{
    // The root already ends in a slash, so the check for a separator after the prefix would fail
    // for "/a".
    if (ancestor == "/")
        return path != "/";
    return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 && path[ancestor.size()] == '/';
}

// Names the element type explicitly, since an empty array has no element to take it from.
DBusValue interfacesValue(const std::map<std::string, DBusInterface>& interfaces)
{
    DBusValue::Elements entries;
    for (const auto& [name, interface] : interfaces)
        entries.push_back(DBusValue::entry(DBusValue::string(name), DBusValue::properties(interface.properties)));
    return DBusValue::array("{sa{sv}}", std::move(entries));
}

}

// Leaves out the manager's own path and objects that have no interfaces left, because an entry is
// made only when an interface is stored in it.
DBusManagedObjects DBusConnection::managedObjectsBelow(const std::string& managerPath) const
{
    DBusManagedObjects objects;
    for (const auto& [path, identifier] : m_exportsByPath) {
        if (!isBelow(path, managerPath))
            continue;
        for (const auto& [name, interface] : m_exports.at(identifier)->interfaces)
            objects[path][name] = interface.properties;
    }
    return objects;
}

// Finds the manager that announces changes at `path`, or null. The pointer refers to a key of
// m_managers and is good only until that entry is erased.
const std::string* DBusConnection::managerAbove(const std::string& path) const
{
    const std::string* nearest = nullptr;
    for (const auto& [managerPath, identifier] : m_managers) {
        // All candidates are ancestors of the same path, so the longest is the deepest: for
        // "/a/b", "/a" wins over "/".
        if (isBelow(path, managerPath) && (!nearest || managerPath.size() > nearest->size()))
            nearest = &managerPath;
    }
    return nearest;
}

// Sends the result or the error for `call`. A failure to build or send it is only logged, and the
// caller on the other side gets no answer from here.
void DBusConnection::reply(sd_bus_message* call, const DBusReply& answer)
{
    // The sender may have marked the call as needing no reply.
    if (sd_bus_message_get_expect_reply(call) <= 0)
        return;
    int result;
    if (answer.error) {
        // The message goes through "%s" so that a percent sign in it is not read as a format.
        result = sd_bus_reply_method_errorf(call, answer.error->name.c_str(), "%s", answer.error->message.c_str());
    } else {
        MessagePointer message;
        result = sd_bus_message_new_method_return(call, &message.message);
        if (result >= 0)
            result = DBusMessageWriter(message.message).append(answer.arguments);
        if (result >= 0)
            result = sd_bus_send(nullptr, message.message, nullptr);
    }
    if (result < 0)
        dbusLog().error("Cannot reply to %@: %@", text(sd_bus_message_get_member(call)), std::string(std::strerror(-result)));
    afterSend();
}

// One object per path: a second export is refused with an empty Subscription and the first stays.
// If two interfaces share a name, the later one is kept.
Subscription DBusConnection::exportObject(const std::string& path, std::vector<DBusInterface> interfaces)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_exportsByPath.contains(path)) {
        dbusLog().error("Cannot export a second object at %@", path);
        return {};
    }
    ensureFallback();
    auto object = std::make_shared<Export>();
    object->path = path;
    for (auto& interface : interfaces) {
        // The key is copied first because the interface, its name included, is moved from in the
        // same call.
        auto name = interface.name;
        object->interfaces.insert_or_assign(std::move(name), std::move(interface));
    }
    const auto identifier = ++m_lastIdentifier;
    m_exports.emplace(identifier, object);
    m_exportsByPath.emplace(path, identifier);
    // The maps are filled by now, so a client that asks for the object after this signal will find
    // it.
    if (const auto* manager = managerAbove(path))
        emitSignal(*manager, objectManagerInterface, "InterfacesAdded", { DBusValue::objectPath(path), interfacesValue(object->interfaces) });
    return Subscription([weakThis = weak_from_this(), identifier] {
        PLATFORM_ASSERT_MAIN_THREAD();
        if (auto self = weakThis.lock())
            self->unexport(identifier);
    });
}

// Works by identifier, so cancelling an old export cannot remove a newer object at the same path.
void DBusConnection::unexport(std::uint64_t identifier)
{
    auto found = m_exports.find(identifier);
    if (found == m_exports.end())
        return;
    // Keeps the object past its removal from the map, as its path and interface names are needed
    // for the signal.
    auto object = found->second;
    m_exports.erase(found);
    m_exportsByPath.erase(object->path);
    if (const auto* manager = managerAbove(object->path); manager && m_connected) {
        std::vector<std::string> names;
        for (const auto& [name, interface] : object->interfaces)
            names.push_back(name);
        emitSignal(*manager, objectManagerInterface, "InterfacesRemoved", { DBusValue::objectPath(object->path), DBusValue::strings(names) });
    }
}

// Adds an interface to an exported object, or replaces the one with that name, and announces it
// either way. An unknown path is ignored.
void DBusConnection::addInterface(const std::string& path, DBusInterface interface)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto exported = m_exportsByPath.find(path);
    if (exported == m_exportsByPath.end())
        return;
    // Copied before the move below. The signal lists just this interface, not those the object
    // already had.
    std::map<std::string, DBusInterface> added;
    added.emplace(interface.name, interface);
    auto name = interface.name;
    m_exports.at(exported->second)->interfaces.insert_or_assign(std::move(name), std::move(interface));
    if (const auto* manager = managerAbove(path))
        emitSignal(*manager, objectManagerInterface, "InterfacesAdded", { DBusValue::objectPath(path), interfacesValue(added) });
}

void DBusConnection::removeInterface(const std::string& path, const std::string& interface)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto exported = m_exportsByPath.find(path);
    // erase() returns 0 for an interface the object does not have, so no removal is announced for
    // it. The path is tested first because at() throws for a missing export.
    if (exported == m_exportsByPath.end() || !m_exports.at(exported->second)->interfaces.erase(interface))
        return;
    if (const auto* manager = managerAbove(path))
        emitSignal(*manager, objectManagerInterface, "InterfacesRemoved", { DBusValue::objectPath(path), DBusValue::strings({ interface }) });
}

// Merges `changed` into the stored properties; names not mentioned keep their values and new names
// are added. An unknown path or interface is ignored.
void DBusConnection::setProperties(const std::string& path, const std::string& interface, const DBusProperties& changed, bool signalled)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto exported = m_exportsByPath.find(path);
    if (exported == m_exportsByPath.end())
        return;
    auto& interfaces = m_exports.at(exported->second)->interfaces;
    auto found = interfaces.find(interface);
    if (found == interfaces.end())
        return;
    for (const auto& [name, value] : changed)
        found->second.properties.insert_or_assign(name, value);
    // Sends the given values without comparing them to the old ones. The last argument, the list
    // of names invalidated without a value, is empty because each value is included.
    if (signalled)
        emitSignal(path, propertiesInterface, "PropertiesChanged", { DBusValue::string(interface), DBusValue::properties(changed), DBusValue::strings({}) });
}

// Makes `path` answer GetManagedObjects and send the InterfacesAdded and InterfacesRemoved signals
// of objects below it. Objects exported earlier are not announced, but they are in the answer.
Subscription DBusConnection::addObjectManager(const std::string& path)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    ensureFallback();
    const auto identifier = ++m_lastIdentifier;
    m_managers.insert_or_assign(path, identifier);
    return Subscription([weakThis = weak_from_this(), path, identifier] {
        PLATFORM_ASSERT_MAIN_THREAD();
        // A second manager at the same path takes over the entry. If the first had identifier 7
        // and the second 8, cancelling the first finds 8 and leaves it alone.
        if (auto self = weakThis.lock(); self && self->m_managers.contains(path) && self->m_managers.at(path) == identifier)
            self->m_managers.erase(path);
    });
}

// Queues a broadcast signal. On a closed connection it is dropped silently, so exports can still
// be changed then; other failures are logged and not returned.
void DBusConnection::emitSignal(const std::string& path, const std::string& interface, const std::string& member, const DBusValue::Elements& arguments)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_connected)
        return;
    MessagePointer message;
    int result = sd_bus_message_new_signal(m_bus, &message.message, path.c_str(), interface.c_str(), member.c_str());
    if (result >= 0)
        result = DBusMessageWriter(message.message).append(arguments);
    if (result >= 0)
        result = sd_bus_send(m_bus, message.message, nullptr);
    if (result < 0)
        dbusLog().error("Cannot emit %@.%@: %@", interface, member, std::string(std::strerror(-result)));
    afterSend();
}

}
