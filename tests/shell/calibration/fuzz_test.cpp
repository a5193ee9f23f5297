// A bounded random loop over mutated messages and streams: the parser and the framing never
// crash (the sanitizer build watches), and every refusal is one printable line.
#include <gtest/gtest.h>

#include <random>

#include "shell/calibration/framing.h"
#include "shell/calibration/layout.h"
#include "shell/calibration/message.h"

namespace {

using namespace calibration;

// Mutates seed messages and feeds them to ParseMessage, then lays the accepted sets out with
// LayOut and checks the bounds of each rectangle; a second loop feeds random bytes to FrameReader.
// Mutate draws from the caller's generator, so one sequence drives the edits, the screen sizes and
// the depths. The generators start from constant seeds, so a failure comes back on the next run of
// the same build.
const std::string kSeeds[] = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><calibration><color red=\"1023\" green=\"512\" "
    "blue=\"0\" bits=\"10\"/><background red=\"64\" green=\"64\" blue=\"64\" bits=\"10\"/>"
    "<geometry x=\"0.4500\" y=\"0,4500\" cx=\"0.1000\" cy=\"0.1000\"/></calibration>",
    "<calibration><shapes><rectangle><color red=\"0\" green=\"0\" blue=\"0\"/><geometry x=\"0\" "
    "y=\"0\" cx=\"1\" cy=\"1\"/></rectangle><rectangle><color red=\"255\" green=\"128\" "
    "blue=\"1\"/><geometry x=\"0.9\" y=\"0.9\" cx=\"0.1\" cy=\"0.1\"/></rectangle></shapes>"
    "</calibration>",
    "<calibration><!-- c --><color red='&lt;' green='0' blue='0'/><geometry x='1' y='1' cx='1' "
    "cy='1'/></calibration>",
};

// Pieces that steer mutations towards the reader's corners.
const std::string kTokens[] = {
    "<",        ">",           "/>",           "</",    "=",         "\"",     "'",  "&amp;",
    "&lt;",     "&",           "<!--",         "-->",   "<!DOCTYPE", "<?xml ", "?>", "<![CDATA[",
    "<shapes>", "<rectangle>", " bits=\"16\"", "65535", "-",         ",",      ".",  "\x00",
    "\xff",     "nan",         "9999999999"};

std::string Mutate(std::string s, std::mt19937& rng) {
    const int edits = 1 + int(rng() % 4);
    for (int i = 0; i < edits; ++i) {
        // at can equal s.size(), which insert and resize accept as the end; the cases that
        // overwrite or erase test for it first.
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 5) {
            case 0:
                if (at < s.size()) s[at] = char(rng());
                break;
            case 1:
                if (at < s.size()) s.erase(at, 1 + rng() % 8);
                break;
            case 2:
                s.insert(at, kTokens[rng() % std::size(kTokens)]);
                break;
            case 3:
                // at is no larger than s.size(), so this cuts off the tail and leaves an empty
                // string when at is 0.
                s.resize(at);
                break;
            case 4: {  // repeat a slice: deep nesting, many attributes and rectangles
                const std::size_t from = rng() % (s.size() + 1);
                // The slice is a copy of at most 63 bytes, so it stays the same while s grows.
                const std::string slice = s.substr(from, rng() % 64);
                // The size is tested before each insertion, so the last one can carry s past
                // kMaxMessage by up to 62 bytes.
                for (int k = int(rng() % 40); k > 0 && s.size() < kMaxMessage; --k)
                    s.insert(at, slice);
                break;
            }
        }
    }
    return s;
}

TEST(FuzzTest, MutatedMessagesAreReadOrRefusedWithOneLine) {
    std::mt19937 rng(20002);
    int accepted = 0;
    for (int i = 0; i < 30000; ++i) {
        // The three seeds take turns, which gives each of them 10000 of the 30000 rounds.
        const std::string message = Mutate(kSeeds[std::size_t(i) % std::size(kSeeds)], rng);
        PatchSet set;
        std::string error;
        if (ParseMessage(message, set, error)) {
            ++accepted;
            ASSERT_FALSE(set.patches.empty());
            ASSERT_LE(set.patches.size(), kMaxPatches);
            const Layout l = LayOut(set, 1 + int(rng() % kMaxSide), 1 + int(rng() % kMaxSide),
                                    rng() % 2 ? 8 : 10);
            for (const PlacedPatch& p : l.patches) {
                // Edges may coincide: a patch off the screen or without width becomes an empty
                // rectangle, and that is accepted.
                ASSERT_TRUE(p.rect.left >= 0 && p.rect.left <= p.rect.right &&
                            p.rect.right <= l.width);
                ASSERT_TRUE(p.rect.top >= 0 && p.rect.top <= p.rect.bottom &&
                            p.rect.bottom <= l.height);
                // The largest code is 255 at 8 bits and 1023 at 10 bits.
                ASSERT_LT(p.code.red, 1u << l.depth);
            }
        } else {
            ASSERT_FALSE(error.empty());
            for (unsigned char c : error) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << error;
        }
    }
    // The mutations keep some messages valid, so both paths ran.
    EXPECT_GT(accepted, 100);
    // At least 1001 of the 30000 messages have to be refused.
    EXPECT_LT(accepted, 29000);
}

TEST(FuzzTest, RandomStreamsKeepTheFramingBounded) {
    std::mt19937 rng(65536);
    for (int i = 0; i < 2000; ++i) {
        FrameReader r;
        std::string message;
        std::uint32_t length = 0;
        for (int chunk = 0; chunk < 20; ++chunk) {
            std::string bytes(rng() % 300, '\0');
            for (char& c : bytes) c = char(rng() % 4 == 0 ? rng() : 0);  // small lengths often
            r.Feed(bytes);
            FrameReader::Event e;
            // Takes out the complete messages before the next chunk is fed; the loop ends on the
            // first event of another kind.
            while ((e = r.Next(message, length)) == FrameReader::Event::Message)
                ASSERT_TRUE(message.size() >= 1 && message.size() <= kMaxMessage);
            // A bad length ends this stream, and the next round starts with a new reader.
            if (e == FrameReader::Event::BadLength) break;
            // A chunk has at most 299 bytes, so the bound leaves room for one message of full size
            // and one chunk.
            ASSERT_LE(r.Received(), std::size_t(kMaxMessage) + 300);
        }
    }
}

}  // namespace
