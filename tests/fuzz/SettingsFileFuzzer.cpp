// Takes arbitrary bytes as a settings suite's file: reads the suite, writes a key, and reads the
// file back. Whatever the file held, the write must succeed and keep every entry that was read.

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::shared_ptr<platform::UserDefaults>& suite()
{
    static std::shared_ptr<platform::UserDefaults> defaults;
    return defaults;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char home[] = "/tmp/ampora-settings-fuzz-XXXXXX";
    if (!::mkdtemp(home) || ::setenv("HOME", home, 1) != 0)
        std::abort();
    suite() = platform::UserDefaults::createWithSuiteName("fuzz");
    if (!suite())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int64_t written = 0;
    platform::UserDefaults& defaults = *suite();
    std::ofstream(defaults.plistPath(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    platform::Value::Dictionary expected = defaults.dictionaryRepresentation();
    expected.insert_or_assign("fuzz", platform::Value(++written));
    defaults.setInteger(written, "fuzz");
    if (!defaults.synchronize())
        __builtin_trap();
    auto stored = platform::readPlistFile(defaults.plistPath());
    // Descriptions stand in where a NaN makes equal trees compare unequal.
    if (!stored || (!(*stored == platform::Value(expected)) && stored->description() != platform::Value(expected).description()))
        __builtin_trap();
    return 0;
}
