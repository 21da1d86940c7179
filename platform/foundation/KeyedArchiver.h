#pragma once

#include "platform/foundation/ArchiveObject.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Writes an object graph as a keyed archive: a property list with "$archiver"
// ("NSKeyedArchiver"), "$version" (100000), "$top" ({"root": UID}) and "$objects", whose first
// element is "$null" (UID 0, nil). Strings, numbers and data sit in "$objects" as they are; every
// other object is a dictionary whose "$class" refers to a class record {"$classname", "$classes"};
// objects refer to each other by UID. An instance shared by several places is written once.
//
//   auto bytes = KeyedArchiver::archivedData(ArchiveObject::instance(snapshot, Snapshot::archiveClass()));
//
// An ArchiveClass's encoder gets the archiver positioned at the instance's own dictionary and
// writes its keys with the encode members. One archiver serves one call on one thread.
class KeyedArchiver {
public:
    static constexpr const char* rootKey = "root";

    // The archive as a property-list dictionary.
    static Value archive(const ArchiveObject& root);
    // The archive as binary property-list bytes; nullopt when the list cannot be written (a
    // string that is not valid UTF-8, a date libplist cannot store).
    static std::optional<std::vector<uint8_t>> archivedData(const ArchiveObject& root, std::string* failureReason = nullptr);

    // For encoders: each writes one key of the current instance; nil objects are written as UID 0.
    void encodeObject(const ArchiveObject& object, std::string_view key);
    void encodeBool(bool value, std::string_view key);
    void encodeInt64(int64_t value, std::string_view key);
    void encodeDouble(double value, std::string_view key);

private:
    KeyedArchiver() = default;
    uint64_t add(const ArchiveObject&);
    uint64_t addContainer(const ArchiveObject&);
    uint64_t addInstance(const void* object, const ArchiveClass&);
    uint64_t reserve();
    uint64_t classRecord(const ArchiveClass&);

    std::vector<Value> m_objects;
    // Views of the strings held in m_objects, whose storage does not move.
    std::unordered_map<std::string_view, uint64_t> m_strings;
    std::map<const void*, uint64_t> m_instances;
    std::map<const ArchiveClass*, uint64_t> m_classes;
    Value::Dictionary* m_current = nullptr;
};

} // namespace platform
