/*
 * Builds, reads, compares, prints and frees the variant tree behind a Value. Construction from a
 * value funnels into the private Storage constructor, which decides how that storage will be
 * freed; a null storage pointer stands for none. Accessors go through get, which yields null when
 * another alternative is held. Equality walks a heap list of pairs and freeing a per-thread list,
 * whereas describe does recurse and relies on its depth limit to bound the stack.
 */
#include "platform/foundation/Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>

namespace platform {

namespace {

constexpr double referenceDateOffset = 978307200; // 2001-01-01 in seconds since 1970
constexpr size_t describedDataLimit = 64;

// Without a precision argument to_chars picks the shortest text that reads back as the same
// double, so 0.25 stays "0.25". It writes no terminating null, hence the string is built from the
// pointer range.
std::string describeReal(double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string describeDate(double seconds)
{
    // floor rounds toward the past, also before 1970 where a plain cast would round up: -0.5
    // becomes 978307199.5, then 978307199, shown as 2000-12-31 23:59:59.
    double unixTime = std::floor(seconds + referenceDateOffset);
    // Converting NaN, infinity or an out-of-range double to time_t is undefined, and the year must
    // fit the int in std::tm. Such dates are printed as the plain number of seconds passed in.
    if (!std::isfinite(unixTime) || std::fabs(unixTime) > 1e15)
        return describeReal(seconds);
    std::time_t time = static_cast<std::time_t>(unixTime);
    std::tm utc {};
    // gmtime_r fills the caller's struct rather than a shared static one, so threads can describe
    // dates at the same time.
    gmtime_r(&time, &utc);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return buffer;
}

// Bytes from 0x80 up never force quotes, so UTF-8 letters stay bare. The loop variable is unsigned
// because isalnum is undefined for negative char values. Empty text is quoted, or it would vanish
// from the output.
bool needsQuotes(const std::string& text)
{
    if (text.empty())
        return true;
    for (unsigned char character : text) {
        if (!std::isalnum(character) && character != '_' && character != '.' && character != '-' && character < 0x80)
            return true;
    }
    return false;
}

void appendQuoted(std::string& output, const std::string& text)
{
    if (!needsQuotes(text)) {
        output += text;
        return;
    }
    output += '"';
    for (char character : text) {
        if (character == '"' || character == '\\')
            output += '\\';
        // A newline becomes the two characters \n, which keeps a nested string on one line.
        if (character == '\n')
            output += "\\n";
        else
            output += character;
    }
    output += '"';
}

} // namespace

// Containers need a custom deleter, so they are allocated separately from the control block; other
// alternatives own no Values and can use the single allocation of make_shared.
Value::Value(Storage storage)
    : m_storage(std::holds_alternative<Array>(storage) || std::holds_alternative<Dictionary>(storage)
              ? std::shared_ptr<const Storage>(new Storage(std::move(storage)), &Value::destroyContainer)
              : std::make_shared<const Storage>(std::move(storage)))
{
}

// A container freed while another one is being freed on the same thread is only noted, and freed
// by the outermost call once the one before it is gone: the stack stays flat for any depth.
void Value::destroyContainer(const Storage* storage)
{
    // Non-null only while an outer call on this thread is in its loop; it points at that call's
    // local vector.
    thread_local std::vector<const Storage*>* pending = nullptr;
    if (pending) {
        pending->push_back(storage);
        return;
    }
    std::vector<const Storage*> containers { storage };
    pending = &containers;
    while (!containers.empty()) {
        const Storage* next = containers.back();
        // The pointer is popped before the delete, because destroying a container re-enters this
        // function for each child container whose last reference goes away, and that pushes onto
        // the same vector. Children still shared elsewhere are not queued.
        containers.pop_back();
        delete next;
    }
    // Must be cleared before the vector goes out of scope, or the next free on this thread would
    // push into a dead object.
    pending = nullptr;
}

Value::Value(std::string text)
    : Value(Storage(std::move(text)))
{
}

Value::Value(std::string_view text)
    : Value(std::string(text))
{
}

// A null pointer gives an empty string, not none. Without this overload a string literal would
// convert to bool, a standard conversion that wins over the one to std::string.
Value::Value(const char* text)
    : Value(std::string(text ? text : ""))
{
}

Value::Value(bool value)
    : Value(Storage(value))
{
}

Value::Value(double value)
    : Value(Storage(value))
{
}

Value::Value(Array array)
    : Value(Storage(std::move(array)))
{
}

Value::Value(Dictionary dictionary)
    : Value(Storage(std::move(dictionary)))
{
}

Value::Value(Data data)
    : Value(Storage(std::move(data)))
{
}

// A factory is needed because a bare double already constructs a real; uid exists for the same
// reason beside unsigned integers.
Value Value::date(double secondsSinceReferenceDate)
{
    return Value(Storage(Date { secondsSinceReferenceDate }));
}

Value Value::uid(uint64_t value)
{
    return Value(Storage(Uid { value }));
}

Value::Type Value::type() const
{
    if (!m_storage)
        return Type::none;
    // Indexed by the variant's alternative, so the order must match Storage exactly. Adding or
    // moving an alternative means changing both.
    static constexpr Type types[] = { Type::string, Type::integer, Type::unsignedInteger, Type::real, Type::boolean,
        Type::data, Type::date, Type::array, Type::dictionary, Type::uid };
    return types[m_storage->index()];
}

// The pointer leads into the shared storage and stays valid as long as some Value still holds that
// storage. The same goes for the other accessors that return pointers, and for find.
const std::string* Value::stringValue() const
{
    return get<std::string>();
}

std::optional<int64_t> Value::integerValue() const
{
    if (auto number = get<Signed>())
        return number->value;
    // The bound is checked before the cast: UINT64_MAX gives nullopt rather than -1.
    if (auto number = get<Unsigned>(); number && number->value <= static_cast<uint64_t>(INT64_MAX))
        return static_cast<int64_t>(number->value);
    return std::nullopt;
}

std::optional<uint64_t> Value::unsignedValue() const
{
    if (auto number = get<Unsigned>())
        return number->value;
    if (auto number = get<Signed>(); number && number->value >= 0)
        return static_cast<uint64_t>(number->value);
    return std::nullopt;
}

std::optional<double> Value::realValue() const
{
    if (auto number = get<double>())
        return *number;
    // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
    if (auto number = get<Signed>())
        return static_cast<double>(number->value);
    if (auto number = get<Unsigned>())
        return static_cast<double>(number->value);
    return std::nullopt;
}

std::optional<bool> Value::boolValue() const
{
    if (auto value = get<bool>())
        return *value;
    return std::nullopt;
}

const Value::Data* Value::dataValue() const
{
    return get<Data>();
}

std::optional<double> Value::dateValue() const
{
    if (auto date = get<Date>())
        return date->seconds;
    return std::nullopt;
}

const Value::Array* Value::arrayValue() const
{
    return get<Array>();
}

const Value::Dictionary* Value::dictionaryValue() const
{
    return get<Dictionary>();
}

std::optional<uint64_t> Value::uidValue() const
{
    if (auto uid = get<Uid>())
        return uid->value;
    return std::nullopt;
}

const Value* Value::find(std::string_view key) const
{
    auto dictionary = dictionaryValue();
    if (!dictionary)
        return nullptr;
    // The map's std::less<> comparator allows lookup by string_view without building a temporary
    // std::string.
    auto entry = dictionary->find(key);
    return entry == dictionary->end() ? nullptr : &entry->second;
}

bool Value::operator==(const Value& other) const
{
    Pairs elements;
    if (!equalsShallowly(other, elements))
        return false;
    while (!elements.empty()) {
        // The pair is copied out before the pop, since the comparison below may grow the vector
        // and move its contents.
        auto [value, otherValue] = elements.back();
        elements.pop_back();
        if (!value->equalsShallowly(*otherValue, elements))
            return false;
    }
    return true;
}

bool Value::equalsShallowly(const Value& other, Pairs& elements) const
{
    // Shared storage settles whole subtrees at once and also covers two none values. It makes a
    // copied NaN equal to its original, while two NaN values built separately differ.
    if (m_storage == other.m_storage)
        return true;
    if (!m_storage || !other.m_storage)
        return false;
    Type type = this->type();
    Type otherType = other.type();
    bool bothIntegers = (type == Type::integer || type == Type::unsignedInteger)
        && (otherType == Type::integer || otherType == Type::unsignedInteger);
    // Both conversions must agree. 5 and 5u match in each; -1 and UINT64_MAX fail because one side
    // of each comparison is nullopt. For two numbers above INT64_MAX the signed results are both
    // nullopt and the unsigned ones decide.
    if (bothIntegers)
        return integerValue() == other.integerValue() && unsignedValue() == other.unsignedValue();
    if (type != otherType)
        return false;
    return std::visit([&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        const T& otherValue = std::get<T>(*other.m_storage);
        if constexpr (std::is_same_v<T, Date>) {
            return value.seconds == otherValue.seconds;
        } else if constexpr (std::is_same_v<T, Uid> || std::is_same_v<T, Signed> || std::is_same_v<T, Unsigned>) {
            // Integer kinds have returned above, but std::visit instantiates this lambda for them
            // too, and those structs have no operator== for the last branch to use.
            return value.value == otherValue.value;
        } else if constexpr (std::is_same_v<T, Array>) {
            if (value.size() != otherValue.size())
                return false;
            // Equal sizes, checked first, keep the index in range for both arrays.
            for (size_t index = 0; index < value.size(); ++index)
                elements.emplace_back(&value[index], &otherValue[index]);
            return true;
        } else if constexpr (std::is_same_v<T, Dictionary>) {
            if (value.size() != otherValue.size())
                return false;
            // Both maps are sorted the same way, so with equal sizes a walk in step finds any
            // differing key as a mismatch at the same position.
            for (auto entry = value.begin(), otherEntry = otherValue.begin(); entry != value.end(); ++entry, ++otherEntry) {
                if (entry->first != otherEntry->first)
                    return false;
                elements.emplace_back(&entry->second, &otherEntry->second);
            }
            return true;
        } else {
            return value == otherValue;
        }
    }, *m_storage);
}

std::string Value::description() const
{
    std::string output;
    describe(output, 0);
    return output;
}

void Value::describe(std::string& output, size_t depth) const
{
    static constexpr char hex[] = "0123456789abcdef";
    if (!m_storage) {
        output += "nil";
        return;
    }
    // Levels 0 to 256 are printed and anything at 257 becomes "...", which caps the recursion. The
    // none check comes first, so a none value prints as "nil" even there.
    if (depth > describedDepthLimit) {
        output += "...";
        return;
    }
    const bool nested = depth > 0;
    std::visit([&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
            if (nested)
                appendQuoted(output, value);
            else
                output += value;
        } else if constexpr (std::is_same_v<T, Signed> || std::is_same_v<T, Unsigned>) {
            output += std::to_string(value.value);
        } else if constexpr (std::is_same_v<T, double>) {
            output += describeReal(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            output += value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, Data>) {
            output += '<';
            // Two digits per byte, high half first: 0x0a gives "0a". At most 64 bytes are shown,
            // and longer data adds its full byte count.
            for (size_t index = 0; index < value.size() && index < describedDataLimit; ++index) {
                output += hex[value[index] >> 4];
                output += hex[value[index] & 15];
            }
            if (value.size() > describedDataLimit)
                output += "... " + std::to_string(value.size()) + " bytes";
            output += '>';
        } else if constexpr (std::is_same_v<T, Date>) {
            output += describeDate(value.seconds);
        } else if constexpr (std::is_same_v<T, Array>) {
            output += '[';
            for (size_t index = 0; index < value.size(); ++index) {
                if (index)
                    output += ", ";
                value[index].describe(output, depth + 1);
            }
            output += ']';
        } else if constexpr (std::is_same_v<T, Dictionary>) {
            output += '{';
            bool first = true;
            for (const auto& [key, item] : value) {
                // The space goes before every entry but the first, while each entry ends in its
                // own semicolon: "{a = 1; b = 2;}".
                output += first ? "" : " ";
                first = false;
                appendQuoted(output, key);
                output += " = ";
                item.describe(output, depth + 1);
                output += ';';
            }
            output += '}';
        } else if constexpr (std::is_same_v<T, Uid>) {
            output += "uid(" + std::to_string(value.value) + ")";
        }
    }, *m_storage);
}

std::string_view Value::typeName(Type type)
{
    // With no default case, compilers can warn when a new enumerator is left out; the return after
    // the switch serves values outside the enumeration.
    switch (type) {
    case Type::none: return "none";
    case Type::string: return "string";
    case Type::integer: return "integer";
    case Type::unsignedInteger: return "unsigned integer";
    case Type::real: return "real";
    case Type::boolean: return "Boolean";
    case Type::data: return "data";
    case Type::date: return "date";
    case Type::array: return "array";
    case Type::dictionary: return "dictionary";
    case Type::uid: return "uid";
    }
    return "?";
}

} // namespace platform
