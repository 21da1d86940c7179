/*
 * Takes a service name in stages, first a lock file, then a bound socket, then a thread that
 * accepts, each stage first taking the ones it still lacks. The thread polls the socket and a
 * wake-up eventfd, checks each new connection against the limits and passes it to the delegate on
 * a serial queue. The mutex guards the stage and the delegate. Once the thread runs, it alone
 * gives the name up, and invalidating merely wakes it.
 */
#include "platform/xpc/XPCListener.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/xpc/XPCAdmissions.h"
#include "platform/xpc/XPCConnection.h"
#include "platform/xpc/XPCLog.h"
#include "platform/xpc/XPCServiceDirectory.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <utility>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr int backlog = 128;

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address { };
    address.sun_family = AF_UNIX;
    // The extra byte is the terminating NUL, so the path must be shorter than sun_path.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// How long a held lock is waited for: a process that is going away (killed, say, and being
// replaced by its client) releases it last of all its files. Real time: this waits for another
// process.
constexpr auto lockWait = std::chrono::seconds(1);

// The name's lock, held exclusively, or -1 with the reason.
int takeLock(const std::string& path, std::string* failureReason)
{
    // The file is never removed, so that everyone who wants the name locks the same inode.
    // O_CLOEXEC keeps a program started from this process from holding the lock on.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *failureReason = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    // flock belongs to the open file description, so a second listener in this same process is
    // kept out as well. Trying without blocking is what makes the deadline possible: with a pause
    // of 10 ms there are about 100 tries in the one second.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            ::poll(nullptr, 0, 10);
            continue;
        }
        *failureReason = errno == EWOULDBLOCK ? "another listener holds " + path : "cannot lock " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}

std::shared_ptr<XPCListener> XPCListener::create(std::string machServiceName)
{
    return std::shared_ptr<XPCListener>(new XPCListener(std::move(machServiceName)));
}

XPCListener::XPCListener(std::string serviceName)
    : m_serviceName(std::move(serviceName))
    , m_queue(DispatchQueue::create("platform.xpc.listener." + m_serviceName))
    , m_admissions(XPCAdmissions::create(connectionLimit, connectionsPerPeerLimit))
{
}

XPCListener::~XPCListener()
{
    // A resumed listener's thread keeps it alive and releases the name itself.
    std::lock_guard lock(m_mutex);
    // After a failed start or an earlier invalidate() the descriptors are already -1, and
    // releasing again does nothing.
    if (!m_resumed)
        releaseLocked();
}

void XPCListener::setDelegate(std::weak_ptr<XPCListenerDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

bool XPCListener::claim()
{
    return prepare(false);
}

bool XPCListener::listen()
{
    return prepare(true);
}

bool XPCListener::prepare(bool andListen)
{
    std::string reason;
    {
        // The mutex stays held while takeLock() waits, so other calls on this listener can block
        // for about a second. The log line is written after it is released.
        std::lock_guard lock(m_mutex);
        const bool done = andListen ? m_socket >= 0 : m_lock >= 0;
        if (done || m_invalidated)
            return done;
        if (andListen ? listenLocked(&reason) : claimLocked(&reason))
            return true;
    }
    xpcLog().error("cannot serve %@: %@", m_serviceName, reason);
    return false;
}

bool XPCListener::resume()
{
    std::string reason;
    {
        std::lock_guard lock(m_mutex);
        if (m_resumed || m_invalidated)
            return m_resumed && !m_invalidated;
        if (m_socket >= 0 || listenLocked(&reason)) {
            try {
                // The thread's own reference keeps the listener alive until run() returns;
                // shared_from_this() needs the shared_ptr that create() makes.
                std::thread([self = shared_from_this()] { self->run(); }).detach();
                m_resumed = true;
                return true;
            } catch (const std::system_error& error) {
                reason = std::string("cannot start the listener's thread: ") + error.what();
                // Gives up the lock as well as the socket, so another listener can take the name,
                // and a later resume() starts again from the claim.
                releaseLocked();
            }
        }
    }
    xpcLog().error("cannot serve %@: %@", m_serviceName, reason);
    return false;
}

bool XPCListener::claimLocked(std::string* failureReason)
{
    std::optional<std::string> path = XPCServiceDirectory::socketPath(m_serviceName, failureReason);
    if (!path)
        return false;
    m_lock = takeLock(*path + ".lock", failureReason);
    if (m_lock < 0)
        return false;
    m_path = *path;
    return true;
}

bool XPCListener::listenLocked(std::string* failureReason)
{
    // When binding fails the lock is kept, so the next attempt goes straight to binding.
    return (m_lock >= 0 || claimLocked(failureReason)) && bindLocked(m_path, failureReason);
}

// Under the name's lock: a socket already there was left by a listener that is gone.
bool XPCListener::bindLocked(const std::string& path, std::string* failureReason)
{
    struct stat existing { };
    // lstat does not follow a symbolic link, so a link at the path is refused as not being a
    // socket. A real socket has to go first because bind fails on an existing path.
    if (lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            *failureReason = path + " exists and is not a socket";
            return false;
        }
        ::unlink(path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    sockaddr_un address = addressOf(path);
    struct stat bound { };
    if (fd < 0 || wake < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, backlog) != 0 || lstat(path.c_str(), &bound) != 0) {
        *failureReason = "cannot listen on " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        if (wake >= 0)
            ::close(wake);
        return false;
    }
    m_socket = fd;
    m_wake = wake;
    // Device and inode identify the file just bound, so that releaseLocked() can tell it from
    // another one later put at the same path.
    m_device = bound.st_dev;
    m_inode = bound.st_ino;
    return true;
}

// Removes the socket (when it is still ours) and gives the name up.
void XPCListener::releaseLocked()
{
    // The socket file is removed while the lock is still held. In the other order a successor
    // could take the lock and bind between the two steps.
    if (m_socket >= 0) {
        struct stat current { };
        if (lstat(m_path.c_str(), &current) == 0 && current.st_dev == m_device && current.st_ino == m_inode)
            ::unlink(m_path.c_str());
        ::close(m_socket);
        ::close(m_wake);
    }
    if (m_lock >= 0)
        ::close(m_lock);
    m_socket = m_wake = m_lock = -1;
}

void XPCListener::invalidate()
{
    std::lock_guard lock(m_mutex);
    if (m_invalidated)
        return;
    m_invalidated = true;
    // The thread may be polling these descriptors, so they must not be closed here; the write
    // makes its poll return and it releases them itself. An eventfd takes exactly eight bytes.
    if (m_resumed) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(m_wake, &one, sizeof one);
    } else {
        releaseLocked();
    }
}

