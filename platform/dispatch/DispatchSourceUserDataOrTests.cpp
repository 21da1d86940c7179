/*
 * Checks how merges turn into events, by blocking the queue at chosen moments or by running a
 * TestEnvironment until idle. Handlers record data() or count calls, so both the number of events
 * and their bits can be compared.
 */
#include "platform/dispatch/DispatchSourceUserDataOr.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// The handler captures this object's address, so it must stay in place, and outlive any delivery,
// once constructed.
struct RecordingSource {
    explicit RecordingSource(std::shared_ptr<DispatchQueue> queue)
        : source(DispatchSourceUserDataOr::create(std::move(queue)))
    {
        source->setEventHandler([this] { events.push_back(source->data()); });
    }

    std::shared_ptr<DispatchSourceUserDataOr> source;
    std::vector<uintptr_t> events;
};

}

TEST(DispatchSourceUserDataOr, MergesBeforeTheHandlerRunsGiveOneEvent)
{
    auto queue = DispatchQueue::create("source");
    RecordingSource recording(queue);
    recording.source->resume();
    std::latch release(1);
    // Holds the queue so that no event can be delivered until all four merges are made.
    queue->async([&] { release.wait(); });
    std::vector<std::thread> threads;
    // The repeated 2 changes nothing: 1 | 2 | 4 | 2 is 7, in whatever order the threads run.
    for (uintptr_t bit : { 1, 2, 4, 2 })
        threads.emplace_back([&, bit] { recording.source->merge(bit); });
    for (auto& thread : threads)
        thread.join();
    release.count_down();
    queue->sync([] { });
    // The first event has been delivered by now, so 8 arrives alone, without the earlier bits.
    recording.source->merge(8);
    queue->sync([] { });
    EXPECT_EQ(recording.events, (std::vector<uintptr_t> { 7, 8 }));
}

TEST(DispatchSourceUserDataOr, MergesWhileSuspendedGiveOneEventAtResume)
{
    TestEnvironment environment;
    auto queue = DispatchQueue::create("source");
    RecordingSource recording(queue);
    recording.source->merge(1);
    recording.source->merge(0);
    recording.source->merge(2);
    environment.runUntilIdle();
    EXPECT_TRUE(recording.events.empty());
    recording.source->resume();
    // A second resume must not post a second event.
    recording.source->resume();
    environment.runUntilIdle();
    EXPECT_EQ(recording.events, (std::vector<uintptr_t> { 3 }));
}

TEST(DispatchSourceUserDataOr, MergeInsideTheHandlerGivesAnotherEvent)
{
    TestEnvironment environment;
    auto queue = DispatchQueue::create("source");
    auto source = DispatchSourceUserDataOr::create(queue);
    std::vector<uintptr_t> events;
    source->setEventHandler([&] {
        events.push_back(source->data());
        // Merges only on the first event; otherwise each event would cause another without end.
        if (events.size() == 1)
            source->merge(4);
    });
    source->resume();
    source->merge(1);
    environment.runUntilIdle();
    EXPECT_EQ(events, (std::vector<uintptr_t> { 1, 4 }));
}

TEST(DispatchSourceUserDataOr, CancelledOrDroppedSourceDeliversNothing)
{
    TestEnvironment environment;
    auto queue = DispatchQueue::create("source");
    int events = 0;

    auto cancelled = DispatchSourceUserDataOr::create(queue);
    cancelled->setEventHandler([&] { ++events; });
    cancelled->resume();
    // Queued ahead of the event, so the source is cancelled before the event could be delivered,
    // whether the merge comes before or after the cancel.
    queue->async([&] { cancelled->cancel(); });
    cancelled->merge(1);
    environment.runUntilIdle();
    cancelled->merge(1);
    environment.runUntilIdle();

    auto dropsItself = DispatchSourceUserDataOr::create(queue);
    dropsItself->setEventHandler([&] {
        ++events;
        dropsItself = nullptr;
    });
    dropsItself->resume();
    dropsItself->merge(1);
    environment.runUntilIdle();
    EXPECT_EQ(dropsItself, nullptr);

    auto dropped = DispatchSourceUserDataOr::create(queue);
    // Adds 100 so that a wrong delivery here stands out from the single count expected of the
    // source above.
    dropped->setEventHandler([&] { events += 100; });
    dropped->resume();
    std::latch merged(1);
    queue->async([&] {
        // Waits until the merge has been made, so its event is already queued when the last
        // reference goes.
        merged.wait();
        dropped = nullptr;
    });
    dropped->merge(1);
    merged.count_down();
    environment.runUntilIdle();
    EXPECT_EQ(events, 1);
}
