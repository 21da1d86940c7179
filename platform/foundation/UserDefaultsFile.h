#pragma once

#include "platform/base/Subscription.h"
#include "platform/base/ThreadSafety.h"
#include "platform/foundation/DirectoryWatcher.h"
#include "platform/foundation/Value.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The one property-list file behind a user-defaults suite, shared by every UserDefaults object of
// this process that is opened on the same path (see UserDefaults for the behaviour users see).
//
// - Reads reflect the file as it is now: a stat() of the path tells whether the cached contents
//   are still current (device, inode, size, modification and change times); only a changed file
//   is parsed again. (Should a replaced file ever match all five, e.g. a reused inode of the same
//   size within one timestamp tick, the watcher's re-read below corrects the cache; writes never
//   rely on the cache.) A file that cannot be read or parsed, or whose top level is not a dictionary,
//   reads as empty and is logged once until a readable file replaces it.
// - A write takes an advisory lock (flock on "<name>.plist.lock" beside the file) that every
//   writing process takes, re-reads the file inside the lock, applies the change and replaces the
//   whole file atomically (binary plist; temporary file, fsync, rename). An unreadable file is first
//   kept as "<name>.plist.corrupt"; temporary files that writers killed midway left beside the file
//   are removed. A write that fails stays pending in memory, is visible to reads
//   of this process and is retried by the next write or flush().
// - Listeners hear the keys whose value changed as this process sees it: after a write, on the
//   writing thread; after another process's write, on the watcher's thread (inotify on the folder).
//   Each change is reported once, whichever of the two notices it first.
//
// Thread-safe: every member may be called from any thread; listeners are called with no lock held.
class UserDefaultsFile : public std::enable_shared_from_this<UserDefaultsFile> {
public:
    using Listener = std::function<void(const std::vector<std::string>& changedKeys)>;

    // The shared file object of this path (made on first use, kept while anyone holds it). The
    // folder is created when missing.
    static std::shared_ptr<UserDefaultsFile> forPath(const std::string& plistPath);
    ~UserDefaultsFile();

    const std::string& path() const { return m_path; }

    // The suite's contents, pending writes included (a dictionary Value).
    Value contents();
    std::optional<Value> object(const std::string& key);

    // Stores (or, for a none value, removes) the key and writes the file.
    void setObject(const std::string& key, Value);
    // Writes what is still pending; answers whether nothing is left pending.
    bool flush();

    // How often reads have checked the file for a change (one stat() each) since it was opened.
    uint64_t readCheckCount() const { return m_readChecks.load(std::memory_order_relaxed); }

    // Called with the keys another process (or a reload) changed, while the subscription is held.
    [[nodiscard]] Subscription addListener(Listener);

    UserDefaultsFile(std::string plistPath, std::string folder, std::string fileName);

private:
    void removeListener(uint64_t identifier);
    struct FileIdentity {
        dev_t device { 0 };
        ino_t inode { 0 };
        off_t size { 0 };
        timespec modified {};
        timespec changed {};
        bool exists { false };
        bool regular { false };
        bool operator==(const FileIdentity&) const;
    };
    struct Loaded {
        FileIdentity identity;
        Value::Dictionary contents;
        std::optional<std::string> unreadableReason;
    };

    static FileIdentity currentIdentity(const std::string& path);
    Loaded load() const;
    void remember(Loaded) PLATFORM_REQUIRES(m_mutex);
    void refreshCacheLocked() PLATFORM_REQUIRES(m_mutex);
    Value::Dictionary effectiveContentsLocked() const PLATFORM_REQUIRES(m_mutex);
    std::vector<std::string> takeChangesLocked() PLATFORM_REQUIRES(m_mutex);
    bool writePendingLocked() PLATFORM_REQUIRES(m_mutex);
    bool keepUnreadableFile() const;
    void refreshFromWatcher();
    void notify(const std::vector<std::string>& keys);

    const std::string m_path;
    const std::string m_folder;
    const std::string m_fileName;

    mutable Mutex m_mutex;
    FileIdentity m_cachedIdentity PLATFORM_GUARDED_BY(m_mutex);
    Value m_cachedContents PLATFORM_GUARDED_BY(m_mutex);
    bool m_unreadableLogged PLATFORM_GUARDED_BY(m_mutex) { false };
    // Changes not yet in the file; a none value removes its key.
    Value::Dictionary m_pending PLATFORM_GUARDED_BY(m_mutex);
    Value::Dictionary m_reported PLATFORM_GUARDED_BY(m_mutex);

    Mutex m_listenersMutex;
    uint64_t m_nextListener PLATFORM_GUARDED_BY(m_listenersMutex) { 1 };
    std::vector<std::pair<uint64_t, std::shared_ptr<const Listener>>> m_listeners PLATFORM_GUARDED_BY(m_listenersMutex);

    std::atomic<uint64_t> m_readChecks { 0 };
    std::unique_ptr<DirectoryWatcher> m_watcher;
};

} // namespace platform
