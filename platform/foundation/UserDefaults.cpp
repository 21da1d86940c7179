/*
 * Gives typed access to settings stored in a property-list file. The create functions settle on a
 * path and meet in createWithPath(), which gets the UserDefaultsFile for it and subscribes to its
 * key changes. Typed getters fetch through objectForKey() and convert what is stored, answering
 * zero or false when the key is missing or the value does not convert. Setters pass a Value to the
 * file and send no change notices themselves; those are sent by the listener.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileLocations.h"
#include "platform/foundation/FoundationLog.h"
#include "platform/foundation/UserDefaultsFile.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

namespace platform {

namespace {

std::string_view trimmedStart(std::string_view text)
{
    size_t start = text.find_first_not_of(" \t\n\r\f\v");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// Casting a double outside the int64_t range is undefined, so the limits are tested first. 2^63
// itself is already too large, hence `>=`, while -2^63 still fits, hence `<`. In range, the
// fraction is cut off: 2.9 gives 2.
int64_t clampedInteger(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= 0x1p63)
        return std::numeric_limits<int64_t>::max();
    if (number < -0x1p63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(number);
}

// Reads the number at the start and ignores what follows: " 12abc" gives 12 and "abc" gives 0.
// Values out of range are clamped to the nearest limit.
int64_t leadingInteger(std::string_view text)
{
    text = trimmedStart(text);
    bool negative = !text.empty() && text.front() == '-';
    // The sign is taken off by hand because from_chars rejects '+', and rejects '-' too for an
    // unsigned type.
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // A negative number may be one larger in magnitude, so "-9223372036854775808" passes as it is.
    if (error == std::errc::result_out_of_range || magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + negative)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (error != std::errc())
        return 0;
    // The subtraction is done unsigned, since negating 2^63 as int64_t would overflow.
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// Like leadingInteger(), uses only the start of the text: "3.5kg" gives 3.5, and text without a
// number gives 0.
double leadingNumber(std::string_view text)
{
    text = trimmedStart(text);
    bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range)
        number = std::numeric_limits<double>::infinity();
    else if (error != std::errc())
        return 0;
    return negative ? -number : number;
}

}

std::shared_ptr<UserDefaults> UserDefaults::createWithSuiteName(const std::string& suiteName)
{
    auto folder = userPreferencesDirectory();
    // The name becomes part of a path, so one that isSingleFileName() turns down gives no object
    // at all.
    if (!folder || !isSingleFileName(suiteName))
        return nullptr;
    return createWithPath((std::filesystem::path(*folder) / (suiteName + ".plist")).string());
}

std::shared_ptr<UserDefaults> UserDefaults::createWithAppGroup(const std::string& group)
{
    auto container = appGroupContainerPath(group);
    if (!container)
        return nullptr;
    const std::filesystem::path folder = std::filesystem::path(*container) / "Library" / "Preferences";
    std::error_code error;
    // Succeeds as well when the folder already exists. A failure is logged but does not stop the
    // object from being created.
    std::filesystem::create_directories(folder, error);
    if (error)
        foundationLog().error("cannot make the settings folder %s (%s): settings are kept in memory only", folder.string(), error.message());
    return createWithPath((folder / (group + ".plist")).string());
}

std::shared_ptr<UserDefaults> UserDefaults::createWithPath(const std::string& plistPath)
{
    auto defaults = std::make_shared<UserDefaults>(UserDefaultsFile::forPath(plistPath));
    // Subscribing happens here and not in the constructor, because the weak pointer needs an
    // object already owned by a shared_ptr. The listener holds only that weak pointer, so it does
    // not keep the object alive, and it does nothing once the object is gone.
    defaults->m_listener = defaults->m_file->addListener([weakDefaults = std::weak_ptr<UserDefaults>(defaults)](const std::vector<std::string>& keys) {
        auto defaults = weakDefaults.lock();
        if (!defaults)
            return;
        for (const auto& key : keys) {
            defaults->willChangeValueForKey(key);
            defaults->didChangeValueForKey(key);
        }
    });
    return defaults;
}

UserDefaults::UserDefaults(std::shared_ptr<UserDefaultsFile> file)
    : m_file(std::move(file))
{
}

UserDefaults::~UserDefaults() = default;

const std::string& UserDefaults::plistPath() const
{
    return m_file->path();
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const
{
    return m_file->object(key);
}

// A number is true when it is not zero. For text only the first character after white space
// counts: " yes" and "1" are true, "0", "-1" and "no" are false.
bool UserDefaults::boolForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (!value)
        return false;
    if (auto number = value->realValue())
        return *number != 0;
    if (auto boolean = value->boolValue())
        return *boolean;
    if (const std::string* text = value->stringValue()) {
        std::string_view rest = trimmedStart(*text);
        if (rest.empty())
            return false;
        char first = rest.front();
        return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
    }
    return false;
}

int64_t UserDefaults::integerForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (!value)
        return 0;
    // Asked before realValue(), since a double cannot hold every large integer: 9007199254740993
    // would come back as 9007199254740992.
    if (auto integer = value->integerValue())
        return *integer;
    if (auto number = value->realValue())
        return clampedInteger(*number);
    if (auto boolean = value->boolValue())
        return *boolean ? 1 : 0;
    if (const std::string* text = value->stringValue())
        return leadingInteger(*text);
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (!value)
        return 0;
    if (auto number = value->realValue())
        return *number;
    if (auto boolean = value->boolValue())
        return *boolean ? 1 : 0;
    if (const std::string* text = value->stringValue())
        return leadingNumber(*text);
    return 0;
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const
{
    // contents() must hold a dictionary, as the pointer is dereferenced unchecked. The caller gets
    // its own copy.
    return *m_file->contents().dictionaryValue();
}

uint64_t UserDefaults::fileReadCheckCount() const
{
    return m_file->readCheckCount();
}

void UserDefaults::setObject(const Value& value, const std::string& key)
{
    m_file->setObject(key, value);
}

void UserDefaults::setBool(bool value, const std::string& key)
{
    m_file->setObject(key, Value(value));
}

void UserDefaults::setInteger(int64_t value, const std::string& key)
{
    m_file->setObject(key, Value(value));
}

void UserDefaults::setDouble(double value, const std::string& key)
{
    m_file->setObject(key, Value(value));
}

void UserDefaults::removeObjectForKey(const std::string& key)
{
    // Removal goes through the same call as a change, with a default-constructed Value standing
    // for "no value".
    m_file->setObject(key, Value());
}

// The result is that of the file's flush().
bool UserDefaults::synchronize()
{
    return m_file->flush();
}

AnyValue UserDefaults::valueForKey(const std::string& key) const
{
    return objectForKey(key);
}

std::string UserDefaults::description() const
{
    return "<UserDefaults " + m_file->path() + ">";
}

} // namespace platform
