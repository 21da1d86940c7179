/*
 * Turns the bytes of a string table into a map. StringsFile::read() loads a file and hands it to
 * parse(), which brings the bytes to UTF-8 according to their byte-order mark and then chooses a
 * reader from how the text starts: parsePlist() for property lists, TextParser for the text form.
 * TextParser moves a single position through a view of that text, and its helpers report failure
 * as an optional message, so nullopt means success. Entries go straight into the result table,
 * which is why those read before an error survive.
 */
#include "platform/foundation/StringsFile.h"

#include "platform/foundation/FoundationLog.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform {

namespace {

void appendUtf8(std::string& output, uint32_t codePoint)
{
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they become U+FFFD. Callers rely
    // on this and pass unpaired surrogates on unchecked.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        output += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // The lead byte carries the high bits and each following byte six more: U+00E9 gives 0xC0
        // | 3 and 0x80 | 0x29, the bytes C3 A9.
        output += static_cast<char>(0xC0 | (codePoint >> 6));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        output += static_cast<char>(0xE0 | (codePoint >> 12));
        output += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        output += static_cast<char>(0xF0 | (codePoint >> 18));
        output += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        output += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

bool isHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Expects the bytes after the byte-order mark. An odd byte at the end is ignored, because the loop
// runs only while a whole unit is left.
std::string decodeUtf16(std::span<const uint8_t> bytes, bool bigEndian)
{
    std::string output;
    auto unitAt = [&](size_t index) -> uint32_t {
        return bigEndian ? (bytes[index] << 8 | bytes[index + 1]) : (bytes[index + 1] << 8 | bytes[index]);
    };
    for (size_t index = 0; index + 1 < bytes.size(); index += 2) {
        uint32_t unit = unitAt(index);
        // The bounds test must come before the second unitAt(), which reads the bytes at index + 2
        // and index + 3.
        if (isHighSurrogate(unit) && index + 3 < bytes.size() && isLowSurrogate(unitAt(index + 2))) {
            // Each half of a pair gives ten bits: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600. The extra step of 2 below skips the low half.
            appendUtf8(output, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(index + 2) - 0xDC00));
            index += 2;
        } else {
            appendUtf8(output, unit);
        }
    }
    return output;
}

bool isUnquotedCharacter(char character)
{
    // The ctype functions accept only unsigned char values and EOF, so a negative char must be
    // converted first. Bytes from 0x80 up are let through so that UTF-8 letters can stand in
    // unquoted words.
    auto byte = static_cast<unsigned char>(character);
    return std::isalnum(byte) || byte >= 0x80 || std::string_view("_$+/:.-").find(character) != std::string_view::npos;
}

// A recursive-descent reader of the text form; stops at the first error.
class TextParser {
public:
    explicit TextParser(std::string_view text)
        : m_text(text)
    {
    }

    // Fills the table; answers the error, if any.
    std::optional<std::string> parse(StringsFile::Table& table)
    {
        while (true) {
            if (auto failure = skipSpaceAndComments())
                return failure;
            if (atEnd())
                return std::nullopt;
            std::string key;
            if (auto failure = readString(key))
                return failure;
            if (auto failure = skipSpaceAndComments())
                return failure;
            // A key without '=' keeps this copy as its value; otherwise readString() clears and
            // refills it.
            std::string value = key;
            if (!atEnd() && m_text[m_position] == '=') {
                ++m_position;
                if (auto failure = skipSpaceAndComments())
                    return failure;
                if (auto failure = readString(value))
                    return failure;
                if (auto failure = skipSpaceAndComments())
                    return failure;
            }
            if (atEnd() || m_text[m_position] != ';')
                return error("expected ';'");
            ++m_position;
            // Reached only after the ';', so an unfinished entry never gets into the table.
            table.insert_or_assign(std::move(key), std::move(value));
        }
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }

    std::string error(std::string_view what) const
    {
        size_t line = 1 + std::count(m_text.begin(), m_text.begin() + std::min(m_position, m_text.size()), '\n');
        return std::string(what) + " at line " + std::to_string(line);
    }

    std::optional<std::string> skipSpaceAndComments()
    {
        while (!atEnd()) {
            std::string_view rest = m_text.substr(m_position);
            if (std::isspace(static_cast<unsigned char>(rest[0]))) {
                ++m_position;
            } else if (rest.starts_with("//")) {
                size_t end = m_text.find('\n', m_position);
                m_position = end == std::string_view::npos ? m_text.size() : end + 1;
            } else if (rest.starts_with("/*")) {
                size_t end = m_text.find("*/", m_position + 2);
                if (end == std::string_view::npos)
                    return error("unterminated comment");
                m_position = end + 2;
            } else {
                break;
            }
        }
        return std::nullopt;
    }

