/*
 * Expands printf-style log formats with arguments whose kind is checked at run time.
 * formatLogArguments() copies plain text, parses each conversion and passes the next argument to
 * appendArgument(), which compares its kind with the conversion letter before snprintf sees it.
 * The spec for snprintf is rebuilt with a length that fits the value passed, so the length written
 * in the format has no effect. A missing or mismatched argument becomes "<?>" and formatting goes
 * on.
 */
#include "platform/log/LogFormat.h"

#include <cstdio>

namespace platform {

namespace {

constexpr std::string_view mismatch = "<?>";

// The parts stay text so they can be pasted into a new spec: "%-8.3f" gives "-", "8", ".3" and
// 'f'.
struct Conversion {
    std::string flags;
    std::string width;
    std::string precision; // includes the '.'
    char type { 0 };
};

bool isOneOf(char character, std::string_view set)
{
    return set.find(character) != std::string_view::npos;
}

// Parses the conversion starting after a '%' at `position`; answers the index after it or npos.
size_t parseConversion(std::string_view format, size_t position, Conversion& conversion)
{
    auto take = [&](std::string& into, std::string_view set) {
        while (position < format.size() && isOneOf(format[position], set))
            into += format[position++];
    };
    // Flags come first, so in "%05d" the 0 is a flag and 5 the width, while in "%10d" the 0
    // belongs to the width.
    take(conversion.flags, "-+ #0");
    take(conversion.width, "0123456789");
    if (position < format.size() && format[position] == '.') {
        conversion.precision.push_back('.');
        ++position;
        take(conversion.precision, "0123456789");
    }
    std::string ignoredLength;
    take(ignoredLength, "hljztqL");
    if (position >= format.size())
        return std::string_view::npos;
    conversion.type = format[position];
    return position + 1;
}

// Length and type must match T, since snprintf reads the value as the spec says: "ll" goes with
// long long, an empty length with int, double or a C string.
template <typename T>
void appendPrintf(std::string& output, const Conversion& conversion, std::string_view length, T value)
{
    std::string spec(1, '%');
    spec.append(conversion.flags).append(conversion.width).append(conversion.precision).append(length);
    spec += conversion.type;
    char buffer[128];
    // snprintf answers the full length without the terminator, even when it cut the text. 127
    // characters still fit the buffer; from 128 on, the value is formatted again into a string
    // with room for the terminator.
    int size = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    if (size < 0)
        return;
    if (static_cast<size_t>(size) < sizeof buffer) {
        output.append(buffer, size);
        return;
    }
    std::string large(size + 1, '\0');
    std::snprintf(large.data(), large.size(), spec.c_str(), value);
    output.append(large.data(), size);
}

void appendText(std::string& output, const Conversion& conversion, const std::string& text)
{
    if (conversion.flags.empty() && conversion.width.empty() && conversion.precision.empty()) {
        output += text;
        return;
    }
    Conversion textConversion = conversion;
    // snprintf knows no '@', so both text conversions become 's': "%.3@" of "hello" gives "hel".
    textConversion.type = 's';
    appendPrintf(output, textConversion, "", text.c_str());
}

// A negative number under an unsigned conversion shows at its own width: a 32-bit -1 under "%x"
// gives ffffffff.
void appendInteger(std::string& output, const Conversion& conversion, const LogArgument& argument)
{
    bool signedType = conversion.type == 'd' || conversion.type == 'i';
    if (conversion.type == 'c')
        appendPrintf(output, conversion, "", static_cast<int>(argument.signedValue()));
    else if (signedType && argument.kind() == LogArgument::Kind::signedInteger)
        appendPrintf(output, conversion, "ll", argument.signedValue());
    else if (signedType) {
        // Under "%d" an unsigned value keeps its magnitude: the largest 64-bit one prints as
        // 18446744073709551615, not -1.
        Conversion unsignedConversion = conversion;
        unsignedConversion.type = 'u';
        appendPrintf(output, unsignedConversion, "ll", argument.unsignedValue());
    } else
        appendPrintf(output, conversion, "ll", argument.unsignedValue());
}

void appendArgument(std::string& output, const Conversion& conversion, const LogArgument* argument)
{
    if (!argument) {
        output += mismatch;
        return;
    }
    switch (conversion.type) {
    case '@':
        appendText(output, conversion, argument->description());
        return;
    case 's':
        // A null C string prints as "(null)" here but as "nil" under "%@".
        if (argument->kind() == LogArgument::Kind::text)
            appendText(output, conversion, argument->text().value_or("(null)"));
        else
            output += mismatch;
        return;
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
        if (argument->isInteger())
            appendInteger(output, conversion, *argument);
        else
            output += mismatch;
        return;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        if (argument->kind() == LogArgument::Kind::real)
            appendPrintf(output, conversion, "", argument->realValue());
        else
            output += mismatch;
        return;
    }
}

bool isKnownConversion(char type)
{
    // Must list the same letters as the switch in appendArgument(): one without a case there would
    // use up an argument and write nothing.
    return isOneOf(type, "@sdiuxXocfFeEgGaA");
}

} // namespace

std::string formatLogArguments(std::string_view format, std::span<const LogArgument> arguments)
{
    std::string output;
    output.reserve(format.size() + 16 * arguments.size());
    size_t nextArgument = 0;
    size_t position = 0;
    while (position < format.size()) {
        size_t percent = format.find('%', position);
        if (percent == std::string_view::npos) {
            output += format.substr(position);
            break;
        }
        output += format.substr(position, percent - position);
        Conversion conversion;
        size_t end = parseConversion(format, percent + 1, conversion);
        if (end == std::string_view::npos) {
            // The format ends inside a conversion, as in "50%", so the remainder is copied as it
            // stands.
            output += format.substr(percent);
            break;
        }
        // Neither "%%" nor an unknown conversion such as "%p" uses up an argument; the unknown one
        // is copied unchanged.
        if (conversion.type == '%')
            output += '%';
        else if (!isKnownConversion(conversion.type))
            output += format.substr(percent, end - percent);
        else {
            const LogArgument* argument = nextArgument < arguments.size() ? &arguments[nextArgument] : nullptr;
            // Advances even on a mismatch, so later arguments stay aligned: "%d %s" with "a" and
            // "b" gives "<?> b".
            ++nextArgument;
            appendArgument(output, conversion, argument);
        }
        position = end;
    }
    return output;
}

} // namespace platform
