/*
 * Turns a bound value into percentage text: unsignedShortValue reads the number and
 * levelPercentageText formats it.
 */
#include "framework/support/PercentageValueTransformer.h"

#include "framework/support/LevelPercentageText.h"
#include "framework/support/UnsignedShortValue.h"

namespace ampora {

platform::AnyValue PercentageValueTransformer::transformedValue(const platform::AnyValue& value) const
{
    auto level = unsignedShortValue(value);
    // Zero is tested after wrapping, so 65536 gives none too.
    if (!level || *level == 0)
        return std::nullopt;
    return platform::Value(levelPercentageText(*level));
}

}
