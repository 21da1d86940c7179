#pragma once

#include "platform/foundation/ArchiveObject.h"
#include "platform/foundation/Error.h"
#include "platform/xpc/XPCInterface.h"
#include "platform/xpc/XPCRemoteProxy.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class DispatchQueue;

// The messages of one connection that wait for a reply, by sequence number, and the delivery of
// each one's outcome: a synchronous sender waiting on its slot is woken, an asynchronous one gets
// its reply or error handler on the connection's queue.
//
// Not synchronised: the connection guards it with its own mutex. complete() and failAll() take
// entries already removed and may be called with no lock held.
class XPCPendingReplies {
public:
    // Where a synchronous sender waits for its outcome.
    struct SyncSlot {
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;
        std::vector<ArchiveObject> arguments;
        std::optional<Error> error;
    };
    struct Pending {
        std::string selector;
        std::shared_ptr<const XPCInterface> interface;
        XPCRemoteProxy::ReplyHandler reply;
        XPCRemoteProxy::ErrorHandler error;
        std::shared_ptr<SyncSlot> sync;
    };
    using Entries = std::map<uint64_t, Pending>;

    void add(uint64_t sequence, Pending);
    std::optional<Pending> take(uint64_t sequence);
    Entries takeAll();

    // The reply's arguments, or the error (an asynchronous sender without an error handler hears
    // nothing of an error).
    static void complete(Pending, std::optional<std::vector<ArchiveObject>> arguments, std::optional<Error>, DispatchQueue&);
    static void failAll(Entries, const Error&, DispatchQueue&);

private:
    Entries m_entries;
};

} // namespace platform
