#pragma once

#include "platform/dispatch/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/world/WorldStep.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class DispatchQueue;

// Plays a device-world timeline on a queue: `apply(state)` runs on `queue` for the first step at
// once (whatever its time) and for each later step when its time has passed on the platform
// clock, counted from the call of play() (so the mock clock drives it in tests). Steps are
// applied in order, each once.
//
//     m_player = WorldPlayer::play(world->timeline("powerSources"), m_queue, [weakThis](const Value& state) { ... });
//
// Playing lasts while the player is held: stop(), or dropping the last reference, cancels the
// steps not yet applied (a step already running on the queue completes). Any thread.
class WorldPlayer : public std::enable_shared_from_this<WorldPlayer> {
public:
    static std::shared_ptr<WorldPlayer> play(std::vector<WorldStep> steps, std::shared_ptr<DispatchQueue> queue, std::function<void(const Value&)> apply);

    void stop();

private:
    WorldPlayer(std::vector<WorldStep> steps, std::shared_ptr<DispatchQueue> queue, std::function<void(const Value&)> apply);
    void scheduleStep(size_t index);
    void applyStep(size_t index);

    const std::vector<WorldStep> m_steps;
    const std::shared_ptr<DispatchQueue> m_queue;
    const std::function<void(const Value&)> m_apply;
    TimePoint m_start;
    std::mutex m_mutex;
    bool m_stopped = false;
};

}
