#pragma once

namespace platform {

// The state of the computer's Bluetooth low-energy radio as a central manager sees it. Only
// `poweredOn` allows scanning and connecting.
enum class CentralManagerState {
    unknown,
    resetting,
    unsupported,
    unauthorized,
    poweredOff,
    poweredOn,
};

}
