/*
 * Delays a handler so that a burst of signals leads to one call. The first source event creates a
 * one-shot timer, and while `m_timer` is set further events are dropped. The timer clears it again
 * and calls the handler. Source and timer share one serial queue, so `m_timer` needs no lock.
 */
#include "framework/observer/Pacer.h"

#include "framework/support/ApplicationIdentifier.h"

namespace ampora {

std::shared_ptr<Pacer> Pacer::create(double interval, std::function<void()> handler)
{
    std::shared_ptr<Pacer> pacer(new Pacer);
    // The source's handler holds the pacer weakly and the queue, handler and interval strongly.
    pacer->m_source->setEventHandler([weakPacer = std::weak_ptr<Pacer>(pacer), queue = pacer->m_pacingQueue,
                                         handler = std::move(handler), interval] {
        handleSourceEvent(weakPacer, queue, handler, interval);
    });
    return pacer;
}

Pacer::Pacer()
    : m_pacingQueue(platform::DispatchQueue::create(std::string(applicationIdentifier) + ".pacing-queue"))
{
    // Set in the body because `m_source` is declared before `m_pacingQueue`: in the initializer
    // list it would be built first, from a queue pointer not yet set.
    m_source = platform::DispatchSourceUserDataOr::create(m_pacingQueue);
}

void Pacer::handleSourceEvent(const std::weak_ptr<Pacer>& weakPacer, const std::shared_ptr<platform::DispatchQueue>& queue,
    const std::function<void()>& handler, double interval)
{
    auto pacer = weakPacer.lock();
    // A signal during a period does not extend it: with interval 0.5, signals at 0, 0.1 and 0.4
    // give one call at 0.5.
    if (!pacer || pacer->m_timer)
        return;

    auto timer = platform::DispatchSourceTimer::create(queue);
    timer->setEventHandler([weakPacer, handler] {
        // Clearing the timer lets the next signal open a new period. The handler is called even if
        // the pacer has gone.
        if (auto pacer = weakPacer.lock())
            pacer->m_timer = nullptr;
        handler();
    });
    // No repeat interval, so the timer fires once per period.
    timer->schedule(platform::Clock::now() + platform::seconds(interval), std::nullopt, platform::Duration::zero());
    timer->resume();
    pacer->m_timer = std::move(timer);
}

void Pacer::cancel()
{
    if (!m_timer)
        return;
    m_timer->cancel();
    // Without this the cancelled timer would still count as a running period and block later
    // signals.
    m_timer = nullptr;
}

}
