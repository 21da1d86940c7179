#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/BinaryPlistWriter.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<void, PlistDeleter>;

class ConversionError {
public:
    std::string reason;
};

void setReason(std::string* failureReason, std::string reason)
{
    if (failureReason)
        *failureReason = std::move(reason);
}

bool startsWith(std::span<const uint8_t> bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// libplist aborts on a dictionary key that holds a NUL: refuse NUL bytes and references to it.
bool xmlHoldsNul(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return true;
    for (size_t position = text.find("&#"); position != std::string_view::npos; position = text.find("&#", position + 2)) {
        size_t digits = position + 2;
        if (digits < text.size() && (text[digits] == 'x' || text[digits] == 'X'))
            ++digits;
        size_t end = text.find_first_not_of('0', digits);
        if (end != digits && (end == std::string_view::npos || text[end] == ';'))
            return true;
    }
    return false;
}

// libplist's XML reader recurses per element and frees recursively, so deep nesting must be
// refused before it parses. Counts open <array>/<dict> elements, skipping comments.
bool xmlNestsTooDeeply(std::string_view text, size_t limit)
{
    size_t depth = 0;
    for (size_t position = text.find('<'); position != std::string_view::npos; position = text.find('<', position + 1)) {
        std::string_view rest = text.substr(position + 1);
        if (rest.starts_with("!--")) {
            position = text.find("-->", position);
            if (position == std::string_view::npos)
                break;
            continue;
        }
        bool closing = rest.starts_with('/');
        if (closing)
            rest.remove_prefix(1);
        size_t nameLength = rest.starts_with("array") ? 5 : rest.starts_with("dict") ? 4 : 0;
        if (!nameLength || rest.size() == nameLength)
            continue;
        char after = rest[nameLength];
        if (after != '>' && after != '/' && !std::isspace(static_cast<unsigned char>(after)))
            continue;
        size_t end = rest.find('>');
        bool selfClosing = end != std::string_view::npos && end > 0 && rest[end - 1] == '/';
        if (closing)
            depth -= depth ? 1 : 0;
        else if (!selfClosing && ++depth > limit)
            return true;
    }
    return false;
}

Value integerFromNode(plist_t node)
{
    uint64_t bits = 0;
    plist_get_uint_val(node, &bits);
    if (bits <= static_cast<uint64_t>(INT64_MAX))
        return Value(static_cast<int64_t>(bits));
    // libplist keeps negative numbers and large unsigned ones in the same 64 bits and tells them
    // apart only by a private width, which its XML writer shows as a minus sign.
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    bool negative = xml && std::string_view(xml, length).find("<integer>-") != std::string_view::npos;
    plist_to_xml_free(xml);
    return negative ? Value(static_cast<int64_t>(bits)) : Value(bits);
}

Value valueFromNode(plist_t node, size_t depth);

Value arrayFromNode(plist_t node, size_t depth)
{
    Value::Array array;
    uint32_t size = plist_array_get_size(node);
    array.reserve(size);
    for (uint32_t index = 0; index < size; ++index)
        array.push_back(valueFromNode(plist_array_get_item(node, index), depth + 1));
    return Value(std::move(array));
}

Value dictionaryFromNode(plist_t node, size_t depth)
{
    Value::Dictionary dictionary;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    if (!iterator)
        throw ConversionError { "property list dictionary cannot be read" };
    std::unique_ptr<void, decltype(&std::free)> iteratorOwner(iterator, &std::free);
    while (true) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        std::string keyText = key ? key : "";
        std::free(key);
        dictionary.insert_or_assign(std::move(keyText), valueFromNode(item, depth + 1));
    }
    return Value(std::move(dictionary));
}

Value valueFromNode(plist_t node, size_t depth)
{
    if (!node)
        throw ConversionError { "property list has a missing value" };
    if (depth > plistDepthLimit)
        throw ConversionError { "property list is nested too deeply" };
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return Value(value != 0);
    }
    case PLIST_UINT:
        return integerFromNode(node);
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return Value(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return Value(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return Value(Value::Data(bytes, bytes + (bytes ? length : 0)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // libplist splits a negative time into a truncated second and a positive fraction.
        double fraction = std::fabs(static_cast<double>(microseconds)) / 1e6;
        return Value::date(seconds < 0 ? seconds - fraction : seconds + fraction);
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return Value::uid(value);
    }
    case PLIST_ARRAY:
        return arrayFromNode(node, depth);
    case PLIST_DICT:
        return dictionaryFromNode(node, depth);
    default:
        throw ConversionError { "property list has a value of an unknown type" };
    }
}

PlistPointer nodeFromValue(const Value& value, size_t depth);

PlistPointer newLargeUnsigned(uint64_t value)
{
    // plist_new_uint marks every value as a signed 64-bit integer; the XML reader is the only
    // public way to make one that is written as unsigned.
    std::string xml = "<plist><integer>" + std::to_string(value) + "</integer></plist>";
    plist_t node = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &node);
    if (!node)
        throw ConversionError { "cannot store unsigned integer " + std::to_string(value) };
    return PlistPointer(node);
}

PlistPointer newDate(double seconds)
{
    if (!BinaryPlistWriter::isWritableDate(seconds))
        throw ConversionError { "date is outside the range a property list can store" };
    double whole = std::trunc(seconds);
    auto microseconds = static_cast<int32_t>(std::lround((seconds - whole) * 1e6));
    return PlistPointer(plist_new_date(static_cast<int32_t>(whole), microseconds));
}

