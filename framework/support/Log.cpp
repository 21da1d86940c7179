/*
 * Hands out one log handle per category, all under the application identifier as subsystem. Each
 * accessor keeps its handle in a function-local static, so the lookup by name runs on the first
 * call only, is safe when several threads make that call together, and later calls return the same
 * object.
 */
#include "framework/support/Log.h"

#include "framework/support/ApplicationIdentifier.h"

namespace ampora {

const platform::LogHandle& Log::appLog()
{
    static const platform::LogHandle& log = platform::LogHandle::named(applicationIdentifier, "AppLog");
    return log;
}

const platform::LogHandle& Log::frameworkLog()
{
    static const platform::LogHandle& log = platform::LogHandle::named(applicationIdentifier, "Framework");
    return log;
}

const platform::LogHandle& Log::helperLog()
{
    static const platform::LogHandle& log = platform::LogHandle::named(applicationIdentifier, "Helper");
    return log;
}

const platform::LogHandle& Log::todayExtensionLog()
{
    static const platform::LogHandle& log = platform::LogHandle::named(applicationIdentifier, "TodayExtension");
    return log;
}

const platform::LogHandle& Log::testingLog()
{
    static const platform::LogHandle& log = platform::LogHandle::named(applicationIdentifier, "Testing");
    return log;
}

}
