#pragma once

#include "platform/foundation/ArchiveObject.h"
#include "platform/foundation/FlatIndex.h"
#include "platform/foundation/TextArena.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class BinaryPlistWriter;

// Writes an object graph as a keyed archive: a property list with "$archiver"
// ("NSKeyedArchiver"), "$version" (100000), "$top" ({"root": UID}) and "$objects", whose first
// element is "$null" (UID 0, nil). Strings, numbers and data sit in "$objects" as they are; every
// other object is a dictionary whose "$class" refers to a class record {"$classname", "$classes"};
// objects refer to each other by UID. An instance shared by several places is written once.
//
//   auto bytes = KeyedArchiver::archivedData(ArchiveObject::instance(snapshot, Snapshot::archiveClass()));
//
// The graph is walked once into a flat table of the objects, which is then written straight to
// binary property-list bytes (archivedData, writeArchive) or turned into a Value (archive); both
// give the same list. An ArchiveClass's encoder gets the archiver positioned at the instance's own
// dictionary and writes its keys with the encode members. One archiver serves one call on one
// thread.
class KeyedArchiver {
public:
    static constexpr const char* rootKey = "root";

    // The archive as a property-list dictionary.
    static Value archive(const ArchiveObject& root);
    // The archive as binary property-list bytes; nullopt when the list cannot be written (a
    // string that is not valid UTF-8, a date outside what a property list stores).
    static std::optional<std::vector<uint8_t>> archivedData(const ArchiveObject& root, std::string* failureReason = nullptr);
    // The archive as the next value of `writer`: the bytes that writing archive(root) there would give.
    static void writeArchive(const ArchiveObject& root, BinaryPlistWriter& writer);

    // For encoders: each writes one key of the current instance; nil objects are written as UID 0.
    void encodeObject(const ArchiveObject& object, std::string_view key);
    // As encodeObject with the string as an object, without making one.
    void encodeString(std::string_view text, std::string_view key);
    void encodeBool(bool value, std::string_view key);
    void encodeInt64(int64_t value, std::string_view key);
    void encodeDouble(double value, std::string_view key);

private:
    // One key of an instance and its value: a UID or a number.
    struct Field {
        enum class Type : uint8_t { uid, boolean, integer, real };
        std::string_view key;
        Type type;
        uint64_t bits;
    };
    // One element of "$objects".
    struct Entry {
        enum class Kind : uint8_t { text, scalar, date, array, dictionary, instance, classRecord };
        Kind kind;
        // Instances: their fields in m_fields. Arrays: their elements' UIDs in m_uids;
        // dictionaries: their keys' UIDs, then their values'.
        uint32_t begin = 0;
        uint32_t end = 0;
        uint64_t classUID = 0;
        double time = 0;
        std::string_view text {};
        Value scalar {};
        const ArchiveClass* objectClass = nullptr;
    };
    struct PointerHash {
        size_t operator()(const void* pointer) const { return reinterpret_cast<uintptr_t>(pointer) >> 4; }
    };

    explicit KeyedArchiver(const ArchiveObject& root);
    uint64_t add(const ArchiveObject&);
    uint64_t addText(std::string_view);
    uint64_t addContainer(const ArchiveObject&);
    uint64_t addInstance(const void* object, const ArchiveClass&);
    uint64_t reserve(Entry::Kind);
    uint64_t classRecord(const ArchiveClass&);
    void addField(std::string_view key, Field::Type, uint64_t bits);
    template <typename Sink>
    void write(Sink&) const;
    template <typename Sink>
    void writeEntry(Sink&, const Entry&) const;

    TextArena m_texts;
    std::vector<Entry> m_entries;
    std::vector<Field> m_fields;
    // The fields of the instances being encoded, innermost last.
    std::vector<Field> m_pendingFields;
    std::vector<uint64_t> m_uids;
    // The elements' UIDs of the containers being encoded, innermost last (dictionaries: key, value, ...).
    std::vector<uint64_t> m_pendingUIDs;
    FlatIndex<std::string_view> m_strings;
    FlatIndex<const void*, PointerHash> m_instances;
    std::vector<std::pair<const ArchiveClass*, uint64_t>> m_classes;
    uint64_t m_rootUID = 0;
};

} // namespace platform
