/*
 * Presents the computer itself as a Device, drawn from a power-source description handed over at
 * construction and kept unchanged; newer readings need a new object. Each getter looks up its key
 * and falls back to a default when the entry is missing or of the wrong type, so an incomplete
 * description still gives answers. The number helpers take the raw lookup result, null included.
 * Name and model come from the host, not from the description.
 */
#include "framework/sources/mac/MacDevice.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/images/BatteryImageFactory.h"
#include "framework/support/Localization.h"
#include "platform/graphics/NamedImages.h"
#include "platform/iokit/HostInfo.h"
#include "platform/iokit/PowerSourceKeys.h"
#include "platform/system/SystemVersion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace ampora {

namespace {

using platform::Value;
namespace Key = platform::PowerSourceKey;

// Numbers as the power-source interface gives them: integers, reals and Booleans.
bool isNumber(const Value* value)
{
    if (!value)
        return false;
    switch (value->type()) {
    case Value::Type::integer:
    case Value::Type::unsignedInteger:
    case Value::Type::real:
    case Value::Type::boolean:
        return true;
    default:
        return false;
    }
}

bool isWholeNumber(const Value& value)
{
    // Counts whatever is not a real as whole, so it means something only after isNumber has
    // accepted the value.
    return value.type() != Value::Type::real;
}

double doubleValue(const Value& value)
{
    if (auto boolean = value.boolValue())
        return *boolean ? 1 : 0;
    return value.realValue().value_or(0);
}

// The number as a whole number, truncated toward zero; none when it is not finite or out of range.
std::optional<__int128> wholeValue(const Value& value)
{
    // The 128-bit result holds both signed and unsigned 64-bit values without loss.
    if (auto boolean = value.boolValue())
        return *boolean ? 1 : 0;
    if (auto integer = value.integerValue())
        return *integer;
    if (auto unsignedInteger = value.unsignedValue())
        return *unsignedInteger;
    const double real = std::trunc(value.realValue().value_or(0));
    // Converting a double outside the target's range is undefined, so 2^63 and beyond is turned
    // away before the cast.
    if (!std::isfinite(real) || std::abs(real) >= 0x1p63)
        return std::nullopt;
    return static_cast<int64_t>(real);
}

std::optional<bool> numberAsBool(const Value* value)
{
    // Missing and non-numeric entries stay distinct from false, leaving the default to the caller.
    if (!isNumber(value))
        return std::nullopt;
    return doubleValue(*value) != 0;
}

std::intptr_t minutes(const Value* value)
{
    // -1 stands for no usable time; a real such as 12.7 is cut to 12.
    if (!isNumber(value))
        return -1;
    auto whole = wholeValue(*value);
    if (!whole)
        return -1;
    return static_cast<std::intptr_t>(std::clamp<__int128>(*whole, std::numeric_limits<std::intptr_t>::min(), std::numeric_limits<std::intptr_t>::max()));
}

std::uint16_t clampedLevel(__int128 percentage)
{
    // The cap is that of the 16-bit type, not 100: a current capacity of 120 against a maximum of
    // 100 is reported as 120. Negative results become 0.
    return static_cast<std::uint16_t>(std::clamp<__int128>(percentage, 0, std::numeric_limits<std::uint16_t>::max()));
}

const std::string& modelString()
{
    // Read from the host on the first call and kept for the life of the process.
    static const std::string model = platform::HostInfo::hardwareModel();
    return model;
}

}

MacDevice::MacDevice(Value iopsPowerSourceDescription)
    : m_iopsDescription(std::move(iopsPowerSourceDescription))
{
}

std::string MacDevice::identifier() const
{
    if (const Value* serial = m_iopsDescription.find(Key::hardwareSerialNumber); serial && serial->stringValue())
        return *serial->stringValue();
    return "<mac identifier>";
}

std::string MacDevice::deviceName() const
{
    if (auto name = platform::HostInfo::cachedLocalizedName())
        return *name;
    return localized("This Mac");
}

