#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Reads an XML property list straight into a Value, in one pass and without recursion: the open
// containers live on an explicit stack, so no input can overflow the thread's stack. The text is
// outside input: nesting deeper than depthLimit, more than nodeLimit values, text that is not valid
// UTF-8 or holds a NUL (raw or as a character reference), dates that no writer could store again,
// unknown elements or entities, mismatched
// or unterminated tags, bad numbers, dates and base64 are refused with a reason.
//
// Understands the whole syntax a property list uses: an optional declaration, processing
// instructions, comments and a DOCTYPE (its internal subset skipped, never expanded) anywhere
// between elements, CDATA sections and the five predefined and numeric character references in
// text. A document is a <plist> element around one value, or one bare value. A dictionary whose
// only key is "CF$UID" with an integer reads as a UID, as keyed archives write it. Duplicate keys
// keep the last value. Dates carry whole seconds (a fraction is dropped). Used by PropertyList; one
// reader serves one call, so the entry point is thread-safe.
class XMLPlistReader {
public:
    static std::optional<Value> read(std::string_view text, size_t depthLimit, size_t nodeLimit, std::string* failureReason = nullptr);

private:
    struct Container {
        bool isDictionary;
        Value::Array array;
        Value::Dictionary dictionary;
        std::optional<std::string> key;
    };
    struct Tag {
        std::string_view name;
        bool closing = false;
        bool empty = false;
    };

    XMLPlistReader(std::string_view text, size_t depthLimit, size_t nodeLimit);
    Value readDocument();
    Value readValue(Tag first);
    void open(Tag);
    void add(Value);
    Value closeContainer();
    Value readScalar(const Tag&);
    std::string readText(std::string_view element);
    // The next tag after markup that carries no value (comments, processing instructions, a
    // DOCTYPE), with only blank text before it; nullopt at the end of the text.
    std::optional<Tag> nextTag();
    Tag readTag();
    void skipMarkup();
    void skipBlank();
    void appendReference(std::string& text);

    const std::string_view m_text;
    const size_t m_depthLimit;
    const size_t m_nodeLimit;
    size_t m_position = 0;
    size_t m_nodes = 0;
    std::vector<Container> m_open;
};

} // namespace platform
