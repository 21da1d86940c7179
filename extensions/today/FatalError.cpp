/*
 * Flushes before abort(), which need not write out buffered output.
 */
#include "extensions/today/FatalError.h"

#include <cstdio>
#include <cstdlib>

namespace ampora {

void fatalError(const char* message)
{
    std::fprintf(stderr, "Fatal error: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

}
