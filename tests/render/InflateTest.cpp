// The inflater against zlib's compressor over every level, window and strategy, fed and drained in any
// piece sizes, and against hand-made streams for each error the format defines.
#include "render/QRVInflateState.h"
#include "support/pictures/DeflateBits.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks QRVInflateState by decoding streams whose contents are known in advance. SampleData makes
// repeatable input, Compress turns it into zlib streams, and DeflateBits builds by hand the
// streams a compressor would not produce. Inflate drives the decoder in pieces of a chosen size
// and returns the last status with all the bytes, which the tests compare with the input or an
// expected error. The last test calls Run directly, since it looks at the statuses between pieces.
std::vector<uint8_t> SampleData(size_t size) {
    std::vector<uint8_t> data;
    // The seed is fixed, so every run gets the same bytes and a failure can be repeated.
    std::mt19937 random(7);
    const std::string words[] = {"picture ", "page ", "object ", "stretched ", "palette ", "\r\n"};
    while (data.size() < size) {
        switch (random() % 4) {
        case 0: { // text
            const std::string& w = words[random() % 6];
            data.insert(data.end(), w.begin(), w.end());
            break;
        }
        case 1: // runs
            data.insert(data.end(), 1 + random() % 300, uint8_t(random()));
            break;
        case 2: // noise
            for (int i = 0; i < 40; ++i)
                data.push_back(uint8_t(random()));
            break;
        default: // a far repeat
            if (data.size() > 40000) {
                // The distance is 20000 to 31999 bytes, which only the 32K window of 15 bits can
                // reach, not the 512 or 4096 bytes of 9 and 12. With more than 40000 bytes
                // present, from is at least 8002. Until then this case adds nothing and the loop
                // draws again.
                const size_t from = data.size() - 20000 - random() % 12000;
                for (size_t i = 0; i < 200; ++i)
                    data.push_back(data[from + i]);
            }
        }
    }
    // The last piece may run past the wanted size and is cut here.
    data.resize(size);
    return data;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int level, int windowBits, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    // The bound lets a single deflate call with Z_FINISH take everything, which is why
    // Z_STREAM_END is expected at once.
    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 64);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The bytes include whatever came out before an error, and result is the status of the last Run.
struct Outcome {
    int result = 0;
    std::vector<uint8_t> bytes;
};

// Feeds the stream inPiece bytes and drains outPiece bytes at a time until it ends or stops.
Outcome Inflate(const std::vector<uint8_t>& stream, size_t inPiece, size_t outPiece, size_t limit = 1 << 24) {
    QRVInflateState state;
    Outcome outcome;
    EXPECT_EQ(state.Start(), QRVInflateState::kProgress);
    size_t fed = 0;
    std::vector<uint8_t> room(outPiece);
    // An empty input first, so that GetInputLeft gives 0 and the loop fetches the first piece
    // itself.
    state.SetInput(stream.data(), 0);
    for (int guard = 0; guard < 50000000; ++guard) {
        // New input is handed over only when the last piece is used up, as SetInput replaces the
        // pointer and would lose the rest.
        if (state.GetInputLeft() == 0 && fed < stream.size()) {
            const size_t n = std::min(inPiece, stream.size() - fed);
            state.SetInput(stream.data() + fed, uint32_t(n));
            fed += n;
        }
        // The same buffer is offered afresh each turn, so the new output is what lies between its
        // start and GetNextOut.
        state.SetOutput(room.data(), uint32_t(room.size()));
        const int result = state.Run();
        outcome.bytes.insert(outcome.bytes.end(), room.data(), state.GetNextOut());
        // Nothing was written, nothing is left and nothing remains to be fed: another Run could
        // not get further. A cut stream ends here instead of using up the guard.
        const bool stuck =
            state.GetOutputRoom() == room.size() && state.GetInputLeft() == 0 && fed == stream.size();
        if (result != QRVInflateState::kProgress || stuck || outcome.bytes.size() > limit) {
            outcome.result = result;
            return outcome;
        }
    }
    ADD_FAILURE() << "the inflater never ended";
    return outcome;
}

TEST(Inflate, DecodesWhatZlibMakesAtEveryLevelWindowAndStrategy) {
    const std::vector<uint8_t> data = SampleData(150000);
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED}) {
        for (int level = 0; level <= 9; ++level) {
            for (int windowBits : {9, 12, 15}) {
                SCOPED_TRACE("strategy " + std::to_string(strategy) + " level " + std::to_string(level) +
                             " window " + std::to_string(windowBits));
                // Both pieces are 1 MiB, more than the 150000 bytes of data, so this test leaves
                // resuming aside.
                const Outcome out = Inflate(Compress(data, level, windowBits, strategy), 1 << 20, 1 << 20);
                EXPECT_EQ(out.result, QRVInflateState::kStreamEnd);
                // Compared inside EXPECT_TRUE so that a failure does not print both buffers.
                EXPECT_TRUE(out.bytes == data);
            }
        }
    }
}

