/*
 * Keeps one current connection to the helper and rebuilds it on a serial queue at start, after an
 * interruption or after a failed attempt. A rebuild creates the connection, publishes it under the
 * mutex, configures and resumes it, then requests a first list for the delegate. Requests from
 * callers take the current connection under the same mutex and go out through a proxy built for
 * that one call. The mutex guards the delegate and connection pointers, while the queue keeps
 * rebuilds from overlapping.
 */
#include "framework/xpc/RemoteDeviceObserver.h"

#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Log.h"
#include "framework/xpc/ConnectionConfiguration.h"
#include "framework/xpc/DeviceObserverRemoteProxy.h"
#include "framework/xpc/LoginItemConnection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/xpc/XPCConnection.h"
#include "platform/xpc/XPCError.h"

namespace ampora {

namespace {

const platform::LogHandle& log() { return Log::frameworkLog(); }

// Also serves as the marker that isNoConnectionError compares against, so both uses must share
// this constant.
constexpr const char* noConnectionDescription = "There is no connection to the helper yet.";

std::string helperServiceName() { return std::string(applicationIdentifier) + ".Helper"; }

} // namespace

std::shared_ptr<RemoteDeviceObserver> RemoteDeviceObserver::create(bool isAsync)
{
    return create(isAsync, platform::Bundle::main());
}

std::shared_ptr<RemoteDeviceObserver> RemoteDeviceObserver::create(bool isAsync, std::shared_ptr<const platform::Bundle> mainBundle)
{
    // The constructor is protected, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr, since the retry and the weak captures rely on enable_shared_from_this.
    return std::shared_ptr<RemoteDeviceObserver>(new RemoteDeviceObserver(isAsync, std::move(mainBundle)));
}

RemoteDeviceObserver::RemoteDeviceObserver(bool isAsync, std::shared_ptr<const platform::Bundle> mainBundle)
    : m_xpcConnectionCreationQueue(platform::DispatchQueue::create(std::string(applicationIdentifier) + ".xpc-connection-creation-queue"))
    , m_isAsync(isAsync)
    , m_mainBundle(std::move(mainBundle))
{
}

RemoteDeviceObserver::~RemoteDeviceObserver() = default;

std::shared_ptr<DeviceObserverRemoteDelegate> RemoteDeviceObserver::delegate() const
{
    std::lock_guard lock(m_mutex);
    // Yields null once the delegate has been destroyed, so callers check the result.
    return m_delegate.lock();
}

void RemoteDeviceObserver::setDelegate(std::weak_ptr<DeviceObserverRemoteDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

void RemoteDeviceObserver::start()
{
    // Capturing the raw this is enough because sync returns only after the block has run.
    m_xpcConnectionCreationQueue->sync([this] { configureConnection(); });
}

void RemoteDeviceObserver::configureConnection()
{
    log().debug("configuring connection");
    std::shared_ptr<platform::XPCConnection> connection;
    try {
        connection = makeConnection();
    } catch (const platform::Error& error) {
        log().error("failed to create connection, re-attempting in 10 seconds: %@", error.localizedDescription());
        // A failed attempt leaves the previous connection pointer in place, and each failure
        // queues another attempt, so they go on every 10 seconds until one succeeds.
        scheduleRetry();
        return;
    }
    {
        // The lock ends with this block, before delegate() and xpcConnection() are called further
        // down: both take the same mutex, which is not recursive.
        std::lock_guard lock(m_mutex);
        m_xpcConnection = connection;
    }
    // The delegate is read once here, so one set later is not passed to this connection; it takes
    // effect there at the next rebuild.
    configureClientConnection(*connection, delegate());
    setInterruptionHandler(connection);
    connection->resume();

    requestFirstDevices();
}

// Only logs a failure; a list goes to whoever is the delegate when it arrives.
void RemoteDeviceObserver::requestFirstDevices()
{
    // Held weakly so that an outstanding request does not keep the observer alive. The delegate is
    // looked up when the answer arrives, and the list is dropped if either is gone.
    std::weak_ptr<RemoteDeviceObserver> weakSelf = weak_from_this();
    DevicesCompletionHandler completion = [weakSelf](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error>) {
        auto self = weakSelf.lock();
        auto delegate = self ? self->delegate() : nullptr;
        if (devices && delegate)
            delegate->didUpdateDevices(std::move(*devices));
    };
    // The error handler gets its own copy of the completion, because the original is moved into
    // the request on the next line.
    if (auto proxy = remoteObserverProxy([completion](const platform::Error& error) { completion(std::nullopt, error); }))
        proxy->devices(std::move(completion));
}

std::shared_ptr<DeviceObserverRemote> RemoteDeviceObserver::remoteObserverProxy(ErrorHandler errorHandler)
{
    auto handler = [errorHandler = std::move(errorHandler)](const platform::Error& error) {
        log().error("error: %@", error.localizedDescription());
        if (errorHandler)
            errorHandler(error);
    };
    // The local shared_ptr keeps this connection alive while the proxy is made, even if a rebuild
    // swaps the member meanwhile.
    auto connection = xpcConnection();
    if (!connection) {
        handler(platform::XPCError::make(platform::XPCError::invalid, noConnectionDescription));
        return nullptr;
    }
    return std::make_shared<DeviceObserverRemoteProxy>(m_isAsync ? connection->remoteObjectProxyWithErrorHandler(std::move(handler))
                                                                 : connection->synchronousRemoteObjectProxyWithErrorHandler(std::move(handler)));
}

void RemoteDeviceObserver::devices(DevicesCompletionHandler completionHandler)
{
    // The completion is copied into the error handler and then moved into the request. With no
    // connection the error handler has already answered and the proxy is null, so the request is
    // skipped and the caller hears only once.
    auto proxy = remoteObserverProxy([completionHandler](const platform::Error& error) { completionHandler(std::nullopt, error); });
    if (proxy)
        proxy->devices(std::move(completionHandler));
}

bool RemoteDeviceObserver::isNoConnectionError(const platform::Error& error)
{
    // Domain and code could also belong to another invalid-connection error, so the description
    // has to match as well.
    return error.domain() == platform::XPCError::domain && error.code() == platform::XPCError::invalid
        && error.localizedDescription() == noConnectionDescription;
}

void RemoteDeviceObserver::checkForUpdates()
{
    if (auto proxy = remoteObserverProxy(nullptr))
        proxy->checkForUpdates();
}

std::shared_ptr<platform::XPCConnection> RemoteDeviceObserver::makeConnection() const
{
    // Without a main bundle, or with a different identifier, the connection is made by service
    // name alone and no login item is touched.
    if (m_mainBundle && m_mainBundle->bundleIdentifier() == applicationIdentifier)
        return makeLoginItemConnection(std::string(applicationIdentifier) + ".Helper.app", *m_mainBundle);
    return platform::XPCConnection::create(helperServiceName());
}

void RemoteDeviceObserver::scheduleRetry()
{
    // The strong capture keeps the observer valid until the delayed block runs.
    m_xpcConnectionCreationQueue->asyncAfter(platform::seconds(connectionRetryInterval), [self = shared_from_this()] { self->configureConnection(); });
}

void RemoteDeviceObserver::setInterruptionHandler(const std::shared_ptr<platform::XPCConnection>& connection)
{
    // The connection stores this handler, so a strong capture of the connection would form a cycle
    // and keep it from being released.
    std::weak_ptr<platform::XPCConnection> weakConnection = connection;
    std::weak_ptr<RemoteDeviceObserver> weakSelf = weak_from_this();
    connection->setInterruptionHandler([weakConnection, weakSelf] {
        if (auto interrupted = weakConnection.lock())
            log().error("connection was interrupted: %@", interrupted);
        // Locking gives a strong reference for the whole rebuild, and sync makes the by-reference
        // capture of self valid.
        if (auto self = weakSelf.lock())
            self->m_xpcConnectionCreationQueue->sync([&] { self->configureConnection(); });
    });
}

// Returns a copy of the pointer, so the caller can use the connection after the lock is released.
std::shared_ptr<platform::XPCConnection> RemoteDeviceObserver::xpcConnection() const
{
    std::lock_guard lock(m_mutex);
    return m_xpcConnection;
}

}
