/*
 * Sends notification requests to the desktop service, one D-Bus call at a time. A request comes in
 * on the centre's queue, is enqueued on the main thread and sends its call when its turn comes;
 * the reply is handled there, the completion goes back to the centre's queue, and the next request
 * starts. Every enqueued request must therefore call send() once, because only a reply clears the
 * busy flag. Activated notifications come back as signals and are matched to their requests
 * through the ids kept from earlier replies.
 */
#include "platform/usernotifications/NotificationBackendDBus.h"

#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadChecks.h"

#include <deque>
#include <map>

namespace platform {

namespace {

constexpr const char* serviceName = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interfaceName = "org.freedesktop.Notifications";
const Duration callTimeout = seconds(5);

// D-Bus errors are told apart by name, not by number, so the name is carried over and the code
// stays 0.
Error errorFrom(const DBusError& error)
{
    return Error(error.name, 0, { { Error::localizedDescriptionKey, Value(error.message) } });
}

// Notify takes its arguments by position, so their order must stay. A replacesID of 0 asks for a
// new notification, and the final -1 leaves the expiry time to the service.
DBusMethodCall notifyCall(const std::string& applicationName, uint32_t replacesID, const NotificationContent& content)
{
    DBusProperties hints;
    if (content.sound == NotificationContent::Sound::defaultSound)
        hints["sound-name"] = DBusValue::string("message-new-instant");
    return { serviceName, objectPath, interfaceName, "Notify",
        { DBusValue::string(applicationName), DBusValue::uint32(replacesID), DBusValue::string(""), DBusValue::string(content.title),
            DBusValue::string(content.subtitle), DBusValue::strings({ "default", "" }), DBusValue::properties(hints), DBusValue::int32(-1) },
        callTimeout };
}

}

// The main thread's side: the connection, the ids the service gave, the requests waiting their turn.
struct NotificationBackendDBus::Session : std::enable_shared_from_this<Session> {
    using Request = std::function<void()>;

    std::shared_ptr<DBusConnection> bus;
    std::string applicationName;
    std::shared_ptr<DispatchQueue> queue;
    ResponseHandler respond;
    // Request identifier to the id last given by the service. Filled by replies to add(), read by
    // later adds and by didInvokeAction(); entries are overwritten but not removed.
    std::map<std::string, uint32_t, std::less<>> notificationIDs;
    Subscription actionInvoked;
    Subscription callInFlight;
    std::deque<Request> waiting;
    // True from the moment a request is taken off the deque until its reply has been handled.
    bool busy = false;

    void start()
    {
        PLATFORM_ASSERT_MAIN_THREAD();
        // The session owns this subscription, so a strong capture would make a cycle and keep the
        // session alive for good.
        actionInvoked = bus->matchSignal({ .sender = serviceName, .path = objectPath, .interface = interfaceName, .member = "ActionInvoked" },
            [weakSelf = weak_from_this()](const DBusSignal& signal) {
                if (auto self = weakSelf.lock())
                    self->didInvokeAction(signal.arguments);
            });
    }

    // Any thread: runs `request` on the main thread once the requests before it are answered.
    void enqueue(Request request)
    {
        DispatchQueue::main()->async([self = shared_from_this(), request = std::move(request)]() mutable {
            self->waiting.push_back(std::move(request));
            self->next();
        });
    }

    void next()
    {
        // Called both when a request arrives and after each reply. While a call is out, a new
        // request just stays in the deque until the reply calls this again.
        if (busy || waiting.empty())
            return;
        busy = true;
        auto request = std::move(waiting.front());
        waiting.pop_front();
        request();
    }

    // Main thread: the one call of the request that runs now; `answered` gets the reply, then
    // the next request runs.
    void send(DBusMethodCall call, std::function<void(const DBusReply&)> answered)
    {
        callInFlight = bus->call(std::move(call), [self = shared_from_this(), answered = std::move(answered)](const DBusReply& reply) {
            // The order matters: the reply is handled first, so that an id it brings is stored
            // before the next request looks it up, and busy is cleared before next(), which would
            // otherwise return at once.
            answered(reply);
            self->busy = false;
            self->next();
        });
    }

    void didInvokeAction(const DBusValue::Elements& arguments)
    {
        if (arguments.size() < 2 || !arguments[1].stringValue())
            return;
        const auto id = arguments[0].unsignedValue();
        // The map is keyed the other way round, hence the search by value. An id that was not
        // stored here matches nothing and the signal is dropped.
        for (const auto& [identifier, notificationID] : notificationIDs) {
            if (notificationID == id) {
                // Handler and response are copied into the block, as it runs later on another
                // queue, when the signal may be gone.
                queue->async([respond = respond, response = NotificationResponse { identifier, *arguments[1].stringValue() }] { respond(response); });
                return;
            }
        }
    }
};

std::shared_ptr<NotificationBackendDBus> NotificationBackendDBus::connect(std::string applicationName, std::shared_ptr<DispatchQueue> queue, ResponseHandler respond)
{
    auto bus = DBusConnection::sessionBus();
    if (!bus)
        return nullptr;
    auto session = std::make_shared<Session>();
    session->bus = std::move(bus);
    session->applicationName = std::move(applicationName);
    session->queue = std::move(queue);
    session->respond = std::move(respond);
    // start() must run on the main thread. Posting it before the backend is returned puts it ahead
    // of every request, so the signal is matched before the first Notify goes out.
    DispatchQueue::main()->async([session] { session->start(); });
    return std::make_shared<NotificationBackendDBus>(std::move(session));
}

NotificationBackendDBus::NotificationBackendDBus(std::shared_ptr<Session> session)
    : m_session(std::move(session))
{
}

NotificationBackendDBus::~NotificationBackendDBus()
{
    // The empty block is there for its capture: it carries the backend's reference to the main
    // thread and releases it there.
    DispatchQueue::main()->async([session = std::move(m_session)] { });
}

void NotificationBackendDBus::requestAuthorization(AuthorizationCompletion completion)
{
    // A raw pointer, because the request is stored in the session's own deque, where a shared one
    // would form a cycle. The blocks in enqueue() and send() hold the session while this runs.
    m_session->enqueue([session = m_session.get(), completion = std::move(completion)] {
        session->send({ serviceName, objectPath, interfaceName, "GetCapabilities", {}, callTimeout },
            [queue = session->queue, completion](const DBusReply& reply) {
                // Only success or failure of the call counts; the capabilities in the reply are
                // not read.
                std::optional<Error> error;
                if (reply.error)
                    error = errorFrom(*reply.error);
                queue->async([completion, error] { completion(!error, error); });
            });
    });
}

void NotificationBackendDBus::add(const NotificationRequest& request, AddCompletion completion)
{
    m_session->enqueue([session = m_session.get(), request, completion = std::move(completion)] {
        // Looked up when the request runs, not when add() is called. Two quick adds of "a" thus
        // send 0 first and, if the service answers 7, then 7, replacing the first notification.
        auto known = session->notificationIDs.find(request.identifier);
        const uint32_t replacesID = known == session->notificationIDs.end() ? 0 : known->second;
        session->send(notifyCall(session->applicationName, replacesID, request.content),
            [session, identifier = request.identifier, completion](const DBusReply& reply) {
                std::optional<Error> error;
                if (reply.error)
                    error = errorFrom(*reply.error);
                else if (auto id = reply.arguments.empty() ? std::nullopt : reply.arguments[0].unsignedValue())
                    session->notificationIDs[identifier] = static_cast<uint32_t>(*id);
                session->queue->async([completion, error] { completion(error); });
            });
    });
}

}
