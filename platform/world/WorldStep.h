#pragma once

#include "platform/foundation/Value.h"

namespace platform {

// One step of a device-world timeline: at `at` seconds after the world started playing, the
// area's state becomes `state` (each area documents the form of its state).
struct WorldStep {
    double at;
    Value state;
};

}
