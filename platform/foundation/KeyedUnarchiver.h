#pragma once

#include "platform/foundation/ArchiveObject.h"
#include "platform/foundation/BinaryPlistView.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// Reads a keyed archive (see KeyedArchiver) securely: every object must be of a class that the
// caller allows at that place, or decoding fails with an error. The allowed set of a call applies
// to the object and, for arrays and dictionaries, to their contents; an instance's decoder names
// the classes of its own keys.
//
//   Error error("", 0);
//   auto root = KeyedUnarchiver::unarchivedObject({ &ArchiveClass::array(), &Snapshot::archiveClass() }, bytes, &error);
//   if (!root) log.error("bad archive: %@", error);
//
// Archives are outside input: wrong types, UIDs out of range, cycles, nesting deeper than
// depthLimit, more than objectLimit objects and truncated data give a decoding error (domain
// "NSCocoaErrorDomain", code 4864), never a crash or a hang. The archive is read where it lies in
// the binary property list, without building a Value of it. One unarchiver serves one call on
// one thread; an instance decoded twice from the same UID is the same object.
class KeyedUnarchiver {
public:
    static constexpr size_t depthLimit = 64;
    static constexpr size_t objectLimit = 1 << 18;
    static constexpr const char* errorDomain = "NSCocoaErrorDomain";
    static constexpr int64_t readCorruptErrorCode = 4864;

    // The root object (nil is a valid root); nullopt and `error` filled when decoding fails.
    static std::optional<ArchiveObject> unarchivedObject(const ArchiveClassSet& classes, std::span<const uint8_t> data, Error* error = nullptr);
    static std::optional<ArchiveObject> unarchivedObjectFromArchive(const ArchiveClassSet& classes, const Value& archive, Error* error = nullptr);
    // The archive that is the object `archive` of a larger list (an argument of a frame).
    static std::optional<ArchiveObject> unarchivedObject(const ArchiveClassSet& classes, const BinaryPlistView& list,
        BinaryPlistView::Object archive, Error* error = nullptr);

    // For decoders, reading keys of the instance being decoded. After a failure every member
    // answers nil, false or 0.
    bool containsValueForKey(std::string_view key) const;
    // The object under the key, or nil when the key is absent or holds UID 0. An object of a class
    // outside `classes` fails the decoding and answers nil.
    ArchiveObject decodeObjectOfClasses(const ArchiveClassSet& classes, std::string_view key);
    ArchiveObject decodeObjectOfClass(const ArchiveClass& objectClass, std::string_view key);
    // A Boolean or number stored under the key; false / 0 when absent or of another type.
    bool decodeBool(std::string_view key) const;
    int64_t decodeInt64(std::string_view key) const;
    double decodeDouble(std::string_view key) const;

    // Ends the decoding with this error (the first failure is kept).
    void failWithError(Error error);
    void failWithReason(std::string reason);
    bool hasFailed() const { return m_error.has_value(); }

private:
    enum class Slot { pending, decoding, done };

    // The allowed classes at one place, without a set of their own for a single class.
    using Classes = std::span<const ArchiveClass* const>;

    using Object = BinaryPlistView::Object;

    KeyedUnarchiver(const BinaryPlistView& list, Object objects);
    ArchiveObject decodeObjectForKey(Classes, std::string_view key);
    ArchiveObject decodeReference(Object reference, Classes);
    ArchiveObject decodeUID(uint64_t uid, Classes);
    ArchiveObject decodeObject(Object object, Classes);
    ArchiveObject decodeArray(Object fields, Classes);
    ArchiveObject decodeDictionary(Object fields, Classes);
    ArchiveObject decodeInstance(Object fields, const ArchiveClass& objectClass);
    const ArchiveClass* allowedClass(Object fields, Classes);
    bool allows(Classes, const ArchiveClass& objectClass);
    std::optional<Object> field(std::string_view key) const;
    Object object(uint64_t uid) const { return m_list.element(m_objects, uid); }

    const BinaryPlistView& m_list;
    // "$objects", and how many it holds.
    const Object m_objects;
    const size_t m_objectCount;
    std::vector<Slot> m_slots;
    std::vector<ArchiveObject> m_decoded;
    // The dictionary of the instance being decoded.
    std::optional<Object> m_current;
    size_t m_depth = 0;
    size_t m_references = 0;
    std::optional<Error> m_error;
};

} // namespace platform
