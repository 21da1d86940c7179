#pragma once

namespace platform {

// What a widget answers when its host asks it to update: it has new content, nothing changed, or
// the update failed (the host keeps showing what it had).
enum class UpdateResult { newData, noData, failed };

} // namespace platform
