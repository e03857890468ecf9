// The AVI file library over generated files: streams and their infos, frames by index, pixels.
#include "platform/WinAVIFile.h"
#include "platform/avi/AviFile.h"
#include "platform/avi/AviFrames.h"
#include "support/video/AviWriter.h"
#include "support/video/MediaEncoders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

using namespace qrvtest;

namespace {

// The picture size keeps row arithmetic simple: 32 pixels make 32, 64, 96 or 128 bytes at 8, 16,
// 24 or 32 bits, all multiples of four, so DIB rows carry no padding. The cut_short case counts on
// this when it takes kW * 3 as a whole row. Both sides are also multiples of four, which suits the
// 4x4 blocks of Indices().
constexpr int kW = 32;
constexpr int kH = 24;
constexpr int kFrames = 12;

uint32_t Fourcc(const char* c) { return mmioFOURCC(c[0], c[1], c[2], c[3]); }

std::vector<TestPicture> Pictures(int count = kFrames) {
    std::vector<TestPicture> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(MovingPicture(kW, kH, i));
    }
    return out;
}

// Builds an 8-bit picture, top row first, in flat 4x4 blocks with values 0 to 63. At x 5, y 9,
// index 2 the value is 1 + 16 + 6 = 23. Each block holds a single value, so a codec that fills
// whole blocks can give the indices back exactly, as the msvideo1_8 case demands. The term index *
// 3 makes neighbouring frames differ.
std::vector<uint8_t> Indices(int index) {
    std::vector<uint8_t> out(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            out[size_t(y) * kW + size_t(x)] = uint8_t((x / 4 + y / 4 * 8 + index * 3) & 0x3F);
        }
    }
    return out;
}

// RGBQUAD lists blue first, so entry i has blue i, green 255 - i and red i / 2. Entry 11 is blue
// 11, green 244, red 5. The blue value alone tells any two entries apart, so a palette read at the
// wrong offset shows up.
std::vector<RGBQUAD> Greys() {
    std::vector<RGBQUAD> out(256);
    for (int i = 0; i < 256; ++i) {
        out[size_t(i)] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    }
    return out;
}

AviVideoTrack RawTrack(int bits) {
    AviVideoTrack t;
    t.width = kW;
    t.height = kH;
    t.bitCount = uint16_t(bits);
    for (const TestPicture& p : Pictures()) {
        t.frames.push_back({RawDibFrame(p, bits), true, {}});
    }
    return t;
}

// Each frame is encoded from its own indices alone, with no reference to the frame before. The
// flag beside the data is true on every frame for BI_RGB and on frames 0, 4 and 8 for the other
// compressions.
AviVideoTrack EightBitTrack(uint32_t compression, std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> encode) {
    AviVideoTrack t;
    t.compression = compression;
    t.width = kW;
    t.height = kH;
    t.bitCount = 8;
    t.colours = Greys();
    for (int i = 0; i < kFrames; ++i) {
        t.frames.push_back({encode(Indices(i)), compression == BI_RGB || i % 4 == 0, {}});
    }
    return t;
}

// Cuts one running byte pattern into chunks of a fifteenth of a second, so byte k of the whole
// sound is k mod 256 whatever the chunk borders. For 16-bit stereo at 22050 a sample takes 4 bytes
// and a chunk 1470 * 4 = 5880; 5000 samples give three full chunks and one of 2360 bytes. The rate
// has to be at least 15, or the chunks would be empty and the loop would not end.
AviAudioTrack PcmTrack(int bits, int channels, int rate, int frames) {
    AviAudioTrack a;
    WAVEFORMATEX f{1, WORD(channels), DWORD(rate), DWORD(rate * channels * bits / 8), WORD(channels * bits / 8),
                   WORD(bits), 0};
    a.format = WaveFormatBytes(f);
    // Leaves only the 16 bytes before cbSize, so that SoundStreamsReadByTheirSamples can see the
    // reader add that field.
    a.format.resize(16);
    // Scale and rate are both in bytes, so rate / scale is the sample rate: 88200 / 4 = 22050.
    a.scale = f.nBlockAlign;
    a.rate = f.nAvgBytesPerSec;
    a.sampleSize = f.nBlockAlign;
    const size_t perChunk = size_t(rate / 15) * f.nBlockAlign;
    size_t left = size_t(frames) * f.nBlockAlign;
    uint8_t value = 0;
    while (left > 0) {
        std::vector<uint8_t> chunk(std::min(perChunk, left));
        for (uint8_t& b : chunk) {
            b = value++;
        }
        left -= chunk.size();
        a.chunks.push_back(std::move(chunk));
    }
    return a;
}

