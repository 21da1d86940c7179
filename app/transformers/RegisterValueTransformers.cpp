/*
 * Fills the shared table from which valueTransformerForName hands out transformers by name. The
 * names are plain strings, so a misspelt one still compiles and shows only when a lookup fails.
 */
#include "app/transformers/RegisterValueTransformers.h"

#include "app/transformers/ExplanatoryTextValueTransformer.h"
#include "app/transformers/FullSoftwareVersionValueTransformer.h"
#include "app/transformers/LowBatteryNotificationStatusInformativeTextValueTransformer.h"
#include "app/transformers/SoftwareVersionValueTransformer.h"
#include "app/transformers/StatusImageValueTransformer.h"
#include "app/transformers/TouchBarAvailabilityValueTransformer.h"
#include "framework/support/PercentageValueTransformer.h"

#include <memory>

namespace ampora {

void registerValueTransformers()
{
    using platform::ValueTransformer;
    ValueTransformer::setValueTransformer(std::make_shared<StatusImageValueTransformer>(), "StatusImageValueTransformer");
    ValueTransformer::setValueTransformer(std::make_shared<LowBatteryNotificationStatusInformativeTextValueTransformer>(),
        "LowBatteryNotificationStatusInformativeTextValueTransformer");
    // This class comes from framework/support and carries its own registration name, which has to
    // stay "PercentageValueTransformer" for the lookup in the tests to find it.
    ValueTransformer::setValueTransformer(std::make_shared<PercentageValueTransformer>(), PercentageValueTransformer::name);
    ValueTransformer::setValueTransformer(std::make_shared<SoftwareVersionValueTransformer>(), "SoftwareVersionValueTransformer");
    ValueTransformer::setValueTransformer(std::make_shared<ExplanatoryTextValueTransformer>(), "ExplanatoryTextValueTransformer");
    ValueTransformer::setValueTransformer(std::make_shared<TouchBarAvailabilityValueTransformer>(), "TouchBarAvailabilityValueTransformer");
    // Built without an argument, so it reads the main bundle; PreferencesPaneTest registers
    // another instance under this name afterwards to show its own bundle's version.
    ValueTransformer::setValueTransformer(std::make_shared<FullSoftwareVersionValueTransformer>(), "FullSoftwareVersionValueTransformer");
}

}