TEST(Inflate, ResumesAtAnyInputOrOutputByte) {
    const std::vector<uint8_t> data = SampleData(70000);
    const std::vector<uint8_t> stream = Compress(data, 6, 15, Z_DEFAULT_STRATEGY);
    const std::vector<uint8_t> stored = Compress(data, 0, 15, Z_DEFAULT_STRATEGY);
    // Single bytes stop the decoder at every boundary, while 7 with 13 and 3 with 5 keep shifting
    // input against output. 32767 is one less than the window. The 70000 stored bytes exceed the
    // 65535 that one stored block can hold, so block headers are split as well.
    const struct {
        const std::vector<uint8_t>* stream;
        size_t in, out;
    } cases[] = {{&stream, 1, 1 << 20},  {&stream, 1 << 20, 1}, {&stream, 7, 13},
                 {&stream, 4093, 32767}, {&stored, 1, 1 << 20}, {&stored, 3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE("in " + std::to_string(c.in) + " out " + std::to_string(c.out));
        const Outcome out = Inflate(*c.stream, c.in, c.out);
        EXPECT_EQ(out.result, QRVInflateState::kStreamEnd);
        EXPECT_TRUE(out.bytes == data);
    }
}

TEST(Inflate, DecodesEveryOneOfSeveralFixedBlocks) {
    DeflateBits bits;
    for (uint8_t letter : {'a', 'b', 'c'}) {
        // The final-block bit is set for c alone. Each block starts at the very next bit after the
        // previous one, with no alignment, and yields its letter plus a copy of three.
        bits.Put(letter == 'c', 1);
        bits.Put(1, 2);
        bits.PutFixed(letter);
        bits.PutFixed(257); // length 3, distance code 0: distance 1
        bits.PutCode(0, 5);
        bits.PutFixed(256);
    }
    bits.AlignToByte();
    const Outcome out = Inflate(bits.ZlibStream(), 100, 100);
    EXPECT_EQ(out.result, QRVInflateState::kStreamEnd);
    EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), "aaaabbbbcccc");
}

TEST(Inflate, DistanceBeforeTheFirstByteReadsZeros) {
    DeflateBits bits;
    bits.Put(1, 1);
    bits.Put(1, 2);
    // The copy comes before any output, so its source is the untouched window. That counts as
    // zeros and is not an error.
    bits.PutFixed(258); // length 4
    bits.PutCode(3, 5); // distance 4
    bits.PutFixed('x');
    bits.PutFixed(256);
    bits.AlignToByte();
    const Outcome out = Inflate(bits.ZlibStream(), 100, 100);
    EXPECT_EQ(out.result, QRVInflateState::kStreamEnd);
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0, 0, 0, 0, 'x'}));
}

// A dynamic block header whose code-length code is given; the literal and distance lengths follow as
// code-length symbols (each a 1-bit or 2-bit code of the code-length code below).
DeflateBits DynamicHeader(int hlit, int hdist, const std::vector<int>& codeLengthLengths) {
    DeflateBits bits;
    bits.Put(1, 1);
    bits.Put(2, 2);
    // The header stores counts less their minimum: 257 for literals, 1 for distances and 4 for
    // code lengths. The list therefore needs at least four entries, or the subtraction below would
    // wrap.
    bits.Put(uint32_t(hlit), 5);
    bits.Put(uint32_t(hdist), 5);
    bits.Put(uint32_t(codeLengthLengths.size() - 4), 4);
    for (int length : codeLengthLengths)
        bits.Put(uint32_t(length), 3);
    // The bits are not aligned, so callers can append symbols directly.
    return bits;
}

