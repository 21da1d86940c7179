#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

template <typename T>
concept LogStringLike = std::is_convertible_v<const T&, std::string_view>;

template <typename T>
concept LogHasDescription = requires(const T& value) {
    { value.description() } -> std::convertible_to<std::string>;
};

template <typename T>
struct LogIsVector : std::false_type { };
template <typename T, typename A>
struct LogIsVector<std::vector<T, A>> : std::true_type { };

template <typename T>
struct LogIsOptional : std::false_type { };
template <typename T>
struct LogIsOptional<std::optional<T>> : std::true_type { };

template <typename T>
struct LogIsSharedPointer : std::false_type { };
template <typename T>
struct LogIsSharedPointer<std::shared_ptr<T>> : std::true_type { };

// Texts of the things `%@` accepts: strings, objects with description(), numbers (as a boxed
// number prints), and vectors ("[a, b]"), optionals and shared pointers ("nil" when empty) of these.
template <typename T>
std::string logDescription(const T& value)
{
    if constexpr (LogStringLike<T>) {
        if constexpr (std::is_pointer_v<T>) {
            if (!value)
                return "nil";
        }
        return std::string(std::string_view(value));
    } else if constexpr (LogHasDescription<T>) {
        return std::string(value.description());
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "1" : "0";
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(value);
    } else if constexpr (LogIsVector<T>::value) {
        std::string text = "[";
        for (size_t index = 0; index < value.size(); ++index) {
            if (index)
                text += ", ";
            text += logDescription(value[index]);
        }
        return text + "]";
    } else if constexpr (LogIsOptional<T>::value || LogIsSharedPointer<T>::value) {
        return value ? logDescription(*value) : std::string("nil");
    } else {
        static_assert(sizeof(T) == 0, "this type cannot be written into a log message");
    }
}

// One argument of a log format, reduced to what the conversions need. Made by from(); the
// formatter (LogFormat.h) picks the field that matches the conversion or writes "<?>".
class LogArgument {
public:
    enum class Kind { signedInteger, unsignedInteger, real, text, object };

    template <typename T>
    static LogArgument from(const T& value)
    {
        LogArgument argument;
        if constexpr (std::is_integral_v<T>) {
            argument.m_integerBits = sizeof(T) * 8;
            if constexpr (std::is_signed_v<T>) {
                argument.m_kind = Kind::signedInteger;
                argument.m_signed = value;
            } else {
                argument.m_kind = Kind::unsignedInteger;
                argument.m_unsigned = value;
            }
        } else if constexpr (std::is_floating_point_v<T>) {
            argument.m_kind = Kind::real;
            argument.m_real = static_cast<double>(value);
        } else if constexpr (LogStringLike<T>) {
            argument.m_kind = Kind::text;
            argument.m_text = stringOf(value);
        } else {
            argument.m_kind = Kind::object;
            argument.m_text = logDescription(value);
        }
        return argument;
    }

    Kind kind() const { return m_kind; }
    bool isInteger() const { return m_kind == Kind::signedInteger || m_kind == Kind::unsignedInteger; }
    long long signedValue() const;
    // The value as C's unsigned conversions see it: a negative number wraps at its own width.
    unsigned long long unsignedValue() const;
    double realValue() const { return m_real; }
    // For text: the string, or nullopt for a null C string. For an object: its description.
    const std::optional<std::string>& text() const { return m_text; }
    // What `%@` writes for this argument.
    std::string description() const;

private:
    template <typename T>
    static std::optional<std::string> stringOf(const T& value)
    {
        if constexpr (std::is_pointer_v<T>) {
            if (!value)
                return std::nullopt;
        }
        return std::string(std::string_view(value));
    }

    Kind m_kind { Kind::object };
    int m_integerBits { 64 };
    long long m_signed { 0 };
    unsigned long long m_unsigned { 0 };
    double m_real { 0 };
    std::optional<std::string> m_text;
};

} // namespace platform
