#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class UserDefaultsFile;

// A user-defaults suite: named settings kept in one property-list file that several processes of
// the user share.
//
//   auto defaults = platform::UserDefaults::createWithAppGroup("TEAM.org.example.App");
//   auto token = defaults->addObserver("enabled", [](const std::string&) { ... });
//   defaults->setBool(true, "enabled");      // written now; the observer runs on this thread
//   defaults->synchronize();
//
// Files: a standard suite is <home>/Library/Preferences/<name>.plist; an app group's suite is
// <home>/Library/Group Containers/<group>/Library/Preferences/<group>.plist (the container and the
// folders are created; when they cannot be, an error line names the folder and the suite works from
// memory: reads see this process's writes, which stay pending as for any failed write). The files are ordinary binary property lists with a dictionary at the top.
//
// Reading: every read reflects the file as it is now (a changed file is parsed again, an unchanged
// one is not). A file that cannot be parsed reads as an empty suite (logged once); it is kept as
// "<name>.plist.corrupt" before the first write replaces it.
//
// Writing: each setter replaces the whole file atomically under an advisory lock shared by every
// writing process, re-reading the file inside the lock, so writers of different keys never lose
// each other's changes. A write that fails is logged and stays pending in memory (reads of this
// process see it); the next write or synchronize() tries again.
//
// Observation (Object::addObserver with a key): called when the stored value of that key changes
// as this process sees it, on the writing thread for a write of this process (through any
// UserDefaults object of the same suite), and on a thread of the layer's own for a write of another
// process. Each change is reported once, with willChangeValueForKey/didChangeValueForKey.
//
// Objects on the same file share their state, so a value written through one is read at once
// through the other. Every member may be called from any thread.
class UserDefaults : public Object {
public:
    // nullptr without a home or when the name is not a single file name.
    static std::shared_ptr<UserDefaults> createWithSuiteName(const std::string& suiteName);
    static std::shared_ptr<UserDefaults> createWithAppGroup(const std::string& group);
    ~UserDefaults() override;

    const std::string& plistPath() const;

    std::optional<Value> objectForKey(const std::string& key) const;
    // Numbers: non-zero is true. Strings: true when the first non-blank character is Y, y, T, t or
    // a digit 1-9. Anything else, or no value: false.
    bool boolForKey(const std::string& key) const;
    // Numbers (reals truncated toward zero and clamped), Booleans as 0/1, strings by their leading
    // decimal integer (clamped); anything else 0.
    int64_t integerForKey(const std::string& key) const;
    // Numbers, Booleans as 0/1, strings by their leading decimal number; anything else 0.
    double doubleForKey(const std::string& key) const;
    Value::Dictionary dictionaryRepresentation() const;

    // A none value removes the key.
    void setObject(const Value&, const std::string& key);
    void setBool(bool, const std::string& key);
    void setInteger(int64_t, const std::string& key);
    void setDouble(double, const std::string& key);
    void removeObjectForKey(const std::string& key);

    // Writes whatever is still pending; answers whether everything is in the file.
    bool synchronize();

    // How often reads have checked the suite's file for a change (one stat() each), counted for
    // the file over every object opened on it: tests and benchmarks count a caller's reads.
    uint64_t fileReadCheckCount() const;

    // The stored value of the key (key-value coding).
    AnyValue valueForKey(const std::string& key) const override;
    std::string description() const override;

    // Use the factories; public only for std::make_shared.
    explicit UserDefaults(std::shared_ptr<UserDefaultsFile>);

private:
    static std::shared_ptr<UserDefaults> createWithPath(const std::string& plistPath);

    std::shared_ptr<UserDefaultsFile> m_file;
    Subscription m_listener;
};

} // namespace platform
