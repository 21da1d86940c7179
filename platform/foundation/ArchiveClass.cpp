/*
 * Defines the built-in archive classes and how an Error is written to and read from a keyed
 * archive. Each accessor builds its ArchiveClass on first use in a function-local static and then
 * returns that same object, so a class can be recognised by its address. The property-list kinds
 * have empty encode and decode functions, while error() supplies the pair above it, which must
 * agree on keys and value types.
 */
#include "platform/foundation/ArchiveClass.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace platform {

namespace {

// Fills the type slot of the property-list kinds, which have no C++ class behind them; being local
// to this file, it cannot match a T named elsewhere.
struct BuiltIn { };

void encodeError(const Error& error, KeyedArchiver& coder)
{
    coder.encodeObject(ArchiveObject(Value(error.domain())), "NSDomain");
    coder.encodeInt64(error.code(), "NSCode");
    coder.encodeObject(ArchiveObject(Value(error.userInfo())), "NSUserInfo");
}

// Answers nullptr when the domain is not a string or the user info is not a property-list
// dictionary; nil user info is accepted and gives no entries.
std::shared_ptr<Error> decodeError(KeyedUnarchiver& coder)
{
    ArchiveObject domain = coder.decodeObjectOfClass(ArchiveClass::string(), "NSDomain");
    if (!domain.stringValue())
        return nullptr;
    int64_t code = coder.decodeInt64("NSCode");
    // The set applies to the dictionary's contents too, hence the scalar and array classes.
    ArchiveObject userInfo = coder.decodeObjectOfClasses({ &ArchiveClass::dictionary(), &ArchiveClass::array(),
        &ArchiveClass::string(), &ArchiveClass::number(), &ArchiveClass::data(), &ArchiveClass::date() }, "NSUserInfo");
    Value::Dictionary entries;
    if (!userInfo.isNil()) {
        std::optional<Value> value = userInfo.propertyListValue();
        if (!value || !value->dictionaryValue())
            return nullptr;
        entries = *value->dictionaryValue();
    }
    return std::make_shared<Error>(*domain.stringValue(), code, std::move(entries));
}

}

ArchiveClass::ArchiveClass(Kind kind, std::string className, std::vector<std::string> superclassNames, std::type_index type, Encoder encode, Decoder decode)
    : m_kind(kind)
    , m_type(type)
    , m_encode(std::move(encode))
    , m_decode(std::move(decode))
{
    // The class's own name goes in first because className() returns the front: number() holds
    // NSNumber, NSValue, NSObject in that order.
    m_classNames.push_back(std::move(className));
    m_classNames.insert(m_classNames.end(), superclassNames.begin(), superclassNames.end());
}

const ArchiveClass& ArchiveClass::string()
{
    static const ArchiveClass builtIn(Kind::string, "NSString", { "NSObject" }, typeid(BuiltIn), {}, {});
    return builtIn;
}

const ArchiveClass& ArchiveClass::number()
{
    static const ArchiveClass builtIn(Kind::number, "NSNumber", { "NSValue", "NSObject" }, typeid(BuiltIn), {}, {});
    return builtIn;
}

const ArchiveClass& ArchiveClass::data()
{
    static const ArchiveClass builtIn(Kind::data, "NSData", { "NSObject" }, typeid(BuiltIn), {}, {});
    return builtIn;
}

const ArchiveClass& ArchiveClass::date()
{
    static const ArchiveClass builtIn(Kind::date, "NSDate", { "NSObject" }, typeid(BuiltIn), {}, {});
    return builtIn;
}

const ArchiveClass& ArchiveClass::array()
{
    static const ArchiveClass builtIn(Kind::array, "NSArray", { "NSObject" }, typeid(BuiltIn), {}, {});
    return builtIn;
}

const ArchiveClass& ArchiveClass::dictionary()
{
    static const ArchiveClass builtIn(Kind::dictionary, "NSDictionary", { "NSObject" }, typeid(BuiltIn), {}, {});
    return builtIn;
}

const ArchiveClass& ArchiveClass::error()
{
    static const ArchiveClass errorClass = make<Error>("NSError", { "NSObject" }, encodeError, decodeError);
    return errorClass;
}

} // namespace platform
