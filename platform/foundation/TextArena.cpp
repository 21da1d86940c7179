/*
 * Packs short texts one after another into shared blocks and returns views of the copies.
 */
#include "platform/foundation/TextArena.h"

#include <cstring>

namespace platform {

std::string_view TextArena::copy(std::string_view text)
{
    char* start;
    if (text.size() > blockSize / 4) {
        // The shared block stays current, so its remaining space still serves later short texts.
        // With 4096-byte blocks this starts at 1025 bytes.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        start = m_blocks.back().get();
    } else {
        if (m_freeSize < text.size()) {
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
            m_free = m_blocks.back().get();
            m_freeSize = blockSize;
        }
        start = m_free;
        m_free += text.size();
        m_freeSize -= text.size();
    }
    // An empty text may come before any block exists, when `start` is still null, which memcpy
    // must not be given.
    if (!text.empty())
        std::memcpy(start, text.data(), text.size());
    return { start, text.size() };
}

} // namespace platform
