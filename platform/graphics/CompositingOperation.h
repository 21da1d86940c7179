#pragma once

namespace platform {

// How drawn pixels (source) combine with those already there (destination), Porter-Duff.
enum class CompositingOperation {
    clear,
    copy,
    sourceOver,
    sourceIn,
    sourceOut,
    sourceAtop,
    destinationOver,
    destinationIn,
    destinationOut,
    destinationAtop,
    exclusiveOr,
    plusLighter,
};

} // namespace platform
