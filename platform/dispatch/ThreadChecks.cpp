/*
 * Reports a broken threading rule on stderr, then aborts, so the caller never continues.
 */
#include "platform/dispatch/ThreadChecks.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void threadCheckFailed(const char* rule, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: called off its thread: must run %s\n", file, line, rule);
    std::abort();
}

} // namespace platform
