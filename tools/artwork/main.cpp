// ampora-artwork: draws the built-in pictures and writes Artwork.h and Artwork.cpp into the
// folder given as argument (framework/images of the source tree). The output is committed; a
// rebuild uses it as it stands.
#include "tools/artwork/ArtworkSource.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
    file.close();
    if (!file) {
        std::fprintf(stderr, "ampora-artwork: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ampora-artwork <output folder>\n");
        return 2;
    }
    auto entries = ampora::artwork::ArtworkSource::allEntries();
    std::string folder = argv[1];
    bool written = writeFile(folder + "/Artwork.h", ampora::artwork::ArtworkSource::header(entries))
        && writeFile(folder + "/Artwork.cpp", ampora::artwork::ArtworkSource::source(entries));
    return written ? 0 : 1;
}
