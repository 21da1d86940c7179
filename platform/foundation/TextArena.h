#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

// Copies of texts that stay where they are until the arena goes away, kept in a few blocks
// instead of one allocation per text. For encoders that refer to many short texts by view. One
// thread.
class TextArena {
public:
    // A copy of `text` that lives as long as the arena.
    std::string_view copy(std::string_view text);

private:
    static constexpr size_t blockSize = 4096;
    // Texts of more than a quarter block get a block of their own.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    size_t m_freeSize = 0;
};

} // namespace platform
