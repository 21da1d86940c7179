#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Calls body(0) ... body(iterations - 1) in parallel on the worker pool and returns when all have
// returned. The calling thread runs iterations too, so a call from a task on the pool finishes even
// when every other worker is busy. Any thread; `body` must be safe to call concurrently, and an
// exception out of it ends the process.
void concurrentPerform(size_t iterations, const std::function<void(size_t)>& body);

}