std::uint16_t MacDevice::batteryPercentLevel() const
{
    const Value* current = m_iopsDescription.find(Key::currentCapacity);
    const Value* maximum = m_iopsDescription.find(Key::maxCapacity);
    if (!isNumber(current) || !isNumber(maximum))
        return 0;
    // Also taken for a negative maximum. It keeps zero out of the divisions below and treats the
    // current capacity as the level itself: 57 with a maximum of 0 gives 57.
    if (doubleValue(*maximum) < std::numeric_limits<double>::epsilon()) {
        // The number's own unsigned 16-bit conversion: the low 16 bits of its whole part.
        return static_cast<std::uint16_t>(wholeValue(*current).value_or(0));
    }
    // Integer arithmetic avoids rounding errors, and 128 bits leave room for the multiplication by
    // 100. For example, 4123 of 5000 is 412300 / 5000 = 82. The divisor cannot be 0, as the test
    // above has dealt with that.
    if (isWholeNumber(*current) && isWholeNumber(*maximum)) {
        auto currentWhole = wholeValue(*current);
        auto maximumWhole = wholeValue(*maximum);
        if (currentWhole && maximumWhole)
            return clampedLevel(*currentWhole * 100 / *maximumWhole);
    }
    // Reached when either number is a real: 45.5 of 50 gives 4550 / 50 = 91.
    const double percentage = std::trunc(doubleValue(*current) * 100.0 / doubleValue(*maximum));
    if (!std::isfinite(percentage))
        return 0;
    // Narrowed before the cast, which is undefined for a double too large for the integer. The
    // limits lie one step outside the 16-bit range, so clampedLevel still turns them into 0 and
    // 65535.
    return clampedLevel(static_cast<__int128>(std::clamp(percentage, -1.0, 65536.0)));
}

bool MacDevice::isCharging() const
{
    if (numberAsBool(m_iopsDescription.find(Key::isCharging)).value_or(false))
        return true;
    // A full battery counts as charging even when the charging entry is false or missing.
    return isFullyCharged();
}

bool MacDevice::isFullyCharged() const
{
    return numberAsBool(m_iopsDescription.find(Key::isCharged)).value_or(false);
}

std::intptr_t MacDevice::timeToEmptyInMinutes() const
{
    return minutes(m_iopsDescription.find(Key::timeToEmpty));
}

std::intptr_t MacDevice::timeToFullyChargedInMinutes() const
{
    return minutes(m_iopsDescription.find(Key::timeToFullCharge));
}

MacDevice::PowerSourceType MacDevice::powerSourceType() const
{
    const Value* state = m_iopsDescription.find(Key::powerSourceState);
    const std::string* text = state ? state->stringValue() : nullptr;
    if (text && *text == Key::stateBatteryPower)
        return PowerSourceType::battery;
    if (text && *text == Key::stateACPower)
        return PowerSourceType::acPower;
    return PowerSourceType::unknown;
}

std::shared_ptr<platform::Image> MacDevice::batteryIcon() const
{
    // The glyph takes an unsigned byte: levels beyond it draw as the fullest glyph.
    const auto level = static_cast<std::uint8_t>(std::min<std::uint16_t>(batteryPercentLevel(), 255));
    switch (powerSourceType()) {
    case PowerSourceType::battery:
        return BatteryImageFactory::image(level, false, false);
    case PowerSourceType::acPower: {
        // On mains power exactly one of the two flags is set; since isCharging includes fully
        // charged, a full battery gets the charging one.
        const bool charging = isCharging();
        return BatteryImageFactory::image(level, charging, !charging);
    }
    case PowerSourceType::unknown:
        break;
    }
    // With an unknown power source the level read above is dropped and the glyph is drawn at 0.
    return BatteryImageFactory::image(0, false, false);
}

std::shared_ptr<const platform::Image> MacDevice::icon() const
{
    if (platform::SystemVersion::isAtLeast({ 11, 0, 0 }))
        return ProductCentral::shared().deviceImage(imageKind(modelString()));
    return platform::NamedImages::image(platform::NamedImages::computer);
}

DeviceImageKind MacDevice::imageKind(std::string_view model)
{
    std::string lowered(model);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Any model containing "book" in whatever case is a macbook; all others, an empty string
    // included, become imac.
    return lowered.find("book") != std::string::npos ? DeviceImageKind::macbook : DeviceImageKind::imac;
}

}
