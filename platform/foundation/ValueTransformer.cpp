/*
 * Keeps a process-wide table of transformers by name behind one mutex, and supplies default
 * answers for transformers that cannot be reversed.
 */
#include "platform/foundation/ValueTransformer.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const ValueTransformer>, std::less<>> transformers;
};

Registry& registry()
{
    // Built on first use, with initialization that is thread-safe, so static initializers
    // elsewhere may already register.
    static Registry registry;
    return registry;
}

}

bool ValueTransformer::allowsReverseTransformation() const
{
    return false;
}

AnyValue ValueTransformer::reverseTransformedValue(const AnyValue&) const
{
    return {};
}

void ValueTransformer::setValueTransformer(std::shared_ptr<const ValueTransformer> transformer, const std::string& name)
{
    // Declared before the lock so that it is destroyed after the unlock: a replaced transformer's
    // destructor may then use the registry without deadlocking.
    std::shared_ptr<const ValueTransformer> previous;
    std::lock_guard lock(registry().mutex);
    // A null transformer removes the name; an unknown name is ignored.
    if (transformer)
        previous = std::exchange(registry().transformers[name], std::move(transformer));
    else if (auto found = registry().transformers.find(name); found != registry().transformers.end()) {
        previous = std::move(found->second);
        registry().transformers.erase(found);
    }
}

std::shared_ptr<const ValueTransformer> ValueTransformer::valueTransformerForName(const std::string& name)
{
    std::lock_guard lock(registry().mutex);
    auto found = registry().transformers.find(name);
    // The returned copy shares ownership, so it outlives a later replacement.
    return found == registry().transformers.end() ? nullptr : found->second;
}

}
