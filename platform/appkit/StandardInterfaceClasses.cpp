#include "platform/appkit/StandardInterfaceClasses.h"

#include "platform/appkit/ArrayController.h"
#include "platform/appkit/InterfaceClassRegistry.h"

namespace platform {

void registerStandardInterfaceClasses(InterfaceClassRegistry& registry)
{
    registry.registerClass(InterfaceClass::of<ArrayController>("ArrayController", {}, [] { return ArrayController::create(); }));
}

}