void XPCListener::run()
{
    while (true) {
        // Out of descriptors: only the wake-up is watched until the back-off has passed.
        pollfd fds[2] = { { m_wake, POLLIN, 0 }, { m_socket, POLLIN, 0 } };
        // The flag is cleared as it is read, so a back-off lasts one round. A waiting client keeps
        // the socket readable, so polling it then would return at once and spin; only the first
        // entry is passed, with a timeout of 250 ms.
        const bool backingOff = std::exchange(m_outOfDescriptors, false);
        int ready = poll(fds, backingOff ? 1 : 2, backingOff ? int(descriptorBackoff.count()) : -1);
        {
            // Checked after every return of poll, whatever caused it, so the eventfd's count need
            // not be read.
            std::lock_guard lock(m_mutex);
            if (m_invalidated)
                break;
        }
        if (ready < 0 && errno != EINTR) {
            xpcLog().fault("the listener of %@ cannot wait for connections: %@", m_serviceName, std::strerror(errno));
            break;
        }
        // During a back-off the second entry was not polled, so its revents say nothing.
        if (ready > 0 && !backingOff && (fds[1].revents & POLLIN))
            accept();
    }
    std::lock_guard lock(m_mutex);
    releaseLocked();
}

// Whether the process can still open the descriptors an accepted connection needs (its socket
// and its channel's wake-up), so that a client waits in the backlog rather than being accepted and
// dropped.
static bool hasDescriptorsForAConnection()
{
    int first = eventfd(0, EFD_CLOEXEC);
    int second = first >= 0 ? eventfd(0, EFD_CLOEXEC) : -1;
    // close may change errno, and accept() reads it to learn why no descriptor could be opened.
    int error = errno;
    if (first >= 0)
        ::close(first);
    if (second >= 0)
        ::close(second);
    errno = error;
    return second >= 0;
}

void XPCListener::accept()
{
    // Drains the backlog until accept4 reports EAGAIN, which relies on the socket being
    // non-blocking. If the descriptor check fails, its errno takes the place of accept4's in the
    // tests below.
    while (true) {
        int fd = hasDescriptorsForAConnection() ? accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC) : -1;
        if (fd >= 0) {
            offer(fd);
            continue;
        }
        // ECONNABORTED concerns one client that left before it was accepted; others may still be
        // waiting.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            m_outOfDescriptors = true;
            // The fixed kind keeps this to one log line even when the errno text differs from one
            // round to the next.
            refuse("descriptors", std::string("cannot accept: ") + std::strerror(errno) + "; trying again every "
                + std::to_string(descriptorBackoff.count()) + " ms");
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            xpcLog().error("cannot accept a connection on %@: %@", m_serviceName, std::strerror(errno));
        }
        return;
    }
}

void XPCListener::refuse(const std::string& kind, const std::string& reason)
{
    if (m_refusing.insert(kind).second)
        xpcLog().error("refusing connections to %@: %@", m_serviceName, reason);
}

void XPCListener::offer(int fd)
{
    std::optional<XPCPeerCredentials> peer = XPCPeerCredentials::ofSocket(fd);
    // Peers whose credentials cannot be read are all presented for admission under process 0.
    const pid_t pid = peer ? peer->processIdentifier : 0;
    std::string refusal;
    Subscription admission = m_admissions->admit(pid, &refusal);
    // Until the connection is created this method owns the descriptor, so a refusal must close it.
    if (!admission) {
        ::close(fd);
        return refuse(refusal, refusal);
    }
    if (!m_refusing.empty()) {
        xpcLog().info("accepting connections to %@ again", m_serviceName);
        m_refusing.clear();
    }
    auto connection = XPCConnection::createAccepted(m_serviceName, fd, std::move(peer), std::move(admission));
    m_queue->async([self = shared_from_this(), connection] {
        std::shared_ptr<XPCListenerDelegate> delegate;
        {
            // The mutex is dropped before the delegate is asked, so the delegate can call
            // setDelegate() or invalidate() without deadlock. The local shared_ptr keeps it alive
            // during the call.
            std::lock_guard lock(self->m_mutex);
            delegate = self->m_delegate.lock();
        }
        if (delegate && delegate->listenerShouldAcceptNewConnection(*self, connection))
            return;
        xpcLog().info("refused connection %@", connection->description());
        connection->invalidate();
    });
}

} // namespace platform
