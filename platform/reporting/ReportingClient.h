#pragma once

#include "platform/reporting/ReportingService.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The crash and usage reporting client of the process. Started once with the application's secret
// and the services to run; the secret identifies the application to the reporting service and is
// never written to the log. This platform has no reporting endpoint: starting logs which services
// would run, and nothing is sent.
//
//     platform::ReportingClient::shared()->start(secretFromSettings, { ReportingService::analytics });
//
// Any thread.
class ReportingClient {
public:
    static std::shared_ptr<ReportingClient> shared();

    // The first call with a secret starts the services; an empty secret starts nothing, and a
    // second start is ignored. Both are logged.
    void start(const std::string& applicationSecret, std::vector<ReportingService> services);

    bool isStarted() const;
    std::vector<ReportingService> startedServices() const;

    ReportingClient() = default;

private:
    mutable std::mutex m_mutex;
    bool m_started = false;
    std::vector<ReportingService> m_services;
};

}
