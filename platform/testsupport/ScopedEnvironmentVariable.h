#pragma once

#include <optional>
#include <string>

namespace platform {

// Sets (or, with no value, unsets) an environment variable for the lifetime of the object and
// restores what was there before. Tests only; not thread-safe against other setenv callers.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::string name, std::optional<std::string> value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

}
