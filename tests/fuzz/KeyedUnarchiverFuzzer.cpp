// Feeds arbitrary bytes to the keyed unarchiver with every built-in class allowed.

#include "platform/foundation/KeyedUnarchiver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using platform::ArchiveClass;
    static const platform::ArchiveClassSet classes { &ArchiveClass::string(), &ArchiveClass::number(), &ArchiveClass::data(),
        &ArchiveClass::date(), &ArchiveClass::array(), &ArchiveClass::dictionary(), &ArchiveClass::error() };
    platform::KeyedUnarchiver::unarchivedObject(classes, std::span(data, size));
    return 0;
}
