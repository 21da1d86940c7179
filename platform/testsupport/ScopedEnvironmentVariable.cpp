/*
 * Remembers a variable's earlier state, sets or unsets it, and puts that state back on
 * destruction.
 */
#include "platform/testsupport/ScopedEnvironmentVariable.h"

#include <cstdlib>

namespace platform {

namespace {

void assign(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, std::optional<std::string> value)
    : m_name(std::move(name))
{
    // Copied before the assignment, which may invalidate the pointer from getenv. A variable that
    // was not set leaves m_previous empty and is unset again at the end.
    if (const char* previous = std::getenv(m_name.c_str()))
        m_previous = previous;
    assign(m_name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    assign(m_name, m_previous);
}

}
