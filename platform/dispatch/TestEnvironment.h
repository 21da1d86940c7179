#pragma once

#include "platform/dispatch/Clock.h"

#include <functional>

namespace platform {

// Mock time and idle detection for tests. While it exists Clock runs on the mock clock (starting at
// a fixed point), nothing waits for a deadline on its own, and the constructing thread is the main
// thread: its main run loop is pumped by advanceBy() and runUntilIdle().
//
//     TestEnvironment environment;
//     queue->asyncAfter(seconds(600), [&] { removed = true; });
//     environment.advanceBy(seconds(599));   // removed is still false
//     environment.advanceBy(seconds(1));     // removed is true
//
// Idle means: no task queued or running on any queue, nothing ready on the main run loop and no
// deadline due. One environment at a time; call its members on the constructing thread. Deadlines
// pending when it is created or destroyed are dropped, so no timer of one clock fires on the other
// and no test's timer fires in another test.
class TestEnvironment {
public:
    TestEnvironment();
    // Waits until idle, then goes back to the real clock.
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    TimePoint now() const;
    // Moves time forward by `d`, stopping at every deadline on the way in deadline order (queue
    // timers, asyncAfter, run-loop timers, delayed performs), and runs until idle at each one, so that
    // work that a firing causes runs at that moment and can schedule further deadlines.
    void advanceBy(Duration d);
    // The system sleeps for `d`: Clock::sinceBoot() moves on, Clock::now() and every deadline stand
    // still (as the monotonic clock does during suspend).
    void suspendFor(Duration d);
    // Runs the main run loop and waits until everything is idle.
    void runUntilIdle();
    // For I/O with other processes (a bus daemon, a child): runs until idle, then waits for the
    // main run loop's file descriptors, again and again, until `condition()` holds or `timeout` of
    // real time has passed. Mock time does not move. Answers `condition()`.
    bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));
};

}
