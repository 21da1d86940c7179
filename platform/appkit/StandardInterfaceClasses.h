#pragma once

namespace platform {

class InterfaceClassRegistry;

// Registers the object model's own classes with a registry (InterfaceClassRegistry::shared() does
// so when it is made), under these names:
//   ArrayController   no frame; binding "contentArray"
void registerStandardInterfaceClasses(InterfaceClassRegistry&);

}
