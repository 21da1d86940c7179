/*
 * Records which reporting services were started, once per client, and logs the outcome; nothing is
 * transmitted. A refused start() returns before any member changes, so a call with an empty secret
 * can be followed by one that succeeds.
 */
#include "platform/reporting/ReportingClient.h"

#include "platform/log/LogHandle.h"

namespace platform {

namespace {

const LogHandle& reportingLog()
{
    static const LogHandle& log = LogHandle::named("platform", "Reporting");
    return log;
}

}

std::shared_ptr<ReportingClient> ReportingClient::shared()
{
    // The pointer is allocated and never deleted, so the client outlives the destruction of other
    // static objects at exit.
    static auto* client = new std::shared_ptr<ReportingClient>(std::make_shared<ReportingClient>());
    return *client;
}

void ReportingClient::start(const std::string& applicationSecret, std::vector<ReportingService> services)
{
    std::lock_guard lock(m_mutex);
    if (m_started) {
        reportingLog().info("reporting has already started");
        return;
    }
    if (applicationSecret.empty()) {
        reportingLog().info("no application secret is set; reporting stays off");
        return;
    }
    std::vector<std::string_view> names;
    for (auto service : services)
        names.push_back(reportingServiceName(service));
    reportingLog().info("reporting started with %@; there is no reporting endpoint on this platform, nothing is sent", names);
    m_started = true;
    // Moved only after the names were collected for the log line above.
    m_services = std::move(services);
}

bool ReportingClient::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

std::vector<ReportingService> ReportingClient::startedServices() const
{
    std::lock_guard lock(m_mutex);
    return m_services;
}

}