// Owns the handles of one opened file together with the bytes it was opened from. The destructor
// body runs before the members are destroyed, so the buffer is still there while the streams and
// then the file are released. This also covers a test that leaves early through an ASSERT.
struct Opened {
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    PAVISTREAM audio = nullptr;
    std::vector<uint8_t> bytes;
    ~Opened() {
        AVIStreamRelease(video);
        AVIStreamRelease(audio);
        AVIFileRelease(file);
    }
};

// Writes the file into o.bytes and opens it from there, so the buffer lives as long as the
// handles. True means only that the file opened: the results of the stream lookups are not
// checked, and a file without sound or pictures leaves that handle null. Use a fresh Opened each
// time, since the handles are overwritten without being released.
bool Open(const AviFileSpec& spec, Opened& o) {
    o.bytes = WriteAvi(spec);
    if (AviFileOpenMemory(&o.file, o.bytes.data(), o.bytes.size()) != AVIERR_OK) {
        return false;
    }
    AVIFileGetStream(o.file, &o.video, streamtypeVIDEO, 0);
    AVIFileGetStream(o.file, &o.audio, streamtypeAUDIO, 0);
    return true;
}

// The positive biHeight asks for bottom-up rows, which Pixel24() and the 8-bit row check rely on
// when they turn picture row y into buffer row kH - 1 - y.
BITMAPINFOHEADER Request(int bits) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = kW;
    h.biHeight = kH;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = BI_RGB;
    return h;
}

std::vector<uint8_t> Copy(const void* packed, size_t size) {
    const auto* p = static_cast<const uint8_t*>(packed);
    return std::vector<uint8_t>(p, p + size);
}

// A packed frame is a 40-byte header, 256 palette entries of 4 bytes at 8 bits only, then rows
// rounded up to 4 bytes. At 24 bits that is 40 + 96 * 24 = 2344 bytes, at 8 bits 40 + 1024 + 32 *
// 24 = 1832.
size_t PackedSize(int bits) { return 40 + (bits == 8 ? 1024 : 0) + size_t((kW * bits + 31) / 32 * 4) * kH; }

// The 24-bit pixel at picture row y (top 0), column x of a packed bottom-up frame.
const uint8_t* Pixel24(const std::vector<uint8_t>& packed, int x, int y) {
    // Row 0 is stored last, so pixel (0, 0) lies at 40 + 23 * 96 = 2248.
    const size_t stride = size_t((kW * 24 + 31) / 32 * 4);
    return &packed[40 + size_t(kH - 1 - y) * stride + size_t(x) * 3];
}

// Averages the absolute difference over all 32 * 24 * 3 = 2304 colour bytes. The frame is
// bottom-up behind a header while p.bgr is top-down without one; Pixel24() bridges the two, and
// both sides store blue first.
double MeanDifference(const std::vector<uint8_t>& packed, const TestPicture& p) {
    double sum = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(int(Pixel24(packed, x, y)[c]) - int(p.bgr[(size_t(y) * kW + size_t(x)) * 3 + size_t(c)]));
            }
        }
    }
    return sum / (kW * kH * 3);
}

