#include "platform/appkit/StandardBindingAdapters.h"

#include "platform/appkit/ArrayController.h"
#include "platform/appkit/Binding.h"

namespace platform {

void registerStandardBindingAdapters()
{
    Binding::registerAdapter<ArrayController>("contentArray", {
        .apply = [](ArrayController& controller, const AnyValue& value) { controller.setContent(value.elements().value_or(AnyValue::Array {})); },
    });
}

}
