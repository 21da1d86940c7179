/*
 * Plays the steps as a chain: play() queues the first, and each applied step schedules the next,
 * so order holds without sorting here. The queued blocks keep only weak pointers, so dropping the
 * player ends the chain.
 */
#include "platform/world/WorldPlayer.h"

#include "platform/dispatch/DispatchQueue.h"

namespace platform {

WorldPlayer::WorldPlayer(std::vector<WorldStep> steps, std::shared_ptr<DispatchQueue> queue, std::function<void(const Value&)> apply)
    : m_steps(std::move(steps))
    , m_queue(std::move(queue))
    , m_apply(std::move(apply))
    , m_start(Clock::now())
{
}

std::shared_ptr<WorldPlayer> WorldPlayer::play(std::vector<WorldStep> steps, std::shared_ptr<DispatchQueue> queue, std::function<void(const Value&)> apply)
{
    std::shared_ptr<WorldPlayer> player(new WorldPlayer(std::move(steps), std::move(queue), std::move(apply)));
    if (!player->m_steps.empty())
        player->m_queue->async([weakPlayer = std::weak_ptr(player)] {
            if (auto player = weakPlayer.lock())
                player->applyStep(0);
        });
    return player;
}

void WorldPlayer::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopped = true;
}

void WorldPlayer::scheduleStep(size_t index)
{
    // Counting from m_start keeps delays from adding up: a step at 70 scheduled at second 10 waits
    // 60.
    const TimePoint deadline = m_start + seconds(m_steps[index].at);
    m_queue->asyncAfter(deadline - Clock::now(), [weakPlayer = weak_from_this(), index] {
        if (auto player = weakPlayer.lock())
            player->applyStep(index);
    });
}

void WorldPlayer::applyStep(size_t index)
{
    {
        // The lock is released before m_apply runs, so the callback may itself call stop() without
        // deadlock.
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
    }
    m_apply(m_steps[index].state);
    if (index + 1 < m_steps.size())
        scheduleStep(index + 1);
}

}