// Exact24 compares each pixel's three bytes, Exact8 compares palette indices rather than colours,
// and Close24 allows the loss of a real codec by looking at the mean difference only.
enum class Check { Exact24, Exact8, Close24, None };

struct FileCase {
    const char* name;
    // A function rather than a finished spec, so the file is built inside the running test. The
    // EXPECT in Encoded() then counts against the case that needs the encoder, not against program
    // start.
    std::function<AviFileSpec()> make;
    int requestBits;
    Check check;
    int frames; // expected frame count
};

AviFileSpec WithVideo(AviVideoTrack t, AviIndex index = AviIndex::Idx1) {
    AviFileSpec s;
    s.video = std::move(t);
    s.index = index;
    return s;
}

AviVideoTrack Encoded(const char* encoder) {
    AviVideoTrack t;
    EXPECT_TRUE(EncodeVideoTrack(encoder, Pictures(), 5, t));
    return t;
}

// Frame 3 replaces entries 10 and 11 only, frame 7 all 256. The pixel data keeps its indices
// throughout, so the changes show in the colours and not in the Exact8 comparison.
AviVideoTrack PaletteChanging() {
    AviVideoTrack t = EightBitTrack(BI_RGB, [](const std::vector<uint8_t>& i) { return RawDibFrame8(i, kW, kH); });
    t.frames[3].paletteBefore = AviPaletteChange{10, {RGBQUAD{1, 2, 3, 0}, RGBQUAD{4, 5, 6, 0}}};
    t.frames[7].paletteBefore = AviPaletteChange{0, std::vector<RGBQUAD>(256, RGBQUAD{9, 9, 9, 0})};
    return t;
}

// Two empty frames in a row make the reader go back more than one step: frames 4 and 5 must both
// show picture 3.
AviVideoTrack WithEmptyFrames() {
    AviVideoTrack t = RawTrack(24);
    t.frames[4].data.clear();
    t.frames[5].data.clear();
    return t;
}

