#pragma once

#include "platform/foundation/Object.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// A classic Bluetooth device paired with this computer, as the classic-peer manager lists it.
// Its identifier is the same UUID text as the nearby-scanner record of the same device; the
// address is upper-case hexadecimal pairs joined by ":" ("AA:BB:CC:DD:EE:FF"), empty when the
// backend does not know it.
//
// Key-value lookup answers "pairingState" with the backend's value for it (a Boolean when the
// backend knows it; nothing otherwise). Backends update a peer in place; every member is
// thread-safe.
class ClassicPeer : public Object {
public:
    static std::shared_ptr<ClassicPeer> create(std::string identifier, std::string addressString,
        std::optional<std::string> name, std::optional<Value> pairingState);

    ClassicPeer(std::string identifier, std::string addressString, std::optional<std::string> name,
        std::optional<Value> pairingState);

    const std::string& identifier() const { return m_identifier; }
    std::string addressString() const;
    std::optional<std::string> name() const;

    void setAddressString(std::string addressString);
    void setName(std::optional<std::string> name);
    void setPairingState(std::optional<Value> pairingState);

    AnyValue valueForKey(const std::string& key) const override;
    std::string description() const override;

private:
    const std::string m_identifier;
    mutable std::mutex m_mutex;
    std::string m_addressString;
    std::optional<std::string> m_name;
    std::optional<Value> m_pairingState;
};

}
