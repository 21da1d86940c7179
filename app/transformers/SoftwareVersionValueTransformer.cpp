/*
 * Puts a version string into a localised format, so "1.0.0" gives "v1.0.0"; a missing value or one
 * that is not a string gives none.
 */
#include "app/transformers/SoftwareVersionValueTransformer.h"

#include "platform/log/LogFormat.h"
#include "framework/support/Localization.h"

namespace ampora {

platform::AnyValue SoftwareVersionValueTransformer::transformedValue(const platform::AnyValue& value) const
{
    const auto* version = value.value() ? value.value()->stringValue() : nullptr;
    if (!version)
        return {};
    return platform::Value(platform::formatLog(localized("v%@"), *version));
}

}
