/*
 * Plays a timeline of world states and turns each one into backend events. Every state is treated
 * as the full picture, not as a list of changes: apply() compares it with the records and peers
 * kept from earlier states and reports the difference through the inherited find(), change(),
 * lose() and setPairedPeers(). Malformed entries are logged and skipped while the rest of the
 * state still applies.
 */
#include "platform/sharing/SimulatedNearbyBackend.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/LogHandle.h"

#include <set>

namespace platform {

namespace {

const LogHandle& log()
{
    static const LogHandle& log = LogHandle::named("platform", "sharing");
    return log;
}

const Value::Array& arrayOrEmpty(const Value* value, std::string_view key)
{
    static const Value::Array empty;
    // A missing list is normal and passes silently; only a value of the wrong kind is logged. Both
    // count as empty, which removes everything listed before.
    if (!value)
        return empty;
    if (auto* array = value->arrayValue())
        return *array;
    log().error("nearby world: \"%@\" is not an array; using none", key);
    return empty;
}

// The entry's identifier when it is a dictionary with a text identifier not seen before.
const std::string* identifierOfEntry(const Value& entry, std::string_view key, std::set<std::string, std::less<>>& seen)
{
    const Value* identifier = entry.find("identifier");
    const std::string* text = identifier ? identifier->stringValue() : nullptr;
    if (!text || text->empty()) {
        log().error("nearby world: skipping an entry of \"%@\" without identifier: %@", key, entry);
        return nullptr;
    }
    // The first entry for an identifier wins. The set also tells the callers afterwards which
    // known devices are still listed.
    if (!seen.insert(*text).second) {
        log().error("nearby world: skipping a second entry of \"%@\" for %@", key, *text);
        return nullptr;
    }
    // Points into the entry, so it is valid only as long as the state is.
    return text;
}

std::optional<std::string> optionalText(const Value& entry, std::string_view key)
{
    const Value* value = entry.find(key);
    if (const std::string* text = value ? value->stringValue() : nullptr)
        return *text;
    return std::nullopt;
}

}

std::shared_ptr<SimulatedNearbyBackend> SimulatedNearbyBackend::play(std::vector<WorldStep> timeline)
{
    auto backend = std::make_shared<SimulatedNearbyBackend>();
    auto queue = DispatchQueue::create("platform.sharing.nearby-world");
    // The backend owns the player, so the callback holds it weakly; a strong pointer would form a
    // cycle and neither would be released.
    backend->m_player = WorldPlayer::play(std::move(timeline), std::move(queue), [weakBackend = std::weak_ptr(backend)](const Value& state) {
        if (auto backend = weakBackend.lock())
            backend->apply(state);
    });
    return backend;
}

void SimulatedNearbyBackend::apply(const Value& state)
{
    // A state of the wrong kind is ignored as a whole, leaving the previous devices and peers in
    // place.
    if (!state.dictionaryValue()) {
        log().error("nearby world: a state is not a dictionary: %@", state);
        return;
    }
    // Guards the record and peer maps for the whole state. It is separate from the mutex that
    // find(), lose() and setPairedPeers() take themselves, so calling them from here does not
    // deadlock.
    std::lock_guard lock(m_applyMutex);
    // Peers go first, so the paired list is already up to date when the record events are
    // reported.
    applyPeers(state.find("peers"));
    applyRecords(state.find("records"));
}

// With A and B known, a state listing B unchanged and a new C reports C as found, then A as lost,
// and nothing for B.
void SimulatedNearbyBackend::applyRecords(const Value* records)
{
    std::set<std::string, std::less<>> seen;
    for (const Value& entry : arrayOrEmpty(records, "records")) {
        const std::string* identifier = identifierOfEntry(entry, "records", seen);
        if (!identifier)
            continue;
        const Value* fieldsValue = entry.find("advertisementFields");
        Value fields = fieldsValue ? *fieldsValue : Value();
        const Value* pairedValue = entry.find("paired");
        // A missing or non-Boolean value counts as not paired.
        bool paired = pairedValue && pairedValue->boolValue().value_or(false);

        auto existing = m_records.find(*identifier);
        if (existing == m_records.end()) {
            auto device = std::make_shared<BLEDevice>(*identifier, std::move(fields), paired);
            m_records.emplace(*identifier, device);
            find(device);
        } else if (existing->second->advertisementFields() != fields || existing->second->paired() != paired) {
            // The same device object is updated in place, so scanners that kept it from "found"
            // see the new fields. Both setters come before the report, so its handlers do not find
            // a half-updated record.
            existing->second->setAdvertisementFields(std::move(fields));
            existing->second->setPaired(paired);
            change(existing->second);
        }
    }
    // Whatever this state did not list has gone. An entry skipped for lack of an identifier is not
    // in the set, so it does not keep its device in range.
    for (auto record = m_records.begin(); record != m_records.end();) {
        if (seen.contains(record->first)) {
            ++record;
            continue;
        }
        lose(record->second);
        // Erased only after the report, which uses the device by reference from this entry;
        // erase() returns the next valid position.
        record = m_records.erase(record);
    }
}

void SimulatedNearbyBackend::applyPeers(const Value* peers)
{
    std::set<std::string, std::less<>> seen;
    std::vector<std::shared_ptr<ClassicPeer>> paired;
    for (const Value& entry : arrayOrEmpty(peers, "peers")) {
        const std::string* identifier = identifierOfEntry(entry, "peers", seen);
        if (!identifier)
            continue;
        std::string address = optionalText(entry, "addressString").value_or("");
        std::optional<std::string> name = optionalText(entry, "name");
        const Value* stateValue = entry.find("pairingState");
        std::optional<Value> pairingState = stateValue ? std::optional(*stateValue) : std::nullopt;

        // Inserts a null pointer for a new identifier, which the next test recognises. A known
        // peer keeps its object, so callers holding it see the update; text missing from the new
        // state clears the old value.
        auto& peer = m_peers[*identifier];
        if (!peer) {
            peer = ClassicPeer::create(*identifier, std::move(address), std::move(name), std::move(pairingState));
        } else {
            peer->setAddressString(std::move(address));
            peer->setName(std::move(name));
            peer->setPairingState(std::move(pairingState));
        }
        paired.push_back(peer);
    }
    std::erase_if(m_peers, [&](const auto& entry) { return !seen.contains(entry.first); });
    // Keeps the order of the state's entries. A state without peers sets an empty list, so
    // pairedPeers() answers "none" rather than nothing.
    setPairedPeers(std::move(paired));
}

}
