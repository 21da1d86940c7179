/*
 * Holds unanswered messages until their outcome is known. An entry is first taken out of the map,
 * under the owner's lock, and then completed from the caller's own copy, so it cannot be completed
 * twice through the map.
 */
#include "platform/xpc/XPCPendingReplies.h"

#include "platform/dispatch/DispatchQueue.h"

#include <utility>

namespace platform {

void XPCPendingReplies::add(uint64_t sequence, Pending pending)
{
    // emplace keeps an existing entry and drops the new one, so a sequence must not be reused
    // while it is pending.
    m_entries.emplace(sequence, std::move(pending));
}

std::optional<XPCPendingReplies::Pending> XPCPendingReplies::take(uint64_t sequence)
{
    auto found = m_entries.find(sequence);
    if (found == m_entries.end())
        return std::nullopt;
    Pending pending = std::move(found->second);
    m_entries.erase(found);
    return pending;
}

XPCPendingReplies::Entries XPCPendingReplies::takeAll()
{
    return std::exchange(m_entries, {});
}

void XPCPendingReplies::complete(Pending pending, std::optional<std::vector<ArchiveObject>> arguments, std::optional<Error> error, DispatchQueue& queue)
{
    if (pending.sync) {
        {
            // The outcome is stored under the same mutex as the flag, so a waiter that sees done
            // also sees the arguments or the error.
            std::lock_guard lock(pending.sync->mutex);
            pending.sync->done = true;
            if (arguments)
                pending.sync->arguments = std::move(*arguments);
            pending.sync->error = std::move(error);
        }
        // After the unlock, so that the woken sender does not wait for the mutex at once; the
        // slot lives on in `pending`.
        pending.sync->condition.notify_all();
        return;
    }
    if (arguments) {
        queue.async([reply = std::move(pending.reply), arguments = std::move(*arguments)]() mutable { reply(std::move(arguments)); });
    } else if (pending.error) {
        // Without arguments there must be an error, as it is dereferenced here.
        queue.async([handler = std::move(pending.error), error = std::move(*error)] { handler(error); });
    }
}

void XPCPendingReplies::failAll(Entries entries, const Error& error, DispatchQueue& queue)
{
    for (auto& [sequence, pending] : entries)
        complete(std::move(pending), std::nullopt, error, queue);
}

} // namespace platform
