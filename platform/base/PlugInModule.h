#pragma once

#include <string>

namespace platform {

// A module of the framework bundle that a process loads with dlopen only when it first needs what
// the module holds (a library stack that most runs never use), so that a process that never needs
// it never maps its libraries. Modules live in "PlugIns/" beside the shared object that holds this
// loader (AmporaKit.framework/PlugIns/). A module is never closed: its libraries may have started
// threads that call into it until the process ends.
//
//     std::string reason;
//     void* entry = PlugInModule::openEntry(PlugInModule::path("Stack.so"), "platformStack", "stack module", &reason);
//
// Any thread.
struct PlugInModule {
    // "PlugIns/<fileName>" beside the shared object (or program) that holds this loader.
    static std::string path(const std::string& fileName);
    // Loads the module at `path` (RTLD_NOW, its symbols kept local) and answers its exported
    // function `entryName`; null with the reason when the module cannot be loaded or lacks it
    // (then "<path> is not this build's <what>", and the module is closed again).
    // `shortOfResources`, when given, tells whether the load failed only for want of descriptors
    // or memory, so that it may succeed later.
    static void* openEntry(const std::string& path, const char* entryName, const std::string& what, std::string* failureReason,
        bool* shortOfResources = nullptr);
};

} // namespace platform
