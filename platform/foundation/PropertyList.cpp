/*
 * Converts between Value and property-list bytes and reads and writes such files. Binary lists go
 * through the platform's own reader and writer; XML is parsed by XMLPlistReader but written by
 * building a libplist tree. Failures come back as an empty result or false, with a reason if the
 * caller passed a string for it. Files are replaced by writing a temporary file beside the target
 * and renaming it, so readers find either the old contents or the new.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/XMLPlistReader.h"

#include <algorithm>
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

// plist_free releases a node with all its children, so only the root of a tree, or a node not yet
// attached, may be held by a PlistPointer.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<void, PlistDeleter>;

// Carries a reason out of the recursive conversion. It is thrown only while nodes are built and
// caught in serializePlist, and the PlistPointers free the partial tree on the way.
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
    // The size test comes first so that memcmp does not read past the end of short or empty input.
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// Declared ahead because newContainer and nodeFromValue call each other.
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
    // Comes before the casts below, since converting a double that int32_t cannot hold is
    // undefined.
    if (!BinaryPlistWriter::isWritableDate(seconds))
        throw ConversionError { "date is outside the range a property list can store" };
    // Truncation goes towards zero, so both parts carry the same sign: -1.25 becomes -1 second and
    // -250000 microseconds.
    double whole = std::trunc(seconds);
    auto microseconds = static_cast<int32_t>(std::lround((seconds - whole) * 1e6));
    return PlistPointer(plist_new_date(static_cast<int32_t>(whole), microseconds));
}

PlistPointer newString(const std::string& text)
{
    // libplist takes a C string, which would end at an embedded NUL and silently lose the rest.
    if (!BinaryPlistWriter::isWritableText(text))
        throw ConversionError { "text is not valid UTF-8 or holds a NUL character" };
    return PlistPointer(plist_new_string(text.c_str()));
}

PlistPointer newContainer(const Value& value, size_t depth)
{
    if (auto array = value.arrayValue()) {
        PlistPointer node(plist_new_array());
        // release() hands the child to the array, which frees it from then on. If a child throws,
        // the array and the items already in it are freed by `node`.
        for (const Value& item : *array)
            plist_array_append_item(node.get(), nodeFromValue(item, depth + 1).release());
        return node;
    }
    // nodeFromValue sends only arrays and dictionaries here, so what is not an array can be read
    // as a dictionary.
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
    // The root has depth 0 and each container adds 1, which bounds the recursion and with it the
    // stack.
    if (depth > plistDepthLimit)
        throw ConversionError { "property list is nested too deeply" };
    switch (value.type()) {
    case Value::Type::none:
        throw ConversionError { "a property list cannot hold a none value" };
    case Value::Type::string:
        return newString(*value.stringValue());
    case Value::Type::integer:
        // The cast keeps the bits of a negative number: -1 passes as 2^64 - 1, and libplist stores
        // it as signed again.
        return PlistPointer(plist_new_uint(static_cast<uint64_t>(*value.integerValue())));
    case Value::Type::unsignedInteger:
        // An unsigned value that also reads as a signed integer takes the ordinary node; only the
        // larger ones, such as 2^63, need the detour through XML.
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

// ".<name>.XXXXXX", as mkostemp fills the last six characters.
std::string temporaryPattern(const std::filesystem::path& target)
{
    // Appended piece by piece: GCC 12 reports a false -Wrestrict for "." + string at -O3.
    std::string pattern(".");
    // Only the file name goes in, and the caller adds the folder: "/x/a.plist" gives
    // ".a.plist.XXXXXX".
    pattern += target.filename().string();
    pattern += ".XXXXXX";
    return pattern;
}

bool isTemporaryFileName(const std::string& name, const std::string& pattern)
{
    static constexpr size_t uniqueLength = 6;
    // Everything before the six unique characters must match. For "a.plist" that is the 9
    // characters ".a.plist." in a name of exactly 15.
    if (name.size() != pattern.size() || name.compare(0, pattern.size() - uniqueLength, pattern, 0, pattern.size() - uniqueLength) != 0)
        return false;
    // isalnum is undefined for negative values, so a char is made unsigned first.
    return std::all_of(name.end() - uniqueLength, name.end(), [](char character) { return std::isalnum(static_cast<unsigned char>(character)); });
}

std::filesystem::path folderOf(const std::filesystem::path& target)
{
    // A bare file name such as "a.plist" has no parent path, and its folder is the current
    // directory.
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

bool writeAll(int descriptor, const std::vector<uint8_t>& bytes)
{
    // write may accept only part of the data, so each round continues where the last one stopped.
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, or the loop could repeat without progress.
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
    // Whatever lacks the binary signature is treated as XML, so empty or foreign input gets its
    // error from the XML reader.
    if (startsWith(bytes, "bplist"))
        return BinaryPlistReader::read(bytes, plistDepthLimit, plistNodeLimit, failureReason);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return XMLPlistReader::read(text, plistDepthLimit, plistNodeLimit, failureReason);
}

std::optional<BinaryPlistView> viewPlist(std::span<const uint8_t> bytes, std::vector<uint8_t>& storage, std::string* failureReason)
{
    // Binary input is viewed where it lies and `storage` stays untouched; other input is converted
    // into `storage`. The caller therefore keeps both alive as long as the view. A binary list
    // above the size limit falls through to parsePlist, which reports it as too large.
    if (bytes.size() <= UINT32_MAX && startsWith(bytes, "bplist"))
        return BinaryPlistView::open(bytes, plistDepthLimit, plistNodeLimit, failureReason);
    std::optional<Value> value = parsePlist(bytes, failureReason);
    // Skipped when parsing failed, so the parser's reason is kept.
    std::optional<std::vector<uint8_t>> binary = value ? serializePlist(*value, PlistFormat::binary, failureReason) : std::nullopt;
    if (!binary)
        return std::nullopt;
    storage = std::move(*binary);
    // Opened on `storage` after the move, because the view must refer to bytes that outlive this
    // function.
    return BinaryPlistView::open(storage, plistDepthLimit, plistNodeLimit, failureReason);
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
    // The text is copied out because the buffer belongs to libplist and has to be returned through
    // its own free function.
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
    // Closes the descriptor on every return below. It points at the local variable, so
    // `descriptor` must not be changed afterwards.
    std::unique_ptr<int, void (*)(int*)> closer(&descriptor, [](int* file) { ::close(*file); });
    struct stat status {};
    // Asks about the open descriptor and not the path, so the file checked is the file read even
    // if the path is replaced meanwhile.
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
        // Checked again while reading, because a file can grow after fstat, and some special files
        // report a size of 0.
        if (bytes.size() + count > plistFileSizeLimit) {
            setReason(failureReason, path + " is too large for a property list");
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    // Collected separately so that the path can be put in front of the parser's reason.
    std::string reason;
    auto value = parsePlist(std::span<const uint8_t>(bytes), &reason);
    if (!value)
        setReason(failureReason, path + ": " + reason);
    return value;
}

bool writePlistFile(const std::string& path, const Value& value, PlistFormat format, std::string* failureReason)
{
    // Serialized before any file is touched, so a value that cannot be stored leaves the disk as
    // it was.
    auto bytes = serializePlist(value, format, failureReason);
    if (!bytes)
        return false;
    std::filesystem::path target(path);
    std::filesystem::path folder = folderOf(target);
    // Placed in the target's folder because rename cannot move a file to another file system.
    std::string temporary = (folder / temporaryPattern(target)).string();
    int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        setReason(failureReason, systemError("cannot create a temporary file for", path));
        return false;
    }
    struct stat existing {};
    // mkostemp creates the file readable by its owner only, so the mode is set explicitly: an
    // existing target's permission bits are carried over, and a new file gets 0644.
    mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    // The data is flushed before the rename; otherwise a power loss could leave the new name on
    // incomplete contents. The chain stops at the first step that fails.
    bool written = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, *bytes) && ::fsync(descriptor) == 0;
    // close stands first so that it runs even when writing failed, and its own failure counts as
    // well.
    written = (::close(descriptor) == 0) && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // The message reads errno, so it is made before unlink can change it.
        setReason(failureReason, systemError("cannot write", path));
        ::unlink(temporary.c_str());
        return false;
    }
    // Flushes the folder so that the rename itself lasts through a power loss. Failure here is
    // ignored, as the target has already been replaced.
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return true;
}

// Deletes what interrupted writes to this path left behind and answers how many files went. Run it
// while no writePlistFile for the same path is in progress, whose temporary file would match too.
size_t removeStaleTemporaryFiles(const std::string& path)
{
    std::filesystem::path target(path);
    const std::string pattern = temporaryPattern(target);
    std::error_code error;
    size_t removed = 0;
    // With the error argument, a folder that cannot be opened gives an empty range, and the answer
    // is 0.
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(target), error)) {
        std::error_code ignored;
        if (isTemporaryFileName(entry.path().filename().string(), pattern) && entry.is_regular_file(ignored) && std::filesystem::remove(entry.path(), ignored))
            ++removed;
    }
    return removed;
}

} // namespace platform