PlistPointer newString(const std::string& text)
{
    if (!BinaryPlistWriter::isWritableText(text))
        throw ConversionError { "text is not valid UTF-8 or holds a NUL character" };
    return PlistPointer(plist_new_string(text.c_str()));
}

PlistPointer newContainer(const Value& value, size_t depth)
{
    if (auto array = value.arrayValue()) {
        PlistPointer node(plist_new_array());
        for (const Value& item : *array)
            plist_array_append_item(node.get(), nodeFromValue(item, depth + 1).release());
        return node;
    }
    PlistPointer node(plist_new_dict());
    for (const auto& [key, item] : *value.dictionaryValue()) {
        if (!BinaryPlistWriter::isWritableText(key))
            throw ConversionError { "dictionary key is not valid UTF-8 or holds a NUL character" };
        plist_dict_set_item(node.get(), key.c_str(), nodeFromValue(item, depth + 1).release());
    }
    return node;
}

PlistPointer nodeFromValue(const Value& value, size_t depth)
{
    if (depth > plistDepthLimit)
        throw ConversionError { "property list is nested too deeply" };
    switch (value.type()) {
    case Value::Type::none:
        throw ConversionError { "a property list cannot hold a none value" };
    case Value::Type::string:
        return newString(*value.stringValue());
    case Value::Type::integer:
        return PlistPointer(plist_new_uint(static_cast<uint64_t>(*value.integerValue())));
    case Value::Type::unsignedInteger:
        if (auto signedValue = value.integerValue())
            return PlistPointer(plist_new_uint(static_cast<uint64_t>(*signedValue)));
        return newLargeUnsigned(*value.unsignedValue());
    case Value::Type::real:
        return PlistPointer(plist_new_real(*value.realValue()));
    case Value::Type::boolean:
        return PlistPointer(plist_new_bool(*value.boolValue()));
    case Value::Type::data: {
        const Value::Data& data = *value.dataValue();
        return PlistPointer(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    case Value::Type::date:
        return newDate(*value.dateValue());
    case Value::Type::uid:
        return PlistPointer(plist_new_uid(*value.uidValue()));
    case Value::Type::array:
    case Value::Type::dictionary:
        return newContainer(value, depth);
    }
    throw ConversionError { "unknown value type" };
}

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

bool writeAll(int descriptor, const std::vector<uint8_t>& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        written += result;
    }
    return true;
}

} // namespace

std::optional<Value> parsePlist(std::span<const uint8_t> bytes, std::string* failureReason)
{
    if (bytes.size() > UINT32_MAX) {
        setReason(failureReason, "property list is too large");
        return std::nullopt;
    }
    if (startsWith(bytes, "bplist"))
        return BinaryPlistReader::read(bytes, plistDepthLimit, plistNodeLimit, failureReason);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (xmlHoldsNul(text)) {
        setReason(failureReason, "XML property list holds a NUL character");
        return std::nullopt;
    }
    if (xmlNestsTooDeeply(text, plistDepthLimit)) {
        setReason(failureReason, "property list is nested too deeply");
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_xml(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) {
        setReason(failureReason, "malformed XML property list");
        return std::nullopt;
    }
    PlistPointer owner(root);
    try {
        return valueFromNode(root, 0);
    } catch (const ConversionError& error) {
        setReason(failureReason, error.reason);
        return std::nullopt;
    }
}

std::optional<Value> parsePlist(std::string_view bytes, std::string* failureReason)
{
    return parsePlist(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), failureReason);
}

std::optional<std::vector<uint8_t>> serializePlist(const Value& value, PlistFormat format, std::string* failureReason)
{
    if (format == PlistFormat::binary)
        return BinaryPlistWriter::write(value, plistDepthLimit, failureReason);
    PlistPointer root;
    try {
        root = nodeFromValue(value, 0);
    } catch (const ConversionError& error) {
        setReason(failureReason, error.reason);
        return std::nullopt;
    }
    char* output = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &output, &length);
    if (!output) {
        setReason(failureReason, "property list could not be serialized");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(output, output + length);
    plist_to_xml_free(output);
    return bytes;
}

std::optional<Value> readPlistFile(const std::string& path, std::string* failureReason)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        setReason(failureReason, systemError("cannot open", path));
        return std::nullopt;
    }
    std::unique_ptr<int, void (*)(int*)> closer(&descriptor, [](int* file) { ::close(*file); });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        setReason(failureReason, path + " is not a regular file");
        return std::nullopt;
    }
    if (static_cast<uint64_t>(status.st_size) > plistFileSizeLimit) {
        setReason(failureReason, path + " is too large for a property list");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    while (true) {
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            setReason(failureReason, systemError("cannot read", path));
            return std::nullopt;
        }
        if (count == 0)
            break;
        if (bytes.size() + count > plistFileSizeLimit) {
            setReason(failureReason, path + " is too large for a property list");
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    std::string reason;
    auto value = parsePlist(std::span<const uint8_t>(bytes), &reason);
    if (!value)
        setReason(failureReason, path + ": " + reason);
    return value;
}

bool writePlistFile(const std::string& path, const Value& value, PlistFormat format, std::string* failureReason)
{
    auto bytes = serializePlist(value, format, failureReason);
    if (!bytes)
        return false;
    std::filesystem::path target(path);
    std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        setReason(failureReason, systemError("cannot create a temporary file for", path));
        return false;
    }
    struct stat existing {};
    mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    bool written = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, *bytes) && ::fsync(descriptor) == 0;
    written = (::close(descriptor) == 0) && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        setReason(failureReason, systemError("cannot write", path));
        ::unlink(temporary.c_str());
        return false;
    }
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return true;
}

} // namespace platform
