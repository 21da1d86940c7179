#pragma once

#include "platform/log/LogArgument.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// printf-style formatting for log messages, type-safe:
//   %@                   description of an object (see logDescription in LogArgument.h)
//   %d %i %u %x %X %o %c any integral type (length modifiers hh h l ll z j t q are accepted and ignored)
//   %f %F %e %E %g %G %a any floating type
//   %s                   std::string, std::string_view, const char* ("(null)" for a null pointer)
//   %%                   a percent sign
// Flags, width and precision ("%5.2f", "%-8s", "%02x") work as in printf. An argument of the wrong
// kind, or a missing one, is written as "<?>"; extra arguments are ignored. Never throws except
// std::bad_alloc. Thread-safe (no shared state).
std::string formatLogArguments(std::string_view format, std::span<const LogArgument> arguments);

template <typename... Args>
std::string formatLog(std::string_view format, const Args&... args)
{
    const std::array<LogArgument, sizeof...(Args)> arguments { LogArgument::from(args)... };
    return formatLogArguments(format, arguments);
}

} // namespace platform
