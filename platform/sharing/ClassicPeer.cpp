/*
 * Holds the facts about one paired device, which backends may change while other threads read
 * them. The identifier is constant and needs no lock; the address, name and pairing state are read
 * and written under one mutex. Each setter locks separately, so a reader can see a new address
 * together with the old name.
 */
#include "platform/sharing/ClassicPeer.h"

namespace platform {

std::shared_ptr<ClassicPeer> ClassicPeer::create(std::string identifier, std::string addressString,
    std::optional<std::string> name, std::optional<Value> pairingState)
{
    return std::make_shared<ClassicPeer>(std::move(identifier), std::move(addressString), std::move(name), std::move(pairingState));
}

ClassicPeer::ClassicPeer(std::string identifier, std::string addressString, std::optional<std::string> name,
    std::optional<Value> pairingState)
    : m_identifier(std::move(identifier))
    , m_addressString(std::move(addressString))
    , m_name(std::move(name))
    , m_pairingState(std::move(pairingState))
{
}

std::string ClassicPeer::addressString() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made while the lock is held; a reference would let the caller read the text
    // during a later update.
    return m_addressString;
}

std::optional<std::string> ClassicPeer::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void ClassicPeer::setAddressString(std::string addressString)
{
    std::lock_guard lock(m_mutex);
    m_addressString = std::move(addressString);
}

void ClassicPeer::setName(std::optional<std::string> name)
{
    std::lock_guard lock(m_mutex);
    m_name = std::move(name);
}

void ClassicPeer::setPairingState(std::optional<Value> pairingState)
{
    std::lock_guard lock(m_mutex);
    m_pairingState = std::move(pairingState);
}

AnyValue ClassicPeer::valueForKey(const std::string& key) const
{
    // Other keys go to the base class before the lock is taken.
    if (key != "pairingState")
        return Object::valueForKey(key);
    std::lock_guard lock(m_mutex);
    return m_pairingState;
}

std::string ClassicPeer::description() const
{
    std::lock_guard lock(m_mutex);
    // Reads the members directly, because addressString() and name() would lock the same
    // non-recursive mutex again.
    return "<ClassicPeer identifier=" + m_identifier + ", address=" + m_addressString + ", name=" + m_name.value_or("(none)") + ">";
}

}
