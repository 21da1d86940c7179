#pragma once

#include "platform/foundation/Value.h"
#include "platform/sharing/FakeNearbyBackend.h"
#include "platform/world/WorldPlayer.h"

#include <map>
#include <memory>
#include <string>

namespace platform {

// The nearby world of the device-world file's "nearby" section: each step's state says which
// devices are in range and which classic peers are paired, and the backend reports the
// difference to the previous step as found, changed and lost events.
//
// State form (a dictionary; every key optional):
//   "records": array of
//       { "identifier": text (required, unique), "paired": Boolean (default false),
//         "advertisementFields": dictionary, e.g.
//             { "model": "Device1,8206",
//               "batteryInfo": [ { "batteryType": 2, "batteryLevel": 0.8, "batteryState": 1 }, ... ] } }
//   "peers": array of
//       { "identifier": text (required, unique; the record's identifier of the same device),
//         "addressString": text ("AA:BB:CC:DD:EE:FF"), "name": text, "pairingState": any value }
// A record that is new is found, one whose fields or paired flag differ is changed, one that is
// gone is lost (with its last paired flag). Peers are updated in place and listed in state
// order. Malformed entries are logged and skipped; a state that is not a dictionary is logged
// and leaves the world as it was.
//
// play() starts the section's timeline on a queue of the backend's own and keeps playing it as
// long as the backend lives. apply() is thread-safe.
class SimulatedNearbyBackend final : public FakeNearbyBackend {
public:
    static std::shared_ptr<SimulatedNearbyBackend> play(std::vector<WorldStep> timeline);

    // Makes the world's state the given one.
    void apply(const Value& state);

private:
    void applyRecords(const Value* records);
    void applyPeers(const Value* peers);

    std::shared_ptr<WorldPlayer> m_player;
    std::mutex m_applyMutex;
    std::map<std::string, std::shared_ptr<BLEDevice>, std::less<>> m_records;
    std::map<std::string, std::shared_ptr<ClassicPeer>, std::less<>> m_peers;
};

}
