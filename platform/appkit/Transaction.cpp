/*
 * Keeps one process-wide flag, off at the start, that callers set and read back on the main
 * thread.
 */
#include "platform/appkit/Transaction.h"

#include "platform/dispatch/ThreadChecks.h"

namespace platform {

namespace {
bool s_disableActions = false;
}

bool Transaction::disableActions()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    return s_disableActions;
}

void Transaction::setDisableActions(bool disable)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    s_disableActions = disable;
}

} // namespace platform
