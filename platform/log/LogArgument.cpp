/*
 * Converts a stored argument to the integer and text forms that the log conversions need.
 */
#include "platform/log/LogArgument.h"

#include <climits>

namespace platform {

long long LogArgument::signedValue() const
{
    return m_kind == Kind::signedInteger ? m_signed : static_cast<long long>(m_unsigned);
}

unsigned long long LogArgument::unsignedValue() const
{
    if (m_kind == Kind::unsignedInteger)
        return m_unsigned;
    auto value = static_cast<unsigned long long>(m_signed);
    // Cuts the sign-extended value to the argument's own width: a 32-bit -1 gives 4294967295.
    // Shifting by 64 would be undefined, so full-width values skip the mask.
    if (m_integerBits < 64)
        value &= (1ULL << m_integerBits) - 1;
    return value;
}

std::string LogArgument::description() const
{
    switch (m_kind) {
    case Kind::signedInteger: return std::to_string(m_signed);
    case Kind::unsignedInteger: return std::to_string(m_unsigned);
    case Kind::real: return std::to_string(m_real);
    case Kind::text:
    case Kind::object: return m_text.value_or("nil");
    }
    return "<?>";
}

} // namespace platform
