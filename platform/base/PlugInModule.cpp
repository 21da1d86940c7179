/*
 * Finds a module in the "PlugIns" directory beside the binary that holds this code, loads it and
 * looks up one entry point, turning each failure into a text the caller can show.
 */
#include "platform/base/PlugInModule.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string_view>

namespace platform {

namespace {

// dlopen keeps no errno; its message ends with the reason of the open or map that failed.
bool failedForWantOfResources(std::string_view message)
{
    // The leading ": " makes the whole reason match: with EMFILE, a message must end in ": "
    // followed by exactly what strerror gives for it.
    for (int error : { EMFILE, ENFILE, ENOMEM }) {
        if (message.ends_with(std::string(": ") + std::strerror(error)))
            return true;
    }
    return false;
}

}

std::string PlugInModule::path(const std::string& fileName)
{
    // dladdr maps this function's own address back to the file it was loaded from; when that
    // fails, the bare file name is returned.
    Dl_info info {};
    if (!::dladdr(reinterpret_cast<const void*>(&PlugInModule::path), &info) || !info.dli_fname)
        return fileName;
    return (std::filesystem::path(info.dli_fname).parent_path() / "PlugIns" / fileName).string();
}

void* PlugInModule::openEntry(const std::string& path, const char* entryName, const std::string& what, std::string* failureReason,
    bool* shortOfResources)
{
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (shortOfResources)
        *shortOfResources = false;
    if (!module) {
        *failureReason = ::dlerror();
        if (shortOfResources)
            *shortOfResources = failedForWantOfResources(*failureReason);
        return nullptr;
    }
    void* entry = ::dlsym(module, entryName);
    if (!entry) {
        ::dlclose(module);
        *failureReason = path + " is not this build's " + what;
    }
    return entry;
}

} // namespace platform
