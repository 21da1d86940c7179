/*
 * Lets a received message be answered at most once. Copies of a block share one state, whose
 * atomic flag is claimed by the first call; if none came, destroying the last copy tells the peer
 * that no reply will follow.
 */
#include "platform/xpc/XPCReplyBlock.h"

#include "platform/xpc/XPCConnection.h"

#include <atomic>

namespace platform {

struct XPCReplyBlock::State {
    State(std::weak_ptr<XPCConnection> connection, uint64_t sequence, std::string selector)
        : connection(std::move(connection))
        , sequence(sequence)
        , selector(std::move(selector))
    {
    }
    ~State()
    {
        if (!replied.exchange(true)) {
            // The reference is weak, so an unanswered block does not keep its connection alive; if
            // that is gone, nothing is sent.
            if (auto owner = connection.lock())
                owner->sendNoReply(sequence);
        }
    }

    std::weak_ptr<XPCConnection> connection;
    uint64_t sequence;
    std::string selector;
    std::atomic<bool> replied { false };
};

XPCReplyBlock XPCReplyBlock::make(std::weak_ptr<XPCConnection> connection, uint64_t sequence, std::string selector)
{
    return XPCReplyBlock(std::make_shared<State>(std::move(connection), sequence, std::move(selector)));
}

XPCReplyBlock::XPCReplyBlock(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

void XPCReplyBlock::operator()(std::vector<ArchiveObject> arguments) const
{
    // Of several concurrent calls only the one that finds the flag false sends.
    if (!m_state || m_state->replied.exchange(true))
        return;
    if (auto owner = m_state->connection.lock())
        owner->sendReply(m_state->sequence, m_state->selector, std::move(arguments));
}

} // namespace platform