// No checksum follows the body, as these streams are meant to fail before the decoder gets that
// far.
std::vector<uint8_t> WithZlib(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out{0x78, 0x9C};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(Inflate, RefusesStreamsThatBreakTheFormat) {
    DeflateBits literal286;
    literal286.Put(1, 1);
    literal286.Put(1, 2);
    // The fixed code has bit patterns for 286 and for distance 30 below, but the format gives them
    // no meaning.
    literal286.PutFixed(286);
    DeflateBits distance30;
    distance30.Put(1, 1);
    distance30.Put(1, 2);
    distance30.PutFixed(257);
    distance30.PutCode(30, 5);
    DeflateBits type3;
    // Three one bits: the final-block flag and type 3, which is reserved.
    type3.Put(7, 3);
    DeflateBits stored;
    stored.Put(1, 3);
    stored.AlignToByte();
    stored.Put(5, 16);
    // The second length should be the complement of the first, 0xFFFA for 5, and not a repeat of
    // it.
    stored.Put(5, 16);
    // 30 + 257 = 287 literal codes where 286 is the most allowed; the next line asks for 31
    // distance codes where the limit is 30.
    DeflateBits hlit30 = DynamicHeader(30, 0, {0, 0, 0, 0});
    DeflateBits hdist30 = DynamicHeader(0, 30, {0, 0, 0, 0});
    // Order 16, 17, 18, 0: four codes of one bit are too many.
    DeflateBits oversubscribed = DynamicHeader(0, 0, {1, 1, 1, 1});
    // One code of two bits leaves the code incomplete.
    DeflateBits incomplete = DynamicHeader(0, 0, {0, 0, 0, 2});
    // Codes: 0 -> 0, 16 -> 1 (one bit each); a repeat first has nothing to repeat.
    DeflateBits repeatFirst = DynamicHeader(0, 0, {1, 0, 0, 1});
    repeatFirst.PutCode(1, 1);
    repeatFirst.Put(0, 2);
    // Codes: 0 -> 0, 18 -> 1; 138 zeros twice run past the 258 lengths.
    DeflateBits repeatPast = DynamicHeader(0, 0, {0, 0, 1, 1});
    for (int i = 0; i < 2; ++i) {
        repeatPast.PutCode(1, 1);
        // Symbol 18 stands for 11 zeros plus its seven extra bits: 127 + 11 = 138, and twice that
        // is 276.
        repeatPast.Put(127, 7);
    }
    // Every literal length 0: an empty literal code decodes nothing.
    DeflateBits emptyCode = DynamicHeader(0, 0, {0, 0, 1, 1});
    emptyCode.PutCode(1, 1);
    emptyCode.Put(127, 7);
    emptyCode.PutCode(1, 1);
    emptyCode.Put(109, 7); // 120 zeros: 257 literal and 1 distance length in all
    // Gives the decoder bits to try against the empty code, so that it meets the error and does
    // not just run out of input.
    emptyCode.Put(0, 16);

    // A zlib header read as a big-endian number must divide by 31. The window and dictionary cases
    // do, 0x8898 being 1128 × 31 and 0x78BB 997 × 31, so it is not the header check that refuses
    // them.
    const struct {
        const char* name;
        std::vector<uint8_t> stream;
    } cases[] = {
        {"not deflate", {0x79, 0x9C, 0x03, 0x00}},
        {"window above 32K", {0x88, 0x98, 0x03, 0x00}},
        {"header check", {0x78, 0x9D, 0x03, 0x00}},
        {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 0, 0x03, 0x00}},
        {"block type 3", WithZlib(type3.Bytes())},
        {"stored lengths", WithZlib(stored.Bytes())},
        {"literal 286", WithZlib(literal286.Bytes())},
        {"distance 30", WithZlib(distance30.Bytes())},
        {"HLIT 30", WithZlib(hlit30.Bytes())},
        {"HDIST 30", WithZlib(hdist30.Bytes())},
        {"over-subscribed", WithZlib(oversubscribed.Bytes())},
        {"incomplete", WithZlib(incomplete.Bytes())},
        {"repeat of nothing", WithZlib(repeatFirst.Bytes())},
        {"repeat past the end", WithZlib(repeatPast.Bytes())},
        {"empty code", WithZlib(emptyCode.Bytes())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Inflate(c.stream, 1 << 20, 1 << 20).result, QRVInflateState::kBadData);
        // One byte at a time as well: the error must survive being met halfway through a field.
        EXPECT_EQ(Inflate(c.stream, 1, 1).result, QRVInflateState::kBadData);
    }
}

TEST(Inflate, ReportsInputThatStopsInTheWrapper) {
    const std::vector<uint8_t> stream = Compress(SampleData(1000), 6, 15, Z_DEFAULT_STRATEGY);
    QRVInflateState state;
    ASSERT_EQ(state.Start(), QRVInflateState::kProgress);
    std::vector<uint8_t> out(2000);
    state.SetOutput(out.data(), uint32_t(out.size()));
    // One byte is half of the zlib header. The first Run takes it and reports progress; the second
    // finds no input and says where the stream stopped.
    state.SetInput(stream.data(), 1);
    EXPECT_EQ(state.Run(), QRVInflateState::kProgress);
    EXPECT_EQ(state.Run(), QRVInflateState::kCutInWrapper);
    // Bytes 1 to size - 3, which leaves the last two of the four checksum bytes. All data is
    // decoded by then, and the cut falls in the trailer.
    state.SetInput(stream.data() + 1, uint32_t(stream.size() - 3));
    EXPECT_EQ(state.Run(), QRVInflateState::kProgress);
    EXPECT_EQ(state.Run(), QRVInflateState::kCutInWrapper);
    state.SetInput(stream.data() + stream.size() - 2, 2);
    EXPECT_EQ(state.Run(), QRVInflateState::kStreamEnd);
    // 2000 bytes of room less the 1000 decoded; finishing the trailer wrote nothing more.
    EXPECT_EQ(state.GetOutputRoom(), 1000u);

    // Neither started nor given any input, Run reports that instead of reading through the null
    // pointer.
    QRVInflateState unstarted;
    unstarted.SetInput(nullptr, 0);
    EXPECT_EQ(unstarted.Run(), QRVInflateState::kNoInput);
}

} // namespace
