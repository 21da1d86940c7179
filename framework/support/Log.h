#pragma once

#include "platform/log/LogHandle.h"

namespace ampora {

// The product's log handles. Every handle logs under the application identifier as its
// subsystem, in every process, and is told apart by its category. Each handle is created on
// first use, once per process, and may be used from any thread.
struct Log {
    static const platform::LogHandle& appLog();            // "AppLog": the main application
    static const platform::LogHandle& frameworkLog();      // "Framework": AmporaKit's own code
    static const platform::LogHandle& helperLog();         // "Helper": the helper agent
    static const platform::LogHandle& todayExtensionLog(); // "TodayExtension"
    static const platform::LogHandle& testingLog();        // "Testing": written by no deliverable
};

}
