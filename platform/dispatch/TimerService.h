#pragma once

#include "platform/dispatch/Clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace platform {

// The one place where deadlines wait; internal to the dispatch layer. asyncAfter, timer sources and
// run-loop timers schedule a callback for a deadline, and the callback hands work on to a queue or a
// run loop. Callbacks run one at a time, in deadline order (ties in scheduling order), never under
// the service's lock: with the real clock on an idle worker of the WorkerPool that waits for the
// earliest deadline (so the work a timer hands to a queue runs on the thread the deadline woke), or
// on the thread that drives the mock clock (TestEnvironment).
class TimerService {
public:
    using EntryID = uint64_t;

    static TimerService& shared();

    // Any thread.
    TimePoint now() const;
    // CLOCK_BOOTTIME, or mock time plus the mock suspended time. Any thread.
    Duration sinceBoot() const;
    // Returns a non-zero id. A deadline that has already passed is due at once.
    EntryID schedule(TimePoint deadline, std::function<void()> callback);
    // Drops the entry without calling it; ids that fired or were cancelled are ignored.
    void cancel(EntryID);

    // Calls every entry that is due now; true if any was called.
    bool fireDue();
    // The earliest deadline that the real clock waits for; none with the mock clock or no entry.
    std::optional<TimePoint> earliestDeadline() const;

    // The mock clock, for TestEnvironment. Installing and uninstalling drop every pending entry, so
    // that no deadline of one clock is compared with the time of the other.
    bool isMockClockInstalled() const;
    void installMockClock(TimePoint start);
    void uninstallMockClock();
    // Calls the earliest entry due at or before `limit`, first moving mock time forward to its
    // deadline; false if there is none.
    bool fireNextDue(TimePoint limit);
    // Moves mock time forward to `time` (never backwards).
    void advanceMockTime(TimePoint time);
    // Moves sinceBoot() forward by `d` and leaves now() and every deadline where they are.
    void addMockSuspendedTime(Duration d);

    // The first deadline + k * interval (k >= 1) that is later than `now`: how repeating timers skip
    // the periods they missed. Intervals below a nanosecond count as one nanosecond.
    static TimePoint nextDeadline(TimePoint deadline, Duration interval, TimePoint now);

private:
    using Key = std::pair<TimePoint, EntryID>;
    struct DueEntry {
        TimePoint deadline;
        std::function<void()> callback;
    };

    TimerService() = default;
    std::optional<DueEntry> takeDue(TimePoint limit);
    std::map<Key, std::function<void()>> dropAllLocked();

    mutable std::mutex m_mutex;
    std::mutex m_firing;
    std::map<Key, std::function<void()>> m_entries;
    std::unordered_map<EntryID, TimePoint> m_deadlines;
    EntryID m_lastID = 0;
    std::atomic<bool> m_mockInstalled { false };
    std::atomic<Duration::rep> m_mockNow { 0 };
    std::atomic<Duration::rep> m_mockSuspended { 0 };
};

}
