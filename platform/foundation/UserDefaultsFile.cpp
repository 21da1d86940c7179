/*
 * Keeps one in-memory view of a settings file per path and reconciles it with the disk. Reads
 * compare a stat() of the path with the remembered identity and parse again on a difference;
 * writes enter a pending dictionary first and are then merged into a fresh parse of the file under
 * a cross-process lock. Writes and watcher events both end in a comparison with the last reported
 * contents, which yields the changed keys for the listeners. Cache, pending changes and reported
 * contents share one mutex; the listener list has its own, and listeners run with neither held.
 */
#include "platform/foundation/UserDefaultsFile.h"

#include "platform/foundation/FoundationLog.h"
#include "platform/foundation/PropertyList.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr auto lockTimeout = std::chrono::seconds(10);

// The suite's advisory write lock, held while the object lives. Re-opens the lock file when it was
// replaced or removed while this process waited, so two writers never hold locks on different files.
class SuiteLock {
public:
    ~SuiteLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    bool acquire(const std::string& path, std::string& failureReason)
    {
        auto deadline = std::chrono::steady_clock::now() + lockTimeout;
        auto pause = std::chrono::microseconds(50);
        while (true) {
            m_descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (m_descriptor < 0) {
                failureReason = "cannot open " + path + ": " + std::strerror(errno);
                return false;
            }
            // LOCK_NB keeps control here while another writer holds the lock; a blocking flock()
            // could not honour the deadline.
            while (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && errno != EINTR) {
                    failureReason = "cannot lock " + path + ": " + std::strerror(errno);
                    return false;
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    failureReason = "another process holds " + path + " for too long";
                    return false;
                }
                // Writers hold the lock for one write of a small file; back off briefly.
                std::this_thread::sleep_for(pause);
                // Doubles from 50 microseconds: 100, 200, 400, 800, 1600, 3200, and then 6400 is
                // cut to 5000, where it stays.
                pause = std::min(pause * 2, std::chrono::microseconds(5000));
            }
            // flock() binds to the opened file, not to its name. If the path now leads to another
            // inode, or to none, this lock excludes nobody who opens the path afresh, so the
            // descriptor is dropped and the open repeated.
            struct stat locked {}, current {};
            if (::fstat(m_descriptor, &locked) == 0 && ::stat(path.c_str(), &current) == 0
                && locked.st_dev == current.st_dev && locked.st_ino == current.st_ino)
                return true;
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }

private:
    int m_descriptor { -1 };
};

// Allocated once and never deleted, as is the map below, so a UserDefaultsFile destroyed during
// static destruction at exit can still lock and search the registry.
std::mutex& registryMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<std::string, std::weak_ptr<UserDefaultsFile>>& registry()
{
    static auto* files = new std::map<std::string, std::weak_ptr<UserDefaultsFile>>;
    return *files;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}

