#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// A class that keyed archives can hold: the name recorded as "$classname", the names recorded as
// "$classes" (the class, then its ancestors) and, for classes of our own, how an instance encodes
// itself and how it is decoded securely. The property-list kinds and Error are built in.
//
//   const ArchiveClass& Snapshot::archiveClass()
//   {
//       static const ArchiveClass snapshotClass = ArchiveClass::make<Snapshot>("Module.Snapshot", { "NSObject" },
//           [](const Snapshot& snapshot, KeyedArchiver& coder) { snapshot.encode(coder); },
//           [](KeyedUnarchiver& coder) { return Snapshot::create(coder); });
//       return snapshotClass;
//   }
//
// Classes are told apart by identity, so each lives in one function-local static as above; the set
// of classes a decoder allows is a list of them. A decode function answers nullptr (after
// KeyedUnarchiver::failWithError, or without) when the archive does not hold a valid instance.
// Immutable; usable from any thread.
class ArchiveClass {
public:
    enum class Kind { string, number, data, date, array, dictionary, instance };
    using Encoder = std::function<void(const void* object, KeyedArchiver&)>;
    using Decoder = std::function<std::shared_ptr<void>(KeyedUnarchiver&)>;

    template <typename T>
    static ArchiveClass make(std::string className, std::vector<std::string> superclassNames,
        std::function<void(const T&, KeyedArchiver&)> encode, std::function<std::shared_ptr<T>(KeyedUnarchiver&)> decode)
    {
        return ArchiveClass(Kind::instance, std::move(className), std::move(superclassNames), typeid(T),
            [encode = std::move(encode)](const void* object, KeyedArchiver& coder) { encode(*static_cast<const T*>(object), coder); },
            [decode = std::move(decode)](KeyedUnarchiver& coder) -> std::shared_ptr<void> { return decode(coder); });
    }

    // Strings, numbers (integers, reals and Booleans), data, dates, arrays and dictionaries with
    // string keys; recorded as "NSString", "NSNumber", "NSData", "NSDate", "NSArray", "NSDictionary".
    static const ArchiveClass& string();
    static const ArchiveClass& number();
    static const ArchiveClass& data();
    static const ArchiveClass& date();
    static const ArchiveClass& array();
    static const ArchiveClass& dictionary();
    // platform::Error, recorded as "NSError" with its domain, code and property-list user info.
    static const ArchiveClass& error();

    ArchiveClass(const ArchiveClass&) = delete;
    ArchiveClass& operator=(const ArchiveClass&) = delete;

    Kind kind() const { return m_kind; }
    const std::string& className() const { return m_classNames.front(); }
    // The class's name followed by its ancestors' names.
    const std::vector<std::string>& classNames() const { return m_classNames; }
    const std::type_index& type() const { return m_type; }
    const Encoder& encoder() const { return m_encode; }
    const Decoder& decoder() const { return m_decode; }

private:
    ArchiveClass(Kind, std::string className, std::vector<std::string> superclassNames, std::type_index, Encoder, Decoder);

    Kind m_kind;
    std::vector<std::string> m_classNames;
    std::type_index m_type;
    Encoder m_encode;
    Decoder m_decode;
};

// The classes a decoder accepts for one object (and, for arrays and dictionaries, their contents).
using ArchiveClassSet = std::vector<const ArchiveClass*>;

} // namespace platform