    // Reads a quoted or unquoted string into `output`, replacing what it held. On success the
    // position is just after the string, past the closing quote if there was one.
    std::optional<std::string> readString(std::string& output)
    {
        output.clear();
        if (atEnd())
            return error("expected a string");
        if (m_text[m_position] != '"') {
            size_t start = m_position;
            while (!atEnd() && isUnquotedCharacter(m_text[m_position]))
                ++m_position;
            if (start == m_position)
                return error("expected a string");
            output = m_text.substr(start, m_position - start);
            return std::nullopt;
        }
        ++m_position;
        while (!atEnd()) {
            char character = m_text[m_position++];
            if (character == '"')
                return std::nullopt;
            if (character != '\\') {
                output += character;
                continue;
            }
            // readEscape() takes a character without checking for the end, so a backslash that
            // ends the text must be caught here; it counts as an unterminated string.
            if (atEnd())
                break;
            readEscape(output);
        }
        return error("unterminated string");
    }

    // Takes up to `maximumDigits` digits and stops early at anything else, leaving that character
    // unread: four digits are allowed, but `\Ue9"` still gives 0xE9 and leaves the quote.
    uint32_t readHex(size_t maximumDigits)
    {
        uint32_t value = 0;
        for (size_t digits = 0; digits < maximumDigits && !atEnd(); ++digits) {
            char character = m_text[m_position];
            if (!std::isxdigit(static_cast<unsigned char>(character)))
                break;
            // Setting bit 0x20 turns 'A'-'F' into 'a'-'f', so 'E' and 'e' both give 14.
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(character)) ? character - '0' : (character | 0x20) - 'a' + 10);
            ++m_position;
        }
        return value;
    }

    // Only looks ahead; the caller moves the position if it wants the escape.
    bool atUnicodeEscape() const
    {
        std::string_view rest = m_text.substr(m_position);
        return rest.starts_with("\\U") || rest.starts_with("\\u");
    }

    // Called with the position just after the backslash and at least one character left.
    void readEscape(std::string& output)
    {
        char character = m_text[m_position++];
        switch (character) {
        case 'n': output += '\n'; return;
        case 't': output += '\t'; return;
        case 'r': output += '\r'; return;
        case 'a': output += '\a'; return;
        case 'b': output += '\b'; return;
        case 'f': output += '\f'; return;
        case 'v': output += '\v'; return;
        case 'U':
        case 'u': {
            uint32_t unit = readHex(4);
            if (isHighSurrogate(unit) && atUnicodeEscape()) {
                size_t saved = m_position;
                m_position += 2;
                uint32_t low = readHex(4);
                if (isLowSurrogate(low)) {
                    appendUtf8(output, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    return;
                }
                // The second escape is no low surrogate, so it is given back to be read by itself:
                // `\UD83D\U0041` becomes U+FFFD followed by "A".
                m_position = saved;
            }
            appendUtf8(output, unit);
            return;
        }
        }
        if (character >= '0' && character <= '7') {
            uint32_t value = character - '0';
            // One digit is already taken, so at most two more follow: `\101` is 1 * 64 + 0 * 8 + 1
            // = 65, "A".
            for (int digits = 1; digits < 3 && !atEnd() && m_text[m_position] >= '0' && m_text[m_position] <= '7'; ++digits)
                value = value * 8 + (m_text[m_position++] - '0');
            output += static_cast<char>(value);
            return;
        }
        output += character;
    }

    // A view only: the parsed text must outlive the parser.
    std::string_view m_text;
    size_t m_position { 0 };
};

// The binary signature must be at the very start, while the XML forms may follow white space. A
// byte-order mark has to be gone by now or neither test would match.
bool looksLikePropertyList(std::string_view text)
{
    if (text.starts_with("bplist"))
        return true;
    size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && (text.substr(start).starts_with("<?xml") || text.substr(start).starts_with("<plist"));
}

StringsFile::Table tableFromPropertyList(std::span<const uint8_t> bytes, std::string_view sourceName)
{
    StringsFile::Table table;
    std::string reason;
    auto value = parsePlist(bytes, &reason);
    if (!value || !value->dictionaryValue()) {
        foundationLog().error("Cannot read strings file %@: %@", sourceName, value ? std::string("not a dictionary") : reason);
        return table;
    }
    for (const auto& [key, item] : *value->dictionaryValue()) {
        // Values that are not strings are left out without a message; the other entries are still
        // used.
        if (auto text = item.stringValue())
            table.emplace(key, *text);
    }
    return table;
}

} // namespace

StringsFile::Table StringsFile::parse(std::span<const uint8_t> bytes, std::string_view sourceName)
{
    std::string text;
    // Both marks are the same two bytes in opposite order, so the first byte tells the byte order.
    if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        text = decodeUtf16(bytes.subspan(2), bytes[0] == 0xFE);
    else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        text.assign(bytes.begin() + 3, bytes.end());
    else
        text.assign(bytes.begin(), bytes.end());

    if (looksLikePropertyList(text)) {
        std::string_view encoded = text;
        return tableFromPropertyList(std::span(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()), sourceName);
    }
    Table table;
    // The parser fills `table` in place, so a failure is only logged and what was read so far is
    // returned.
    if (auto failure = TextParser(text).parse(table))
        foundationLog().error("Malformed strings file %@: %@", sourceName, *failure);
    return table;
}

std::optional<StringsFile::Table> StringsFile::read(const std::string& path)
{
    std::error_code error;
    // The error_code form reports failure without throwing. A missing path or a folder ends here,
    // whereas a malformed file still gives a table.
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return parse(bytes, path);
}

} // namespace platform