bool UserDefaultsFile::FileIdentity::operator==(const FileIdentity& other) const
{
    return exists == other.exists && regular == other.regular && device == other.device && inode == other.inode && size == other.size
        && sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

std::shared_ptr<UserDefaultsFile> UserDefaultsFile::forPath(const std::string& plistPath)
{
    std::lock_guard lock(registryMutex());
    auto& slot = registry()[plistPath];
    if (auto existing = slot.lock())
        return existing;
    std::filesystem::path path(plistPath);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    auto file = std::make_shared<UserDefaultsFile>(plistPath, path.parent_path().string(), path.filename().string());
    std::string reason;
    file->m_watcher = DirectoryWatcher::create(file->m_folder, file->m_fileName,
        [weakFile = std::weak_ptr<UserDefaultsFile>(file)] {
            if (auto file = weakFile.lock())
                file->refreshFromWatcher();
        },
        &reason);
    if (!file->m_watcher)
        foundationLog().error("changes that other processes make to %s will not be noticed: %s", plistPath, reason);
    slot = file;
    return file;
}

UserDefaultsFile::UserDefaultsFile(std::string plistPath, std::string folder, std::string fileName)
    : m_path(std::move(plistPath))
    , m_folder(std::move(folder))
    , m_fileName(std::move(fileName))
    , m_cachedContents(Value::Dictionary {})
{
    remember(load());
    // What is in the file at opening counts as already reported, so the first write notifies about
    // its own change and not about the keys that were there before.
    m_reported = *m_cachedContents.dictionaryValue();
}

UserDefaultsFile::~UserDefaultsFile()
{
    std::lock_guard lock(registryMutex());
    // A new object for this path may have taken the slot between the last release and this lock.
    // Its weak pointer is then not expired, and the entry must stay.
    auto found = registry().find(m_path);
    if (found != registry().end() && found->second.expired())
        registry().erase(found);
}

UserDefaultsFile::FileIdentity UserDefaultsFile::currentIdentity(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    return { status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim, true, S_ISREG(status.st_mode) };
}

UserDefaultsFile::Loaded UserDefaultsFile::load() const
{
    Loaded loaded;
    // The identity is taken before the parse. If the file is replaced in between, the cache
    // carries the older identity and the next read parses again; taken afterwards, old contents
    // could pass as current.
    loaded.identity = currentIdentity(m_path);
    if (!loaded.identity.exists) {
        if (errno != ENOENT)
            loaded.unreadableReason = m_path + ": " + std::strerror(errno);
        return loaded;
    }
    // Opening a named pipe or a device would block or read without end.
    if (!loaded.identity.regular) {
        loaded.unreadableReason = m_path + " is not a regular file";
        return loaded;
    }
    std::string reason;
    auto value = readPlistFile(m_path, &reason);
    if (!value)
        loaded.unreadableReason = reason;
    else if (!value->dictionaryValue())
        loaded.unreadableReason = m_path + ": the top level is " + std::string(Value::typeName(value->type())) + ", not a dictionary";
    else
        loaded.contents = *value->dictionaryValue();
    return loaded;
}

// An unreadable load arrives with an empty dictionary, so the cache becomes empty too. A missing
// file has no reason set and therefore re-arms the log like a readable one.
void UserDefaultsFile::remember(Loaded loaded)
{
    m_cachedIdentity = loaded.identity;
    m_cachedContents = Value(std::move(loaded.contents));
    if (!loaded.unreadableReason) {
        m_unreadableLogged = false;
    } else if (!m_unreadableLogged) {
        m_unreadableLogged = true;
        foundationLog().error("settings file cannot be read and counts as empty: %s", *loaded.unreadableReason);
    }
}

// Updates the cache but not m_reported. A change first seen by a read is still found by the next
// takeChangesLocked(), so reading early does not swallow the notification.
void UserDefaultsFile::refreshCacheLocked()
{
    m_readChecks.fetch_add(1, std::memory_order_relaxed);
    if (!(currentIdentity(m_path) == m_cachedIdentity))
        remember(load());
}

Value::Dictionary UserDefaultsFile::effectiveContentsLocked() const
{
    Value::Dictionary contents = *m_cachedContents.dictionaryValue();
    for (const auto& [key, value] : m_pending) {
        if (value.isNone())
            contents.erase(key);
        else
            contents.insert_or_assign(key, value);
    }
    return contents;
}

// Compares the visible contents with those last reported and makes them the new baseline in the
// same step. With {a: 1, b: 2} reported and {a: 1, c: 3} now, the result is c, then b; a second
// call right after returns nothing.
std::vector<std::string> UserDefaultsFile::takeChangesLocked()
{
    Value::Dictionary current = effectiveContentsLocked();
    std::vector<std::string> changed;
    for (const auto& [key, value] : current) {
        auto previous = m_reported.find(key);
        if (previous == m_reported.end() || !(previous->second == value))
            changed.push_back(key);
    }
    for (const auto& [key, value] : m_reported) {
        if (!current.contains(key))
            changed.push_back(key);
    }
    m_reported = std::move(current);
    return changed;
}

Value UserDefaultsFile::contents()
{
    MutexLocker lock(m_mutex);
    refreshCacheLocked();
    if (m_pending.empty())
        return m_cachedContents;
    return Value(effectiveContentsLocked());
}

std::optional<Value> UserDefaultsFile::object(const std::string& key)
{
    MutexLocker lock(m_mutex);
    refreshCacheLocked();
    if (auto pending = m_pending.find(key); pending != m_pending.end()) {
        if (pending->second.isNone())
            return std::nullopt;
        return pending->second;
    }
    if (const Value* stored = m_cachedContents.find(key))
        return *stored;
    return std::nullopt;
}

void UserDefaultsFile::setObject(const std::string& key, Value value)
{
    std::vector<std::string> changed;
    {
        MutexLocker lock(m_mutex);
        m_pending.insert_or_assign(key, std::move(value));
        writePendingLocked();
        changed = takeChangesLocked();
    }
    notify(changed);
}

bool UserDefaultsFile::flush()
{
    std::vector<std::string> changed;
    bool written;
    {
        MutexLocker lock(m_mutex);
        written = writePendingLocked();
        changed = takeChangesLocked();
    }
    notify(changed);
    return written;
}

bool UserDefaultsFile::writePendingLocked()
{
    if (m_pending.empty())
        return true;
    // The error is ignored because a folder that is still missing makes the lock file's open fail,
    // and that is logged.
    std::error_code ignored;
    std::filesystem::create_directories(m_folder, ignored);
    SuiteLock suiteLock;
    std::string reason;
    if (!suiteLock.acquire(m_path + ".lock", reason)) {
        foundationLog().error("settings change kept in memory, not written: %s", reason);
        return false;
    }
    // Needs the suite lock: another writer in the middle of this function may have a temporary
    // file too, but cannot be here at the same time.
    if (size_t removed = removeStaleTemporaryFiles(m_path))
        foundationLog().info("removed %d temporary files that interrupted writes left beside %s", int(removed), m_path);
    // Merging into the cache instead would drop keys another process has written since the last
    // read.
    Loaded current = load();
    if (current.unreadableReason && current.identity.exists) {
        remember(current);
        if (!keepUnreadableFile())
            return false;
    }
    Value::Dictionary updated = current.contents;
    for (const auto& [key, value] : m_pending) {
        if (value.isNone())
            updated.erase(key);
        else
            updated.insert_or_assign(key, value);
    }
    if (!writePlistFile(m_path, Value(updated), PlistFormat::binary, &reason)) {
        foundationLog().error("settings change kept in memory, not written: %s", reason);
        // The cache takes what was just read from disk, without the failed changes; those stay in
        // m_pending and reads lay them on top.
        remember(std::move(current));
        return false;
    }
    m_pending.clear();
    Loaded written;
    written.contents = std::move(updated);
    // Taken while the suite lock is held, so no other writer that honours it has replaced the file
    // yet; the next read finds a match and need not parse.
    written.identity = currentIdentity(m_path);
    remember(std::move(written));
    return true;
}

// rename() replaces an earlier .corrupt file, so the latest one is kept. When it fails the caller
// gives up its write, which would otherwise destroy the unreadable file.
bool UserDefaultsFile::keepUnreadableFile() const
{
    std::string kept = m_path + ".corrupt";
    if (::rename(m_path.c_str(), kept.c_str()) != 0) {
        foundationLog().error("settings change kept in memory: cannot move the unreadable %s aside: %s", m_path, std::strerror(errno));
        return false;
    }
    foundationLog().error("unreadable settings file kept as %s", kept);
    return true;
}

// An event set off by this process's own write ends without a notification, because
// takeChangesLocked() already made that value the baseline.
void UserDefaultsFile::refreshFromWatcher()
{
    // Parsed without the lock so that readers do not wait for it; a file that was replaced
    // meanwhile (or while it was read) is parsed again under the lock.
    Loaded loaded = load();
    std::vector<std::string> changed;
    {
        MutexLocker lock(m_mutex);
        if (!(currentIdentity(m_path) == loaded.identity))
            loaded = load();
        remember(std::move(loaded));
        changed = takeChangesLocked();
    }
    notify(changed);
}

Subscription UserDefaultsFile::addListener(Listener listener)
{
    uint64_t identifier;
    {
        MutexLocker lock(m_listenersMutex);
        identifier = m_nextListener++;
        m_listeners.emplace_back(identifier, std::make_shared<const Listener>(std::move(listener)));
    }
    return Subscription([weakFile = weak_from_this(), identifier] {
        if (auto file = weakFile.lock())
            file->removeListener(identifier);
    });
}

void UserDefaultsFile::removeListener(uint64_t identifier)
{
    MutexLocker lock(m_listenersMutex);
    std::erase_if(m_listeners, [identifier](const auto& entry) { return entry.first == identifier; });
}

void UserDefaultsFile::notify(const std::vector<std::string>& keys)
{
    if (keys.empty())
        return;
    // Copies the list so that listeners may subscribe or unsubscribe during the calls. The shared
    // pointers keep each function alive; one removed after the copy is still called for this
    // change.
    std::vector<std::shared_ptr<const Listener>> listeners;
    {
        MutexLocker lock(m_listenersMutex);
        for (const auto& entry : m_listeners)
            listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners)
        (*listener)(keys);
}

} // namespace platform
