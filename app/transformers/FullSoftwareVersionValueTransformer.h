#pragma once

#include "platform/foundation/ValueTransformer.h"
#include "platform/foundation/Bundle.h"

#include <memory>

namespace ampora {

// Whatever its input: "Version %@" (localised format) with the main bundle's
// "CFBundleShortVersionString"; none when the bundle has no such string.
// Registered as "FullSoftwareVersionValueTransformer"; does not reverse. Any thread.
class FullSoftwareVersionValueTransformer : public platform::ValueTransformer {
public:
    // The bundle whose version is shown: the main bundle unless a test gives another.
    explicit FullSoftwareVersionValueTransformer(std::shared_ptr<const platform::Bundle> mainBundle = platform::Bundle::main());

    ValueClass transformedValueClass() const override { return ValueClass::string; }
    platform::AnyValue transformedValue(const platform::AnyValue& value) const override;

private:
    const std::shared_ptr<const platform::Bundle> m_mainBundle;
};

}
