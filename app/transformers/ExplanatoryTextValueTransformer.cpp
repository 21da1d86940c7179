/*
 * Ignores its input and looks up one fixed note through localized, so even an empty value yields
 * the full text.
 */
#include "app/transformers/ExplanatoryTextValueTransformer.h"

#include "framework/support/Localization.h"

namespace ampora {

platform::AnyValue ExplanatoryTextValueTransformer::transformedValue(const platform::AnyValue&) const
{
    return platform::Value(localized("Note: Low Battery notifications are only available for iPhones, iPads and iPods with \"Show this device when on Wi-Fi\" enabled in Finder, that are connected to the same Wi-Fi network as this computer."));
}

}
