#pragma once

#include "platform/foundation/ArchiveObject.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Object graphs for the tests of what the encoders write: every kind of object and field, shared
// objects, odd keys and texts, and graphs large enough for wider references. For tests only.
struct ArchiveSample {
    const char* name;
    ArchiveObject root;
};

std::vector<ArchiveSample> archiveSamples();

// What an encoder wrote for one case, as recorded: its size and FNV-1a digest.
struct WrittenBytes {
    const char* name;
    size_t size;
    uint64_t digest;
};

// The 64-bit FNV-1a digest of the bytes, to compare written bytes with recorded ones.
uint64_t fnv1aDigest(std::span<const uint8_t>);

} // namespace platform
