/*
 * Runs the reader over streams that are intact, cut into pieces, malformed or randomly damaged,
 * and checks which frames the codec refuses to read or write. The intact streams and the seed for
 * the damaged ones come from sampleFrame(), so its values must match those the splitting test
 * expects.
 */
#include "platform/xpc/XPCFrameReader.h"

#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace platform {
namespace {

XPCFrame sampleFrame()
{
    XPCFrame frame;
    frame.selector = "echo:withReply:";
    frame.sequence = 42;
    // Not a complete archive, which is enough here: the tests compare it as a property-list value
    // and never unarchive it.
    frame.arguments = { Value(Value::Dictionary { { "$archiver", Value("NSKeyedArchiver") } }) };
    return frame;
}

TEST(XPCFrameReader, SplitsFramesWhateverTheChunks)
{
    std::vector<uint8_t> stream;
    for (int copy = 0; copy < 3; ++copy) {
        auto bytes = *sampleFrame().encode();
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    // Chunks of 1 and 3 bytes split the 4-byte length itself, 7 ends the first chunk inside the
    // body, and the full size delivers all three frames in one append.
    for (size_t chunk : { size_t(1), size_t(3), size_t(7), stream.size() }) {
        SCOPED_TRACE(chunk);
        XPCFrameReader reader;
        size_t frames = 0;
        for (size_t offset = 0; offset < stream.size(); offset += chunk) {
            reader.append(std::span(stream).subspan(offset, std::min(chunk, stream.size() - offset)));
            XPCFrame frame;
            // A loop, because the largest chunk completes three frames at once.
            while (reader.next(frame) == XPCFrameReader::Status::frame) {
                EXPECT_EQ(frame.selector, "echo:withReply:");
                EXPECT_EQ(frame.sequence, 42u);
                EXPECT_EQ(frame.argumentValues(), sampleFrame().arguments);
                ++frames;
            }
        }
        EXPECT_EQ(frames, 3u);
    }
}

TEST(XPCFrameReader, RefusesBadFrames)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The first length is 0x7fffffff, far over the limit of 8388608, and must give `invalid`
    // rather than `needMore` although one body byte has come. The other two frames are complete by
    // their length, so it is decode() that refuses them.
    const Case cases[] = {
        { "length beyond the limit, body not sent", { 0x7f, 0xff, 0xff, 0xff, 1 } },
        { "not a property list", { 0, 0, 0, 3, 'a', 'b', 'c' } },
        { "empty payload", { 0, 0, 0, 0 } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        XPCFrameReader reader;
        reader.append(testCase.bytes);
        XPCFrame frame;
        std::string reason;
        EXPECT_EQ(reader.next(frame, &reason), XPCFrameReader::Status::invalid);
        EXPECT_FALSE(reason.empty());
    }
}

TEST(XPCFrame, DecodingChecksEveryField)
{
    struct Case {
        const char* name;
        Value::Dictionary fields;
    };
    const Value arguments(Value::Array {});
    // Each case breaks one field and keeps the others valid, so that only the check it names can
    // refuse it. Kind 9 lies past `accepted`, which is 3.
    const Case cases[] = {
        { "no kind", { { "sequence", Value(0) }, { "arguments", arguments } } },
        { "unknown kind", { { "kind", Value(9) }, { "sequence", Value(0) }, { "arguments", arguments } } },
        { "negative sequence", { { "kind", Value(1) }, { "sequence", Value(-1) }, { "arguments", arguments } } },
        { "arguments not an array", { { "kind", Value(1) }, { "sequence", Value(0) }, { "arguments", Value("x") } } },
        { "message without selector", { { "kind", Value(0) }, { "sequence", Value(0) }, { "arguments", arguments } } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // decode() takes the payload alone, so no length is put in front.
        auto payload = *serializePlist(Value(testCase.fields), PlistFormat::binary);
        EXPECT_FALSE(XPCFrame::decode(payload));
    }
}

TEST(XPCFrame, FramesOverTheLimitAreNotWritten)
{
    XPCFrame frame = sampleFrame();
    // The data alone fills the limit exactly; the dictionary around it takes the frame over.
    frame.arguments = { Value(Value::Data(XPCFrame::sizeLimit, 1)) };
    std::string reason;
    EXPECT_FALSE(frame.encode(&reason));
    EXPECT_NE(reason.find("passes the limit"), std::string::npos);
}

// Feeds mutated frame streams to the reader; none may crash or hang. Seeded, so failures repeat.
TEST(XPCFrameReader, SurvivesMutatedStreams)
{
    std::mt19937 random(7);
    auto seed = *sampleFrame().encode();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    size_t iterations = 0;
    for (; iterations < 20000 && std::chrono::steady_clock::now() < deadline; ++iterations) {
        std::vector<uint8_t> bytes = seed;
        // One to four edits. A cut at 0 empties the bytes, and the loop must then stop before the
        // modulo by bytes.size() divides by zero.
        for (size_t edit = 0, edits = 1 + random() % 4; edit < edits && !bytes.empty(); ++edit) {
            size_t at = random() % bytes.size();
            // Two times in three one bit is flipped; otherwise the stream is cut short at `at`.
            if (random() % 3)
                bytes[at] ^= uint8_t(1 << (random() % 8));
            else
                bytes.resize(at);
        }
        XPCFrameReader reader;
        reader.append(bytes);
        XPCFrame frame;
        // Ends by itself, since every frame taken uses up at least its header.
        while (reader.next(frame) == XPCFrameReader::Status::frame) { }
    }
    // Fails if the deadline struck so early that hardly any stream was tried.
    EXPECT_GT(iterations, 100u);
}

}
} // namespace platform
