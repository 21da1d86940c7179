#pragma once

// For the integration tests (header only): waiting for what other processes do to their files and
// windows, which gives nothing to wait on.

#include <chrono>
#include <functional>
#include <poll.h>

namespace ampora::integration {

// Polls `done` every 25 ms until it answers true; false when it has not by `timeout`.
inline bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(30))
{
    for (auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
        if (done())
            return true;
        ::poll(nullptr, 0, 25);
    }
    return done();
}

}
