#pragma once

#include "platform/foundation/AnyValue.h"

#include <memory>
#include <string>

namespace platform {

// Turns a bound value into what a view shows (a level into a text or an image), and, when it
// reverses, a view's value back into the bound one. Transformers are registered by name, the
// names interface files use in their bindings; register them before any such file is loaded.
//
//   class PercentageValueTransformer : public platform::ValueTransformer {
//       ValueClass transformedValueClass() const override { return ValueClass::string; }
//       AnyValue transformedValue(const AnyValue& value) const override { ... }
//   };
//   ValueTransformer::setValueTransformer(std::make_shared<PercentageValueTransformer>(), "PercentageValueTransformer");
//
// The registry is process-wide and thread-safe; registering a name again replaces the earlier
// transformer. Transformers are shared and called from whichever thread applies a binding, so they
// keep no unguarded state.
class ValueTransformer {
public:
    enum class ValueClass { string, number, image, object };

    virtual ~ValueTransformer() = default;

    virtual ValueClass transformedValueClass() const = 0;
    // False unless a transformer overrides it.
    virtual bool allowsReverseTransformation() const;
    virtual AnyValue transformedValue(const AnyValue& value) const = 0;
    // Only called when allowsReverseTransformation(); answers none unless overridden.
    virtual AnyValue reverseTransformedValue(const AnyValue& value) const;

    // nullptr removes the name.
    static void setValueTransformer(std::shared_ptr<const ValueTransformer>, const std::string& name);
    // nullptr for a name nothing is registered under.
    static std::shared_ptr<const ValueTransformer> valueTransformerForName(const std::string& name);
};

} // namespace platform
