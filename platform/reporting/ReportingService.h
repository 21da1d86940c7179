#pragma once

#include <string_view>

namespace platform {

// The services of the crash and usage reporting client.
enum class ReportingService { analytics, crashes };

constexpr std::string_view reportingServiceName(ReportingService service)
{
    return service == ReportingService::analytics ? "usage analytics" : "crash reports";
}

}