const FileCase kCases[] = {
    {"raw24", [] { return WithVideo(RawTrack(24)); }, 24, Check::Exact24, kFrames},
    {"raw32", [] { return WithVideo(RawTrack(32)); }, 24, Check::Exact24, kFrames},
    {"raw8_palette_changes", [] { return WithVideo(PaletteChanging()); }, 8, Check::Exact8, kFrames},
    {"rle8",
     [] {
         return WithVideo(EightBitTrack(BI_RLE8, [](const std::vector<uint8_t>& i) { return Rle8Frame(i, kW, kH); }));
     },
     8, Check::Exact8, kFrames},
    {"msvideo1_8",
     [] {
         return WithVideo(EightBitTrack(Fourcc("CRAM"),
                                        [](const std::vector<uint8_t>& i) { return MsVideo1FillFrame8(i, kW, kH); }));
     },
     8, Check::Exact8, kFrames},
    {"cinepak", [] { return WithVideo(Encoded("cinepak")); }, 24, Check::Close24, kFrames},
    {"msvideo1_16", [] { return WithVideo(Encoded("msvideo1")); }, 24, Check::Close24, kFrames},
    {"empty_chunks", [] { return WithVideo(WithEmptyFrames()); }, 24, Check::Exact24, kFrames},
    {"rec_lists",
     [] {
         AviFileSpec s = WithVideo(RawTrack(24));
         s.recLists = true;
         // One second of sound, against 12 * 66666 / 1000000, or about 0.8 seconds, of video.
         s.audio = PcmTrack(16, 2, 22050, 22050); // longer than the video: the frames still count
         return s;
     },
     24, Check::Exact24, kFrames},
    {"idx1_absolute", [] { return WithVideo(Encoded("cinepak"), AviIndex::Idx1Absolute); }, 24, Check::Close24, kFrames},
    {"open_dml",
     [] {
         AviFileSpec s = WithVideo(Encoded("cinepak"), AviIndex::OpenDml);
         s.openDmlSplit = 7;
         return s;
     },
     24, Check::Close24, kFrames},
    {"no_index", [] { return WithVideo(Encoded("cinepak"), AviIndex::None); }, 24, Check::Close24, kFrames},
    {"no_index_rec_lists",
     [] {
         AviFileSpec s = WithVideo(RawTrack(24), AviIndex::None);
         s.recLists = true;
         return s;
     },
     24, Check::Exact24, kFrames},
    {"cut_short",
     [] {
         AviFileSpec s = WithVideo(RawTrack(24));
         // Keep the headers and the first five frames (each a chunk header and its rows) of the movi list.
         const std::vector<uint8_t> whole = WriteAvi(s);
         // One frame takes 8 + 96 * 24 = 2312 bytes; the size is even, so RIFF adds no pad byte.
         // The index at the end has an 8-byte header and 16 bytes for each of the 12 frames, 200
         // in all. Cutting 7 * 2312 bytes before the index removes it along with the last seven
         // frames, so the five that remain have to be found without it.
         const size_t frameBytes = 8 + size_t(kW * 3) * kH;
         const size_t moviEnd = whole.size() - (8 + 16 * kFrames);
         s.cutAt = moviEnd - (kFrames - 5) * frameBytes;
         return s;
     },
     24, Check::Exact24, 5},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase. It prints the case name in place of the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class AviFileCases : public ::testing::TestWithParam<FileCase> {};

// Reads every frame in order and keeps copies, reads frames again in random order against those
// copies, and only then compares the copies with the source pictures. A failure in the random part
// thus points to seeking, one in the last part to decoding or to finding the frame data.
TEST_P(AviFileCases, FramesAtRandomEqualFramesInSequenceAndMatchTheirPictures) {
    const FileCase& c = GetParam();
    const AviFileSpec spec = c.make();
    Opened o;
    ASSERT_TRUE(Open(spec, o));
    ASSERT_NE(o.video, nullptr);

    AVISTREAMINFOA info{};
    ASSERT_EQ(AVIStreamInfoA(o.video, &info, sizeof(info)), AVIERR_OK);
    EXPECT_EQ(info.fccType, streamtypeVIDEO);
    EXPECT_EQ(int(info.dwLength), c.frames);
    AVIFILEINFOA fileInfo{};
    ASSERT_EQ(AVIFileInfoA(o.file, &fileInfo, sizeof(fileInfo)), AVIERR_OK);
    // Rate over scale is 1000000 / 66666, about 15 frames a second, stated as microseconds per
    // frame.
    EXPECT_EQ(fileInfo.dwRate, 1000000u);
    EXPECT_EQ(fileInfo.dwScale, 66666u);
    EXPECT_EQ(int(fileInfo.dwLength), c.frames);

    BITMAPINFOHEADER request = Request(c.requestBits);
    PGETFRAME frames = AVIStreamGetFrameOpen(o.video, &request);
    ASSERT_NE(frames, nullptr);
    std::vector<std::vector<uint8_t>> sequence;
    for (int n = 0; n < c.frames; ++n) {
        const void* packed = AVIStreamGetFrame(frames, n);
        ASSERT_NE(packed, nullptr) << "frame " << n;
        // The copy lets the frame be compared after later calls, whatever happens to the memory
        // behind the returned pointer.
        sequence.push_back(Copy(packed, PackedSize(c.requestBits)));
    }
    // One past the end gives null, and the same handle must go on serving the random reads below.
    EXPECT_EQ(AVIStreamGetFrame(frames, c.frames), nullptr);

    // The fixed seed gives the same order of frames on every run. Jumps backwards matter most: a
    // frame stored as changes to earlier ones comes out right only if decoding restarts far enough
    // back.
    std::mt19937 random(7);
    for (int i = 0; i < 30; ++i) {
        const int n = int(random() % unsigned(c.frames));
        const void* packed = AVIStreamGetFrame(frames, n);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(Copy(packed, PackedSize(c.requestBits)), sequence[size_t(n)]) << "frame " << n << " at random";
    }
    AVIStreamGetFrameClose(frames);

    const std::vector<TestPicture> pictures = Pictures();
    for (int n = 0; n < c.frames; ++n) {
        const std::vector<uint8_t>& got = sequence[size_t(n)];
        // For frame 5 of empty_chunks this steps 5, 4, 3. Frame 0 must have data, since nothing
        // else stops the walk.
        int shown = n;
        while (spec.video->frames[size_t(shown)].data.empty()) {
            --shown; // an empty chunk repeats the frame before
        }
        if (c.check == Check::Exact24) {
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    ASSERT_EQ(std::memcmp(Pixel24(got, x, y), &pictures[size_t(shown)].bgr[(size_t(y) * kW + size_t(x)) * 3], 3), 0)
                        << "frame " << n << " at " << x << "," << y;
                }
            }
        } else if (c.check == Check::Close24) {
            // The limit is an average of 12 steps out of 255 for each colour byte, so single
            // pixels may be further off.
            EXPECT_LT(MeanDifference(got, pictures[size_t(n)]), 12.0) << "frame " << n;
        } else if (c.check == Check::Exact8) {
            const std::vector<uint8_t> indices = Indices(shown);
            // The pixel rows start behind the header and palette at 1064; picture row 0 is at 1064
            // + 23 * 32 = 1800.
            const size_t stride = size_t((kW + 3) / 4 * 4);
            for (int y = 0; y < kH; ++y) {
                ASSERT_EQ(std::memcmp(&got[40 + 1024 + size_t(kH - 1 - y) * stride], &indices[size_t(y) * kW], kW), 0)
                    << "frame " << n << " row " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AviFileCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

class AviPaletteChanges : public ::testing::TestWithParam<AviIndex> {};

// Runs once for each kind of index, because a palette change sits between the frames and has to be
// placed correctly however the frames are found.
TEST_P(AviPaletteChanges, ApplyFromTheFrameTheyPrecede) {
    Opened o;
    AviFileSpec spec = WithVideo(PaletteChanging(), GetParam());
    spec.openDmlSplit = 5;
    ASSERT_TRUE(Open(spec, o));
    BITMAPINFOHEADER request = Request(8);
    PGETFRAME frames = AVIStreamGetFrameOpen(o.video, &request);
    ASSERT_NE(frames, nullptr);
    // Reads one palette entry from behind the 40-byte header and returns it red first. The entry
    // written as RGBQUAD{4, 5, 6, 0} therefore comes back as 6, 5, 4.
    auto colour = [&](int frame, int index) {
        const auto* packed = static_cast<const uint8_t*>(AVIStreamGetFrame(frames, frame));
        RGBQUAD q;
        std::memcpy(&q, packed + 40 + 4 * index, 4);
        return std::vector<int>{q.rgbRed, q.rgbGreen, q.rgbBlue};
    };
    const std::vector<RGBQUAD> greys = Greys();
    const std::vector<int> grey11{greys[11].rgbRed, greys[11].rgbGreen, greys[11].rgbBlue};
    // The order of these reads matters. Frame 2 still has the old entry, frame 3 the new one,
    // frame 6 shows that the change lasts, and frame 8 follows the full replacement. Going back to
    // frame 1 must then bring the first palette back instead of keeping the latest.
    EXPECT_EQ(colour(2, 11), grey11);
    EXPECT_EQ(colour(3, 11), (std::vector<int>{6, 5, 4}));
    EXPECT_EQ(colour(6, 10), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(colour(8, 200), (std::vector<int>{9, 9, 9}));
    EXPECT_EQ(colour(1, 10), (std::vector<int>{greys[10].rgbRed, greys[10].rgbGreen, greys[10].rgbBlue}));
    AVIStreamGetFrameClose(frames);
}

INSTANTIATE_TEST_SUITE_P(Indexes, AviPaletteChanges, ::testing::Values(AviIndex::Idx1, AviIndex::OpenDml, AviIndex::None));

TEST(AviFile, SixteenBitFramesKeepTheirOwnFormatWhenAskedFor) {
    Opened o;
    const AviVideoTrack track = RawTrack(16);
    ASSERT_TRUE(Open(WithVideo(track), o));
    BITMAPINFOHEADER request = Request(16);
    PGETFRAME frames = AVIStreamGetFrameOpen(o.video, &request);
    ASSERT_NE(frames, nullptr);
    const auto* packed = static_cast<const uint8_t*>(AVIStreamGetFrame(frames, 6));
    ASSERT_NE(packed, nullptr);
    // At 16 bits with BI_RGB no palette or masks follow the header, so the rows at offset 40 must
    // equal the written frame byte for byte.
    EXPECT_EQ(std::memcmp(packed + 40, track.frames[6].data.data(), track.frames[6].data.size()), 0);
    AVIStreamGetFrameClose(frames);
}

TEST(AviFile, EveryNamedCompressionFindsItsDecoder) {
    const char* named[] = {"cvid", "CVID", "CRAM", "MSVC", "WHAM", "RT21", "IV31", "IV32",
                           "IV41", "IV50", "mrle", "RLE8", "RLE4"};
    for (const char* code : named) {
        EXPECT_NE(AviVideoDecoderName(Fourcc(code)), "") << code;
        // The decoder is there and opens for a stream of that compression (frames are not looked at).
        AviVideoTrack track = RawTrack(24);
        track.compression = Fourcc(code);
        track.bitCount = std::string(code).find("RLE") != std::string::npos ? 8 : 24;
        Opened o;
        ASSERT_TRUE(Open(WithVideo(track), o));
        // A null request names no output format and leaves the choice to the library.
        PGETFRAME frames = AVIStreamGetFrameOpen(o.video, nullptr);
        EXPECT_NE(frames, nullptr) << code;
        AVIStreamGetFrameClose(frames);
    }
    // BI_RLE8 and BI_RLE4 are the small numbers 1 and 2, not four letters, so they need a mapping
    // of their own beside the RLE8 and RLE4 codes.
    EXPECT_EQ(AviVideoDecoderName(BI_RLE8), "msrle");
    EXPECT_EQ(AviVideoDecoderName(BI_RLE4), "msrle");
    EXPECT_EQ(AviVideoDecoderName(Fourcc("H264")), "");
}

// Each track differs from a readable one in a single respect: compression, width, height or frame
// count. The file still opens and its stream is still found; the refusal comes only when frames
// are asked for. The wide track merely declares 40000, its frame data remaining that of a 32-pixel
// picture.
TEST(AviFile, AStreamWithoutADecoderOrBeyondTheCapsGivesNoFrames) {
    AviVideoTrack unknown = RawTrack(24);
    unknown.compression = Fourcc("XVID");
    AviVideoTrack huge = RawTrack(24);
    huge.width = 40000;
    AviVideoTrack flat = RawTrack(24);
    flat.height = 0;
    AviVideoTrack none = RawTrack(24);
    none.frames.clear();
    for (const AviVideoTrack* t : {&unknown, &huge, &flat, &none}) {
        Opened o;
        ASSERT_TRUE(Open(WithVideo(*t), o));
        ASSERT_NE(o.video, nullptr);
        EXPECT_EQ(AVIStreamGetFrameOpen(o.video, nullptr), nullptr);
    }
}

TEST(AviFile, SoundStreamsReadByTheirSamples) {
    AviFileSpec spec;
    spec.audio = PcmTrack(16, 2, 22050, 5000);
    Opened o;
    ASSERT_TRUE(Open(spec, o));
    EXPECT_EQ(o.video, nullptr);
    ASSERT_NE(o.audio, nullptr);
    EXPECT_EQ(AVIStreamLength(o.audio), 5000);

    LONG size = 0;
    // A null buffer asks only for the size, which the second call then passes in as the room
    // available.
    ASSERT_EQ(AVIStreamReadFormat(o.audio, 0, nullptr, &size), AVIERR_OK);
    EXPECT_EQ(size, 18); // a 16-byte PCM format gains its cbSize
    WAVEFORMATEX format{};
    ASSERT_EQ(AVIStreamReadFormat(o.audio, 0, &format, &size), AVIERR_OK);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.cbSize, 0);

    // Samples 1000-1999 cross chunk boundaries (1470 samples a chunk); byte k of the data is k mod 256.
    std::vector<uint8_t> buffer(4000);
    LONG bytes = 0, samples = 0;
    ASSERT_EQ(AVIStreamRead(o.audio, 1000, 1000, buffer.data(), LONG(buffer.size()), &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(bytes, 4000);
    EXPECT_EQ(samples, 1000);
    // The first byte is 4000 mod 256 = 160. The chunk border at sample 1470 falls at i = 1880,
    // where a skipped or repeated byte would break the count.
    for (size_t i = 0; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], uint8_t(4000 + i)) << i;
    }
    // Three bytes cannot hold even one 4-byte sample, so this is an error and not a short read.
    EXPECT_EQ(AVIStreamRead(o.audio, 0, 10, buffer.data(), 3, &bytes, &samples), AVIERR_BUFFERTOOSMALL);
    // Only samples 4990 to 4999 are left, so the request for 100 is cut to 10 and still succeeds.
    ASSERT_EQ(AVIStreamRead(o.audio, 4990, 100, buffer.data(), LONG(buffer.size()), &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 10);
    // Without a buffer the call reports the room needed: 100 samples * 4 bytes.
    ASSERT_EQ(AVIStreamRead(o.audio, 0, 100, nullptr, 0, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(bytes, 400);
}

TEST(AviFile, FilesThatAreNotAviAreRefused) {
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::vector<uint8_t> noStreams = WriteAvi(AviFileSpec{});
    // Starts as a non-null address, used only as a marker, so the check below proves that a failed
    // open clears the handle.
    PAVIFILE file = reinterpret_cast<PAVIFILE>(&wave);
    EXPECT_EQ(AviFileOpenMemory(&file, wave.data(), wave.size()), AVIERR_BADFORMAT);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(AviFileOpenMemory(&file, noStreams.data(), noStreams.size()), AVIERR_BADFORMAT);
    EXPECT_NE(AVIFileOpenA(&file, "/nonexistent/a.avi", OF_READ, nullptr), AVIERR_OK);
    // A released handle is dead: calls on it fail harmlessly.
    Opened o;
    ASSERT_TRUE(Open(WithVideo(RawTrack(24)), o));
    PAVISTREAM stream = nullptr;
    // Type 0 matches a stream of any type, so this is the video stream that o.video is already
    // open on. Its release still returns 0, which shows that each lookup gives a handle with a
    // count of its own.
    ASSERT_EQ(AVIFileGetStream(o.file, &stream, 0, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamRelease(stream), 0u);
    AVISTREAMINFOA info;
    EXPECT_EQ(AVIStreamInfoA(stream, &info, sizeof(info)), AVIERR_BADPARAM);
}

TEST(AviFile, OpensAFileByItsPath) {
    const std::string path = ::testing::TempDir() + "clip.avi";
    ASSERT_TRUE(WriteAviFile(path, WithVideo(RawTrack(24))));
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), AVIERR_OK);
    AVIFileRelease(file); // the stream keeps the file's data
    PGETFRAME frames = AVIStreamGetFrameOpen(stream, nullptr);
    ASSERT_NE(frames, nullptr);
    // Reading the last frame after the file handle is gone needs both the frame positions and the
    // data to live on with the stream.
    EXPECT_NE(AVIStreamGetFrame(frames, kFrames - 1), nullptr);
    AVIStreamGetFrameClose(frames);
    AVIStreamRelease(stream);
}

} // namespace
