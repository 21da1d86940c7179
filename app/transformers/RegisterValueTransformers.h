#pragma once

namespace ampora {

// Registers one new instance of each of the main application's seven value transformers under
// its class name, in this order: StatusImageValueTransformer,
// LowBatteryNotificationStatusInformativeTextValueTransformer, PercentageValueTransformer,
// SoftwareVersionValueTransformer, ExplanatoryTextValueTransformer,
// TouchBarAvailabilityValueTransformer, FullSoftwareVersionValueTransformer. Called at start-up,
// before any interface file is loaded.
void registerValueTransformers();

}
