/*
 * Carries one registration as a weak reference to its list and an identifier, hands both on when
 * moved and removes the observer when it ends. The weak reference lets a token outlast the list,
 * in which case there is nothing to remove.
 */
#include "platform/foundation/ObservationToken.h"

#include "platform/foundation/ObserverList.h"

#include <utility>

namespace platform {

ObservationToken::ObservationToken(std::weak_ptr<ObserverList> list, uint64_t identifier)
    : m_list(std::move(list))
    , m_identifier(identifier)
{
}

ObservationToken::ObservationToken(ObservationToken&& other) noexcept
    : m_list(std::move(other.m_list))
    , m_identifier(std::exchange(other.m_identifier, 0))
{
}

ObservationToken& ObservationToken::operator=(ObservationToken&& other) noexcept
{
    if (this != &other) {
        // Ends the registration held so far, which would otherwise stay in its list with no token
        // to remove it.
        reset();
        m_list = std::move(other.m_list);
        m_identifier = std::exchange(other.m_identifier, 0);
    }
    return *this;
}

ObservationToken::~ObservationToken()
{
    reset();
}

void ObservationToken::reset()
{
    if (auto list = m_list.lock())
        list->remove(m_identifier);
    m_list.reset();
    m_identifier = 0;
}

} // namespace platform
