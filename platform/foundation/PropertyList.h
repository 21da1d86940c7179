#pragma once

#include "platform/foundation/BinaryPlistView.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Reading and writing property lists: XML is read with XMLPlistReader and written through libplist,
// binary is read with BinaryPlistReader and written with BinaryPlistWriter.
//
// Input is treated as hostile: truncated or malformed bytes, containers nested deeper than
// plistDepthLimit, cycles, plists that would expand to more than plistNodeLimit values and text that
// could not be written back (invalid UTF-8, NUL) are refused with a reason instead of crashing or
// hanging; neither reader recurses without a bound. Duplicate dictionary keys keep the
// last value. XML dates carry whole seconds; binary dates keep microseconds. All functions are
// thread-safe (no shared state) and never throw except std::bad_alloc.
enum class PlistFormat { xml, binary };

inline constexpr size_t plistDepthLimit = 256;
inline constexpr size_t plistNodeLimit = 1 << 20;
inline constexpr size_t plistFileSizeLimit = 64 << 20;

// Parses XML or binary plist bytes (told apart by the "bplist" header).
std::optional<Value> parsePlist(std::span<const uint8_t> bytes, std::string* failureReason = nullptr);
std::optional<Value> parsePlist(std::string_view bytes, std::string* failureReason = nullptr);

// The list in `bytes` as a view, accepting what parsePlist accepts: binary bytes are viewed where
// they lie; XML is read and written again as binary into `storage`, which the view then refers to.
std::optional<BinaryPlistView> viewPlist(std::span<const uint8_t> bytes, std::vector<uint8_t>& storage, std::string* failureReason = nullptr);

// Fails for a none value anywhere in the tree, text that is not valid UTF-8 or holds a NUL, dates
// outside 32-bit seconds (1933-2069, what libplist can store) and non-finite dates.
std::optional<std::vector<uint8_t>> serializePlist(const Value&, PlistFormat, std::string* failureReason = nullptr);

// Reads a whole regular file of at most plistFileSizeLimit bytes and parses it.
std::optional<Value> readPlistFile(const std::string& path, std::string* failureReason = nullptr);

// Writes atomically: a temporary file in the same folder, fsync, then rename over `path`, so a
// reader sees the old file or the new one, never a part. An existing file's mode is kept; a new
// file gets 0644.
bool writePlistFile(const std::string& path, const Value&, PlistFormat, std::string* failureReason = nullptr);

// Removes the temporary files that writes of `path` killed midway left beside it (named as
// writePlistFile names them); answers how many. Call only while no writer of `path` can be running,
// for example under the file's write lock.
size_t removeStaleTemporaryFiles(const std::string& path);

} // namespace platform
