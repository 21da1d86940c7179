#pragma once

#include "framework/xpc/DeviceObserverRemote.h"
#include "framework/xpc/DeviceObserverRemoteDelegate.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class Bundle;
class DispatchQueue;
class Error;
class XPCConnection;
}

namespace ampora {

// The client of the helper's device service, used by the main application's preference panes
// (asynchronous), the widget (synchronous, a new one per request) and the Today extension
// (synchronous).
//
//   auto observer = RemoteDeviceObserver::create(true);
//   observer->setDelegate(pane);   // before start(): it becomes the connection's exported object
//   observer->start();
//   observer->devices([](std::optional<ConcreteDeviceList> devices, std::optional<platform::Error> error) { ... });
//
// Setting up a connection (at start(), after each interruption, and at each 10-second retry):
// in the main application (main bundle identifier == applicationIdentifier) it registers the
// helper bundle as a login item through makeLoginItemConnection and, when that fails, logs and
// tries again 10 seconds later; every other process connects to the Mach service
// applicationIdentifier + ".Helper" by name. A new connection replaces the previous one (released,
// not invalidated), exports the delegate, and sends a first device request at once whose list goes
// to the delegate. An interrupted connection is set up again; an invalidated one is not.
//
// Threads: configureConnection runs only on the observer's serial creation queue; start() and
// the interruption handler wait for it there (so start() must not be called on that queue).
// devices() and checkForUpdates() run on the caller's thread; the connection is swapped under a
// lock, so any thread may call them. Asynchronous observers deliver replies, errors and pushes on
// the connection's queue; synchronous ones call a request's completion handler before the call
// returns, and start() waits for the first answer. The delegate is held weakly. A pending retry
// keeps the observer alive until it has run.
class RemoteDeviceObserver : public DeviceObserverRemote, public std::enable_shared_from_this<RemoteDeviceObserver> {
public:
    using ErrorHandler = std::function<void(const platform::Error&)>;

    static constexpr double connectionRetryInterval = 10.0;

    // No delegate, no connection; nothing starts. The process's main bundle decides how it
    // connects.
    static std::shared_ptr<RemoteDeviceObserver> create(bool isAsync);
    // The same, deciding by the application bundle given (tests).
    static std::shared_ptr<RemoteDeviceObserver> create(bool isAsync, std::shared_ptr<const platform::Bundle> mainBundle);
    ~RemoteDeviceObserver() override;

    virtual std::shared_ptr<DeviceObserverRemoteDelegate> delegate() const;
    virtual void setDelegate(std::weak_ptr<DeviceObserverRemoteDelegate> delegate);
    bool isAsync() const { return m_isAsync; }

    // Runs configureConnection() on the creation queue and waits for it.
    virtual void start();
    // Sets up a new connection as described above. On the creation queue only.
    virtual void configureConnection();
    // The helper's service through the current connection: asynchronous when isAsync, synchronous
    // otherwise. Its error handler logs "error: %@" and then calls `errorHandler`, if any. With no
    // connection yet it runs that error handler at once, on the calling thread, and answers nullptr.
    virtual std::shared_ptr<DeviceObserverRemote> remoteObserverProxy(ErrorHandler errorHandler);

    // Calls `completionHandler` exactly once: with the helper's list and no error, or with no list
    // and the error of the failed request (also when there is no connection yet).
    void devices(DevicesCompletionHandler completionHandler) override;
    // Asks the helper for an update check; failures are only logged.
    void checkForUpdates() override;

    // Whether `error` is the one a request gets when there is no connection yet: the request was
    // never sent (the helper-alive check treats it as no answer).
    static bool isNoConnectionError(const platform::Error& error);

protected:
    RemoteDeviceObserver(bool isAsync, std::shared_ptr<const platform::Bundle> mainBundle);

private:
    std::shared_ptr<platform::XPCConnection> makeConnection() const;
    void scheduleRetry();
    void requestFirstDevices();
    void setInterruptionHandler(const std::shared_ptr<platform::XPCConnection>& connection);
    std::shared_ptr<platform::XPCConnection> xpcConnection() const;

    mutable std::mutex m_mutex;
    std::weak_ptr<DeviceObserverRemoteDelegate> m_delegate;
    std::shared_ptr<platform::XPCConnection> m_xpcConnection;
    const std::shared_ptr<platform::DispatchQueue> m_xpcConnectionCreationQueue;
    const bool m_isAsync;
    const std::shared_ptr<const platform::Bundle> m_mainBundle;
};

}
