#pragma once

#include "tools/artwork/ArtworkEntry.h"

#include <string>
#include <vector>

namespace ampora::artwork {

// The C++ source the framework compiles the artwork from: a header declaring one PNG constant
// per entry of `ampora::Artwork`, and a source file holding the bytes.
class ArtworkSource {
public:
    static std::vector<ArtworkEntry> allEntries();
    static std::string header(const std::vector<ArtworkEntry>& entries);
    static std::string source(const std::vector<ArtworkEntry>& entries);
};

} // namespace ampora::artwork
