/*
 * Pins the exact bytes of encoded frames by size and digest, and checks that the two ways of
 * encoding agree and that decoding gives back what went in. Arguments come from the shared archive
 * samples, looked up by name, so a change to those samples changes the expected bytes too. A last
 * test follows an archiving failure out to the caller's reason.
 */
#include "platform/xpc/XPCFrame.h"

#include "platform/foundation/ArchiveSamples.h"
#include "platform/foundation/KeyedArchiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// An unknown name records a test failure and gives an empty object instead of dereferencing the
// end iterator, so the test runs on and reports the name.
ArchiveObject sample(const char* name)
{
    static const std::vector<ArchiveSample> samples = archiveSamples();
    auto found = std::find_if(samples.begin(), samples.end(), [&](const ArchiveSample& sample) { return std::strcmp(sample.name, name) == 0; });
    EXPECT_NE(found, samples.end()) << name;
    return found == samples.end() ? ArchiveObject() : found->root;
}

// Frames as the encoder that built each argument's archive as a property-list value first wrote
// them: their sizes and FNV-1a digests. Peers of other builds read these bytes, so they must not change.
TEST(XPCFrame, ArchivesArgumentsIntoTheSameBytesAsBefore)
{
    // Sizes and digests cover the length prefix as well: 87 bytes are 4 of header and 83 of
    // payload. The entries pair with `frames` below by index.
    const WrittenBytes written[] = {
        { "message without reply", 519, 0xc985809cd4a044bdull },
        { "message with a non-ASCII selector and a large sequence", 596, 0xedfb368544b19cd5ull },
        { "reply with a list and nil", 526, 0x737381aec333f213ull },
        { "reply with the last sequence", 586, 0xa1492997aaf08f70ull },
        { "no reply", 87, 0xbbccb8a896b9c03cull },
        { "accepted", 87, 0xfff43a457f2de0c4ull },
    };
    struct Frame {
        XPCFrame::Kind kind;
        const char* selector;
        uint64_t sequence;
        std::vector<ArchiveObject> arguments;
    };
    // The sequences include 0, one beyond 32 bits and the largest possible; the arguments range
    // from none to two, one of them nil.
    const Frame frames[] = {
        { XPCFrame::Kind::message, "note:", 0, { sample("shared instances and strings") } },
        { XPCFrame::Kind::message, "grüße:withReply:", uint64_t(1) << 40, { sample("non-ASCII strings"), sample("integers at every width") } },
        { XPCFrame::Kind::reply, "", 7, { sample("shared instances and strings"), ArchiveObject() } },
        { XPCFrame::Kind::reply, "", UINT64_MAX, { sample("an error with user info") } },
        { XPCFrame::Kind::noReply, "", 3, {} },
        { XPCFrame::Kind::accepted, "", 0, {} },
    };
    static_assert(std::size(written) == std::size(frames));
    for (size_t index = 0; index < std::size(frames); ++index) {
        SCOPED_TRACE(written[index].name);
        const Frame& frame = frames[index];
        auto bytes = XPCFrame::encodeArchiving(frame.kind, frame.selector, frame.sequence, frame.arguments);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), written[index].size);
        EXPECT_EQ(fnv1aDigest(*bytes), written[index].digest);

        // With `received` null, encode() and argumentValues() both use `arguments`, filled here
        // with separately built archives.
        XPCFrame archived { frame.kind, frame.selector, frame.sequence, {}, nullptr };
        for (const ArchiveObject& argument : frame.arguments)
            archived.arguments.push_back(KeyedArchiver::archive(argument));
        EXPECT_EQ(archived.encode(), bytes);
        // Skips the length, which decode() does not expect.
        auto decoded = XPCFrame::decode(std::span(*bytes).subspan(XPCFrame::headerSize));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->kind, frame.kind);
        EXPECT_EQ(decoded->sequence, frame.sequence);
        EXPECT_EQ(decoded->argumentValues(), archived.arguments);
        // Other kinds are written without a selector, so there is none to compare.
        if (frame.kind == XPCFrame::Kind::message) {
            EXPECT_EQ(decoded->selector, frame.selector);
        }
    }
}

TEST(XPCFrame, ArgumentsThatCannotBeArchivedGiveAReason)
{
    std::string reason;
    // The byte 0xff cannot occur in UTF-8. The archiving step returns nothing to encodeFrame; the
    // failure shows when the writer finishes, and its reason must arrive unchanged.
    EXPECT_FALSE(XPCFrame::encodeArchiving(XPCFrame::Kind::message, "note:", 0, std::vector { ArchiveObject(Value(std::string("\xff"))) }, &reason));
    EXPECT_EQ(reason, "text is not valid UTF-8 or holds a NUL character");
}

}
} // namespace platform
