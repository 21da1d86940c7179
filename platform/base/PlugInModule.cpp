#include "platform/base/PlugInModule.h"

#include <dlfcn.h>

#include <filesystem>

namespace platform {

std::string PlugInModule::path(const std::string& fileName)
{
    Dl_info info {};
    if (!::dladdr(reinterpret_cast<const void*>(&PlugInModule::path), &info) || !info.dli_fname)
        return fileName;
    return (std::filesystem::path(info.dli_fname).parent_path() / "PlugIns" / fileName).string();
}

void* PlugInModule::openEntry(const std::string& path, const char* entryName, const std::string& what, std::string* failureReason)
{
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        *failureReason = ::dlerror();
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
