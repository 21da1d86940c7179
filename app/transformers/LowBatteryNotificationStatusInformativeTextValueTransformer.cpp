/*
 * Reads the input with booleanInput and picks one of two localised texts; input that is neither a
 * number nor a Boolean gives no text rather than "Off".
 */
#include "app/transformers/LowBatteryNotificationStatusInformativeTextValueTransformer.h"

#include "app/transformers/TransformerInput.h"
#include "framework/support/Localization.h"

namespace ampora {

platform::AnyValue LowBatteryNotificationStatusInformativeTextValueTransformer::transformedValue(const platform::AnyValue& value) const
{
    auto isOn = booleanInput(value);
    if (!isOn)
        return {};
    return platform::Value(localized(*isOn ? "Low Battery Notifications: On" : "Low Battery Notifications: Off"));
}

}
