#include "framework/support/Log.h"

#include "framework/support/ApplicationIdentifier.h"

namespace ampora {

namespace {

platform::LogHandle makeHandle(const char* category)
{
    return platform::LogHandle(std::string(applicationIdentifier), category);
}

}

// Function-local statics: created once even when several threads ask at the same time.
const platform::LogHandle& Log::appLog()
{
    static const platform::LogHandle log = makeHandle("AppLog");
    return log;
}

const platform::LogHandle& Log::frameworkLog()
{
    static const platform::LogHandle log = makeHandle("Framework");
    return log;
}

const platform::LogHandle& Log::helperLog()
{
    static const platform::LogHandle log = makeHandle("Helper");
    return log;
}

const platform::LogHandle& Log::todayExtensionLog()
{
    static const platform::LogHandle log = makeHandle("TodayExtension");
    return log;
}

const platform::LogHandle& Log::testingLog()
{
    static const platform::LogHandle log = makeHandle("Testing");
    return log;
}

}
