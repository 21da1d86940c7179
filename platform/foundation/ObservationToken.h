#pragma once

#include "platform/base/Subscription.h"

namespace platform {

// The registration of a key-value or notification observer: the one Subscription token under the
// name observers have used.
using ObservationToken = Subscription;

} // namespace platform
