/*
 * Parses with one cursor, m_position, that moves forward through the text. readDocument handles
 * the optional plist wrapper, and readValue takes tags from nextTag and turns them into values,
 * adding finished ones to the innermost container on m_open until the root is complete. Functions
 * in the unnamed namespace convert an element's text to numbers, dates or bytes and touch no
 * reader state. Refusals travel as a thrown Unreadable, which read turns into nullopt and a
 * reason. Tag names are views into the input, so the text must stay alive for the whole call.
 */
#include "platform/foundation/XMLPlistReader.h"

#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/UTF8.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace platform {

namespace {

constexpr double referenceDateOffset = 978307200; // 2001-01-01 in seconds since 1970

// Carries a refusal from any depth of the parser to read, the one place that catches it. Other
// exceptions, such as a failed allocation, pass through to the caller.
struct Unreadable {
    std::string reason;
};

// The four characters XML counts as white space. Unlike std::isspace, the test does not depend on
// the locale and leaves out form feeds and vertical tabs.
bool isBlank(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Takes the sign off first and reads the digits as an unsigned magnitude, so that the whole range
// from INT64_MIN to UINT64_MAX fits. "-0x10" loses its sign, then its prefix, and gives -16. A
// second sign is refused, because from_chars takes none for an unsigned type.
Value integerFromText(std::string_view text)
{
    text = trimmed(text);
    bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The end check refuses trailing characters, as in "12a". A negative magnitude may be one
    // larger than INT64_MAX: -9223372036854775808 passes, -9223372036854775809 does not.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || (negative && magnitude > uint64_t(INT64_MAX) + 1))
        throw Unreadable { "XML property list has an integer that cannot be read" };
    // Subtracting in unsigned arithmetic wraps instead of overflowing: 5 becomes 2^64 - 5, which
    // converts to -5, and 2^63 becomes INT64_MIN, which has no positive counterpart to negate.
    if (negative)
        return Value(static_cast<int64_t>(0 - magnitude));
    // Stays signed as long as it fits; from 9223372036854775808 upwards the value is held
    // unsigned.
    return magnitude <= uint64_t(INT64_MAX) ? Value(static_cast<int64_t>(magnitude)) : Value(magnitude);
}

// Matches the spelled-out NaN and infinities in any letter case before parsing digits, then
// requires the number to use up the whole trimmed text.
Value realFromText(std::string_view text)
{
    text = trimmed(text);
    std::string lower;
    for (char character : text)
        lower.push_back(static_cast<char>(character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character));
    if (lower == "nan")
        return Value(std::numeric_limits<double>::quiet_NaN());
    for (std::string_view infinity : { "inf", "+inf", "infinity", "+infinity", "-inf", "-infinity" }) {
        if (lower == infinity)
            return Value(lower.starts_with('-') ? -HUGE_VAL : HUGE_VAL);
    }
    // from_chars accepts a leading minus but no plus, so "+1.5" has to be passed on as "1.5".
    if (text.starts_with('+'))
        text.remove_prefix(1);
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A number too large for a double, such as "1e999", comes back as an error and is refused
    // instead of becoming infinity.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw Unreadable { "XML property list has a real number that cannot be read" };
    // A NaN's sign means nothing and no writer keeps it.
    return Value(std::isnan(number) ? std::numeric_limits<double>::quiet_NaN() : number);
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February therefore belong to the year before.
    year -= month <= 2;
    // An era is 400 years, or 146097 days. Taking 399 off a negative year makes the division round
    // down: year -1 gives era -1, leaving a year of era of 399 and not a negative one.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // March becomes month 0 and February month 11, and (153 * month + 2) / 5 gives the days before
    // that month. For 1 January, month 10, that is 1532 / 5 = 306.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 days lie between 0000-03-01 and 1970-01-01. For 2001-01-01 the era is 5 and the day
    // of era 306, so 730485 + 306 - 719468 = 11323 days, which times 86400 is referenceDateOffset.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z", as seconds since 2001-01-01.
Value dateFromText(std::string_view text)
{
    text = trimmed(text);
    // Reads exactly `length` digits. Signs and blanks are refused, since from_chars skips neither
    // for an unsigned type, and so is a field that stops early.
    auto field = [&](size_t start, size_t length, unsigned limit) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(text.data() + start, text.data() + start + length, value);
        if (error != std::errc() || end != text.data() + start + length || value > limit)
            throw Unreadable { "XML property list has a date that cannot be read" };
        return value;
    };
    // Twenty characters is the form without a fraction. The length is tested first because the
    // fixed positions here and in the field calls below rely on it.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text.back() != 'Z')
        throw Unreadable { "XML property list has a date that cannot be read" };
    // What stands between the seconds and the final Z: empty for 20 characters, ".25" for a text
    // ending in "05.25Z". It is checked for form but does not enter the result.
    std::string_view fraction = text.substr(19, text.size() - 20);
    if (!fraction.empty() && (fraction.front() != '.' || fraction.size() == 1 || fraction.find_first_not_of("0123456789", 1) != std::string_view::npos))
        throw Unreadable { "XML property list has a date that cannot be read" };
    unsigned month = field(5, 2, 12);
    unsigned day = field(8, 2, 31);
    if (!month || !day)
        throw Unreadable { "XML property list has a date that cannot be read" };
    int64_t days = daysFromCivil(field(0, 4, 9999), month, day);
    // A seconds field of 60 is let through for leap seconds and counts as the first second of the
    // next minute.
    int64_t seconds = days * 86400 + field(11, 2, 23) * 3600 + field(14, 2, 59) * 60 + field(17, 2, 60);
    double sinceReferenceDate = static_cast<double>(seconds) - referenceDateOffset;
    if (!BinaryPlistWriter::isWritableDate(sinceReferenceDate))
        throw Unreadable { "XML property list has a date outside the range a property list can store" };
    return Value::date(sinceReferenceDate);
}

// Gives the six-bit value of a character, or -1 outside the alphabet. '=' also gives -1, so
// dataFromText has to deal with padding before it asks.
int base64Digit(char character)
{
    if (character >= 'A' && character <= 'Z')
        return character - 'A';
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 26;
    if (character >= '0' && character <= '9')
        return character - '0' + 52;
    if (character == '+')
        return 62;
    if (character == '/')
        return 63;
    return -1;
}

// Collects six bits per character and writes three bytes for every four characters. Blanks are
// skipped anywhere, so data broken into indented lines reads like one line.
Value dataFromText(std::string_view text)
{
    Value::Data data;
    data.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    size_t padding = 0;
    for (char character : text) {
        if (isBlank(character))
            continue;
        if (character == '=') {
            ++padding;
            continue;
        }
        int digit = base64Digit(character);
        // Once padding has begun, only blanks and more padding may follow, so two padded pieces
        // joined together are refused.
        if (digit < 0 || padding)
            throw Unreadable { "XML property list has data that is not base64" };
        bits = (bits << 6) | uint32_t(digit);
        if (++count == 4) {
            data.push_back(static_cast<uint8_t>(bits >> 16));
            data.push_back(static_cast<uint8_t>(bits >> 8));
            data.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // A single leftover character carries six bits, too few for a byte. Missing padding is
    // accepted: "TQ" reads the same as "TQ==".
    if (count == 1 || padding > 2)
        throw Unreadable { "XML property list has data that is not base64" };
    // Two characters hold 12 bits, of which the low 4 are filler. "TQ" is 19 and 16, so bits is
    // 1232, and 1232 >> 4 = 77, the letter M.
    if (count == 2)
        data.push_back(static_cast<uint8_t>(bits >> 4));
    // Three characters hold 18 bits, the low 2 filler. "TWE" gives 79236: shifted by 10 it is 77
    // (M), and shifted by 2 its low byte is 97 (a).
    if (count == 3) {
        data.push_back(static_cast<uint8_t>(bits >> 10));
        data.push_back(static_cast<uint8_t>(bits >> 2));
    }
    return Value(std::move(data));
}

} // namespace

// failureReason may be null, and it is left as it was when reading succeeds.
std::optional<Value> XMLPlistReader::read(std::string_view text, size_t depthLimit, size_t nodeLimit, std::string* failureReason)
{
    XMLPlistReader reader(text, depthLimit, nodeLimit);
    try {
        return reader.readDocument();
    } catch (const Unreadable& error) {
        if (failureReason)
            *failureReason = error.reason;
        return std::nullopt;
    }
}

XMLPlistReader::XMLPlistReader(std::string_view text, size_t depthLimit, size_t nodeLimit)
    : m_text(text)
    , m_depthLimit(depthLimit)
    , m_nodeLimit(nodeLimit)
{
}

Value XMLPlistReader::readDocument()
{
    std::optional<Tag> tag = nextTag();
    if (!tag || tag->closing)
        throw Unreadable { "XML property list holds no value" };
    const bool wrapped = tag->name == "plist";
    if (wrapped) {
        // An empty <plist/> has no closing tag to look for, so it is treated at once as a document
        // without a value.
        tag = tag->empty ? std::nullopt : nextTag();
        if (!tag || tag->closing)
            throw Unreadable { "XML property list holds no value" };
    }
    Value root = readValue(*tag);
    if (wrapped) {
        // readValue leaves the cursor just after the root, so the next tag has to be </plist>; a
        // second value in the wrapper is refused here.
        tag = nextTag();
        if (!tag || !tag->closing || tag->name != "plist")
            throw Unreadable { "XML property list does not end after its value" };
    }
    // Blanks and comments may still follow. Another tag is refused here, and stray text makes
    // nextTag throw.
    if (nextTag())
        throw Unreadable { "XML property list does not end after its value" };
    return root;
}

// Reads the value that starts with `first`, with its containers on m_open instead of the stack.
Value XMLPlistReader::readValue(Tag tag)
{
    // Each round uses up one tag, which opens a container, sets a key or finishes a value. For
    // <dict><key>a</key><true/></dict> the rounds open the dictionary, store "a" as its key, add
    // true under it, then close it and return it as the root.
    while (true) {
        std::optional<Value> finished;
        if (tag.closing) {
            // readText already consumes the closing tags of keys and scalars, so the ones that
            // arrive here must match the innermost open container.
            if (m_open.empty() || tag.name != (m_open.back().isDictionary ? "dict" : "array"))
                throw Unreadable { "XML property list has a mismatched closing tag </" + std::string(tag.name) + ">" };
            if (m_open.back().key)
                throw Unreadable { "XML property list has a dictionary key without a value" };
            finished = closeContainer();
        } else if (tag.name == "key") {
            // A key is valid only directly inside a dictionary whose previous key has received its
            // value.
            if (m_open.empty() || !m_open.back().isDictionary || m_open.back().key)
                throw Unreadable { "XML property list has a key where a value belongs" };
            m_open.back().key = tag.empty ? std::string() : readText(tag.name);
        } else if (!m_open.empty() && m_open.back().isDictionary && !m_open.back().key) {
            // Tested after closing tags and keys but before containers and scalars, so that it
            // covers both kinds of value.
            throw Unreadable { "XML property list has a dictionary value without a key" };
        } else if ((tag.name == "dict" || tag.name == "array") && !tag.empty) {
            open(tag);
        } else {
            // Also takes <dict/> and <array/>: no closing tag will follow them, so they must not
            // go onto m_open.
            finished = readScalar(tag);
        }
        if (finished) {
            // Values are counted as they finish, containers included and keys not: an array of two
            // strings counts as three.
            if (++m_nodes > m_nodeLimit)
                throw Unreadable { "property list holds too many values" };
            // closeContainer has already popped a finished container, so an empty stack means this
            // value is the root.
            if (m_open.empty())
                return std::move(*finished);
            add(std::move(*finished));
        }
        std::optional<Tag> next = nextTag();
        if (!next)
            throw Unreadable { "XML property list is truncated" };
        tag = *next;
    }
}

void XMLPlistReader::open(Tag tag)
{
    // Checked before the push, so at most m_depthLimit containers are open at once. Empty elements
    // such as <array/> are not opened and do not count.
    if (m_open.size() >= m_depthLimit)
        throw Unreadable { "property list is nested too deeply" };
    m_open.push_back(Container { tag.name == "dict", {}, {}, std::nullopt });
}

// Needs an open container and, in a dictionary, a pending key; readValue checks both before a
// value gets here.
void XMLPlistReader::add(Value value)
{
    Container& container = m_open.back();
    if (container.isDictionary) {
        container.dictionary.insert_or_assign(std::move(*container.key), std::move(value));
        // A moved-from optional still counts as holding a value. Without the reset the next key
        // would be refused as a second one in a row.
        container.key.reset();
    } else {
        container.array.push_back(std::move(value));
    }
}

// Moves the innermost container out before popping it, then makes it a Value. readValue adds the
// result to the container that is now on top.
Value XMLPlistReader::closeContainer()
{
    Container container = std::move(m_open.back());
    m_open.pop_back();
    if (!container.isDictionary)
        return Value(std::move(container.array));
    // A UID can be told from a plain dictionary only at its end, when it is certain that no second
    // key follows.
    if (container.dictionary.size() == 1) {
        const auto& [key, item] = *container.dictionary.begin();
        // Written as a signed integer, so a larger one stays a dictionary and reads back the same.
        if (key == "CF$UID" && item.unsignedValue() && item.integerValue())
            return Value::uid(*item.unsignedValue());
    }
    return Value(std::move(container.dictionary));
}

// An empty element counts as having empty text: <string/> and <data/> give empty values, while
// <integer/>, <real/> and <date/> are refused by their parsers.
Value XMLPlistReader::readScalar(const Tag& tag)
{
    if (tag.name == "dict")
        return Value(Value::Dictionary {});
    if (tag.name == "array")
        return Value(Value::Array {});
    std::string text = tag.empty ? std::string() : readText(tag.name);
    if (tag.name == "string")
        return Value(std::move(text));
    if (tag.name == "integer")
        return integerFromText(text);
    if (tag.name == "real")
        return realFromText(text);
    if (tag.name == "true" || tag.name == "false") {
        // <true></true> is accepted like <true/>, even with blanks between the tags.
        if (!trimmed(text).empty())
            throw Unreadable { "XML property list has text inside <" + std::string(tag.name) + ">" };
        return Value(tag.name == "true");
    }
    if (tag.name == "data")
        return dataFromText(text);
    if (tag.name == "date")
        return dateFromText(text);
    throw Unreadable { "XML property list has an unknown element <" + std::string(tag.name) + ">" };
}

// The text up to the closing tag of `element`, references replaced and CDATA sections taken as
// they stand.
std::string XMLPlistReader::readText(std::string_view element)
{
    std::string text;
    // Starts just after the opening tag and copies plain text in runs up to the next '<' or '&'.
    // Each branch then moves the cursor past what it found, and the matching closing tag ends the
    // loop.
    while (true) {
        size_t special = m_text.find_first_of("<&", m_position);
        if (special == std::string_view::npos)
            throw Unreadable { "XML property list is truncated" };
        text.append(m_text.substr(m_position, special - m_position));
        m_position = special;
        std::string_view rest = m_text.substr(m_position);
        if (rest.starts_with('&')) {
            appendReference(text);
        } else if (rest.starts_with("<![CDATA[")) {
            // 9 is the length of the opening mark and 3 that of the closing one. Between them '<'
            // and '&' are ordinary text, so <![CDATA[a<b]]> adds "a<b".
            size_t end = m_text.find("]]>", m_position + 9);
            if (end == std::string_view::npos)
                throw Unreadable { "XML property list is truncated" };
            text.append(m_text.substr(m_position + 9, end - m_position - 9));
            m_position = end + 3;
        } else if (rest.starts_with("<!--") || rest.starts_with("<?")) {
            // Markup inside text vanishes and the text on both sides joins: "ab<!-- x -->cd" reads
            // as "abcd".
            skipMarkup();
        } else {
            Tag tag = readTag();
            if (!tag.closing || tag.name != element)
                throw Unreadable { "XML property list has an element inside <" + std::string(element) + ">" };
            break;
        }
    }
    // Checked once on the joined text, which covers raw characters, CDATA and references alike,
    // for keys as well as values.
    if (!BinaryPlistWriter::isWritableText(text))
        throw Unreadable { "XML property list has text that is not valid UTF-8 or holds a NUL character" };
    return text;
}

std::optional<XMLPlistReader::Tag> XMLPlistReader::nextTag()
{
    while (true) {
        skipBlank();
        if (m_position == m_text.size())
            return std::nullopt;
        std::string_view rest = m_text.substr(m_position);
        if (!rest.starts_with('<'))
            throw Unreadable { "XML property list has text outside an element" };
        // "<![" is kept out because a CDATA section is text, which has no place between elements;
        // the next branch refuses it.
        if (rest.starts_with("<!--") || rest.starts_with("<?") || (rest.starts_with("<!") && !rest.starts_with("<![")))
            skipMarkup();
        else if (rest.starts_with("<!"))
            throw Unreadable { "XML property list has text outside an element" };
        else
            return readTag();
    }
}

// Expects the cursor on '<' and leaves it after '>'. Attributes are stepped over and not kept, and
// the cursor does not move if the tag is refused.
XMLPlistReader::Tag XMLPlistReader::readTag()
{
    Tag tag;
    size_t position = m_position + 1;
    if (position < m_text.size() && m_text[position] == '/') {
        tag.closing = true;
        ++position;
    }
    size_t nameEnd = position;
    while (nameEnd < m_text.size() && !isBlank(m_text[nameEnd]) && m_text[nameEnd] != '/' && m_text[nameEnd] != '>')
        ++nameEnd;
    tag.name = m_text.substr(position, nameEnd - position);
    char quote = 0;
    for (position = nameEnd; position < m_text.size(); ++position) {
        char character = m_text[position];
        // Inside a quoted attribute value '>' and '<' are plain characters; only the same kind of
        // quote ends the value.
        if (quote) {
            quote = character == quote ? 0 : quote;
        } else if (character == '"' || character == '\'') {
            quote = character;
        } else if (character == '>') {
            // The slash must stand directly before '>', as in <dict/> or <dict />.
            tag.empty = !tag.closing && m_text[position - 1] == '/';
            break;
        } else if (character == '<') {
            break;
        }
    }
    // Reaching the end of the text has to be ruled out first, because the next check reads the
    // character at position.
    if (position == m_text.size())
        throw Unreadable { "XML property list is truncated" };
    if (tag.name.empty() || m_text[position] != '>')
        throw Unreadable { "XML property list has a malformed tag" };
    m_position = position + 1;
    return tag;
}

// Skips a comment, a processing instruction or a declaration such as DOCTYPE (with an internal
// subset in brackets, whose own markup may hold '>').
void XMLPlistReader::skipMarkup()
{
    std::string_view rest = m_text.substr(m_position);
    size_t end = std::string_view::npos;
    if (rest.starts_with("<!--")) {
        // The search starts after the opening mark, so the dashes of "<!-->" do not also serve as
        // its end.
        end = rest.find("-->", 4);
        end = end == std::string_view::npos ? end : end + 3;
    } else if (rest.starts_with("<?")) {
        end = rest.find("?>", 2);
        end = end == std::string_view::npos ? end : end + 2;
    } else {
        // A '>' ends the declaration only outside quotes and brackets: <!DOCTYPE plist [<!ELEMENT
        // a ANY>]> ends at its last character, not after ANY.
        size_t brackets = 0;
        char quote = 0;
        for (size_t index = 2; index < rest.size(); ++index) {
            char character = rest[index];
            if (quote)
                quote = character == quote ? 0 : quote;
            else if (character == '"' || character == '\'')
                quote = character;
            else if (character == '[')
                ++brackets;
            else if (character == ']' && brackets)
                --brackets;
            else if (character == '>' && !brackets) {
                end = index + 1;
                break;
            }
        }
    }
    if (end == std::string_view::npos)
        throw Unreadable { "XML property list is truncated" };
    // `end` counts from the start of the markup, not of the whole text, so it is added to the
    // cursor.
    m_position += end;
}

void XMLPlistReader::skipBlank()
{
    while (m_position < m_text.size() && isBlank(m_text[m_position]))
        ++m_position;
}

// Expects the cursor on '&' and moves it past the ';' before decoding; the name is a view into the
// text and stays valid.
void XMLPlistReader::appendReference(std::string& text)
{
    size_t end = m_text.find(';', m_position);
    // The length limit keeps a stray '&' from pairing with a distant ';'. The longest code point
    // still fits: in "&#x10FFFF;" the distance is 9.
    if (end == std::string_view::npos || end - m_position > 12)
        throw Unreadable { "XML property list has an unknown entity" };
    std::string_view name = m_text.substr(m_position + 1, end - m_position - 1);
    m_position = end + 1;
    static constexpr std::pair<std::string_view, char> predefined[] = { { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "quot", '"' }, { "apos", '\'' } };
    for (const auto& [entity, character] : predefined) {
        if (name == entity) {
            text.push_back(character);
            return;
        }
    }
    if (!name.starts_with('#'))
        throw Unreadable { "XML property list has an unknown entity" };
    name.remove_prefix(1);
    int base = 10;
    // "&#x41;" is read in base 16 and "&#65;" in base 10; both give 65, the letter A.
    if (name.starts_with('x')) {
        name.remove_prefix(1);
        base = 16;
    }
    uint32_t point = 0;
    auto [last, error] = std::from_chars(name.data(), name.data() + name.size(), point, base);
    // Refuses zero, values past the last Unicode code point, and 0xD800 to 0xDFFF, the surrogates,
    // which are not characters by themselves.
    if (name.empty() || error != std::errc() || last != name.data() + name.size() || point == 0 || point > 0x10FFFF
        || (point >= 0xD800 && point < 0xE000))
        throw Unreadable { "XML property list has a character reference to no valid character" };
    appendUTF8(text, point);
}

} // namespace platform
