// AVI files as video streams: opening, timing, frames, and the sound track as PCM.
#include "media/KXAVI.h"
#include "render/QRVDIB.h"
#include "support/video/AviWriter.h"
#include "support/video/MediaEncoders.h"

#include "platform/winsys/EventLog.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qrvtest;

namespace {

// Writes AVI files from specs, opens them with KXAVI and compares what comes out with what went
// in. RawVideo and CountingPcm make tracks whose content can be worked out from a frame or byte
// number, so a test needs no stored reference; compressed sound is compared with what
// DecodeWithLibavcodec makes of the same data. ReadWholeTrack pulls the sound through ReadAudio
// piece by piece. Each file is written in full before Open, and a name used again replaces the
// earlier file.
std::string WriteTemp(const std::string& name, const AviFileSpec& spec) {
    const std::string path = ::testing::TempDir() + name;
    EXPECT_TRUE(WriteAviFile(path, spec));
    return path;
}

// Frame i is MovingPicture number i as a 24-bit DIB, so a test can make the same picture again to
// compare. With frames at 0 the track exists but is empty.
AviVideoTrack RawVideo(int frames, int width = 16, int height = 8) {
    AviVideoTrack t;
    t.width = width;
    t.height = height;
    for (int i = 0; i < frames; ++i) {
        t.frames.push_back({RawDibFrame(MovingPicture(width, height, i), 24), true, {}});
    }
    return t;
}

// PCM whose byte k is k mod 256, in chunks of a fifteenth of a second.
AviAudioTrack CountingPcm(int bits, int channels, int rate, int frames) {
    // Here frames are sample frames, one sample for each channel. The rate must be at least 15, or
    // the chunks would be empty and the loop would not end.
    AviAudioTrack a;
    const WORD align = WORD(channels * bits / 8);
    a.format = WaveFormatBytes(
        WAVEFORMATEX{1, WORD(channels), DWORD(rate), DWORD(rate) * align, align, WORD(bits), 0});
    // Rate over scale gives sample frames a second: for 16-bit stereo at 22050 Hz, 88200 / 4 =
    // 22050.
    a.scale = align;
    a.rate = DWORD(rate) * align;
    a.sampleSize = align;
    size_t left = size_t(frames) * align;
    // For the same format 22050 / 15 = 1470 sample frames, 5880 bytes. The last chunk takes what
    // is left.
    const size_t perChunk = size_t(rate / 15) * align;
    size_t k = 0;
    while (left > 0) {
        std::vector<uint8_t> chunk(std::min(perChunk, left));
        for (uint8_t& b : chunk) {
            // k runs on across the chunks, so a byte's value tells its place in the whole track.
            b = uint8_t(k++);
        }
        left -= chunk.size();
        a.chunks.push_back(std::move(chunk));
    }
    return a;
}

// Reads the whole PCM track as a wave source does: a fifteenth of a second at a time.
std::vector<uint8_t> ReadWholeTrack(KXAVI& avi) {
    // Needs an open file with a PCM format, which is used without a check.
    std::vector<uint8_t> out;
    const WAVEFORMATEX* pcm = avi.GetPcmFormat();
    // One block more than a fifteenth of a second, so the buffer holds at least one whole block.
    std::vector<uint8_t> buffer(pcm->nAvgBytesPerSec / 15 + pcm->nBlockAlign);
    for (uint32_t position = 0;;) {
        // Goes in as the room in the buffer and comes back as the bytes read, so it is set again
        // for each call.
        uint32_t bytes = uint32_t(buffer.size());
        // Either a refusal or a read of nothing marks the end of the track.
        if (!avi.ReadAudio(position, buffer.data(), bytes) || bytes == 0) {
            break;
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
        position += bytes;
    }
    return out;
}

// Copies the bytes instead of casting the pointer, which avoids alignment trouble. An odd last
// byte is dropped.
std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

TEST(KXAVI, ReadAudioCountsBytesOfTheTracksPcm) {
    AviFileSpec spec;
    spec.video = RawVideo(3);
    spec.audio = CountingPcm(16, 2, 22050, 22050);
    KXAVI avi;
    ASSERT_TRUE(avi.Open(WriteTemp("pcm.avi", spec).c_str(), 24));
    ASSERT_TRUE(avi.HasAudio());
    EXPECT_EQ(avi.GetPcmFormat()->nBlockAlign, 4);
    EXPECT_EQ(avi.GetPcmLength(), 22050u * 4);
    // Byte 4000 is sample 1000: the 4000th byte of the data.
    std::vector<uint8_t> buffer(400);
    uint32_t bytes = 400;
    ASSERT_TRUE(avi.ReadAudio(4000, buffer.data(), bytes));
    EXPECT_EQ(bytes, 400u);
    for (size_t i = 0; i < 400; ++i) {
        // The value wraps at 256: byte 4000 holds 4000 - 15 * 256 = 160.
        ASSERT_EQ(buffer[i], uint8_t(4000 + i)) << i;
    }
    // The end of the track gives what is left, then nothing.
    bytes = 400;
    // Starts 40 bytes before the end: 400 are asked for and 40 come back.
    ASSERT_TRUE(avi.ReadAudio(22050 * 4 - 40, buffer.data(), bytes));
    EXPECT_EQ(bytes, 40u);
    // The call before left 40 here, so the room has to be given again.
    bytes = 400;
    EXPECT_FALSE(avi.ReadAudio(22050 * 4, buffer.data(), bytes));
}

TEST(KXAVI, PcmOfEightAndSixteenBitsIsGivenAsStoredAndWiderPcmAsSixteenBits) {
    for (int bits : {8, 16, 24}) {
        SCOPED_TRACE(bits);
        AviFileSpec spec;
        spec.audio = CountingPcm(bits, 1, 11025, 3000);
        KXAVI avi;
        ASSERT_TRUE(avi.Open(WriteTemp("width.avi", spec).c_str(), 24));
        const WAVEFORMATEX* pcm = avi.GetPcmFormat();
        ASSERT_NE(pcm, nullptr);
        EXPECT_EQ(pcm->wBitsPerSample, bits == 8 ? 8 : 16);
        const std::vector<uint8_t> got = ReadWholeTrack(avi);
        // The sample count is kept while the width may change: 24-bit sound comes out as 6000
        // bytes, not the 9000 stored.
        ASSERT_EQ(got.size(), size_t(3000) * pcm->nBlockAlign);
        for (size_t i = 0; i < 3000; ++i) {
            if (bits == 24) {
                // Sample i is the bytes 3i, 3i+1, 3i+2 (mod 256): its top 16 bits.
                const int16_t expected = int16_t(uint8_t(3 * i + 1) | (uint8_t(3 * i + 2) << 8));
                const int16_t value = int16_t(got[2 * i] | (got[2 * i + 1] << 8));
                // For sample 1 the stored bytes are 3, 4, 5, which gives 4 | 5 << 8 = 1284. A
                // difference of 1 leaves room for rounding when the low byte is dropped.
                ASSERT_LE(std::abs(value - expected), 1) << i;
            } else {
                // Looks at the first byte of each sample: sample 200 of 16 bits begins at byte
                // 400, which holds 144.
                ASSERT_EQ(got[i * (bits / 8)], uint8_t(i * (bits / 8))) << i;
            }
        }
    }
}

struct CompressedCase {
    const char* encoder;
    int channels;
    // The largest difference allowed between a sample and the reference decoder's.
    int tolerance;
};

void PrintTo(const CompressedCase& c, std::ostream* out) { *out << c.encoder; }

class KXAVICompressedSound : public ::testing::TestWithParam<CompressedCase> {};

TEST_P(KXAVICompressedSound, DecodesAsLibavcodecDoesInSequenceAndAtAnyPosition) {
    const CompressedCase& c = GetParam();
    const int rate = 22050;
    AviFileSpec spec;
    spec.video = RawVideo(15);
    AviAudioTrack track;
    ASSERT_TRUE(EncodeAudioTrack(c.encoder, TestTone(rate, c.channels, rate), c.channels, rate, track));
    spec.audio = track;
    std::vector<uint8_t> data;
    // The reference decoder takes the track as one run of bytes, without the chunk borders.
    for (const auto& chunk : track.chunks) {
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
    const std::vector<int16_t> expected = DecodeWithLibavcodec(track.format, data);
    ASSERT_FALSE(expected.empty());

    KXAVI avi;
    ASSERT_TRUE(avi.Open(WriteTemp("sound.avi", spec).c_str(), 24));
    ASSERT_TRUE(avi.HasAudio());
    const WAVEFORMATEX* pcm = avi.GetPcmFormat();
    EXPECT_EQ(pcm->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(pcm->wBitsPerSample, 16);
    EXPECT_EQ(pcm->nChannels, c.channels);
    const std::vector<int16_t> got = AsSamples(ReadWholeTrack(avi));
    // Up to 1152 samples a channel may be missing at the end of what KXAVI gives.
    ASSERT_GE(got.size() + size_t(1152 * c.channels), expected.size());
    const size_t common = std::min(got.size(), expected.size());
    // Without this a very short result would pass, since the loop below compares just the common
    // part.
    ASSERT_GT(common, expected.size() * 9 / 10);
    for (size_t i = 0; i < common; ++i) {
        ASSERT_LE(std::abs(got[i] - expected[i]), c.tolerance) << "sample " << i;
    }
    // A position in the middle, after the end was read, gives the same samples.
    const uint32_t position = uint32_t(common / 2 / size_t(c.channels) * pcm->nBlockAlign);
    std::vector<int16_t> middle(200);
    uint32_t bytes = 400;
    ASSERT_TRUE(avi.ReadAudio(position, middle.data(), bytes));
    for (size_t i = 0; i < bytes / 2; ++i) {
        ASSERT_LE(std::abs(middle[i] - expected[position / 2 + i]), c.tolerance) << i;
    }
}

// The two ADPCM formats must match the reference exactly; MP3 may differ by 1.
INSTANTIATE_TEST_SUITE_P(Encoders, KXAVICompressedSound,
                         ::testing::Values(CompressedCase{"adpcm_ima_wav", 2, 0},
                                           CompressedCase{"adpcm_ms", 1, 0},
                                           CompressedCase{"libmp3lame", 2, 1}),
                         [](const ::testing::TestParamInfo<CompressedCase>& info) {
                             // The encoder's name becomes part of the test name, where GoogleTest
                             // takes only letters, digits and underscores.
                             return std::string(info.param.encoder);
                         });

TEST(KXAVI, ASoundTrackWhoseFirstBlockFailsIsSilent) {
    AviFileSpec spec;
    spec.video = RawVideo(3);
    AviAudioTrack track;
    ASSERT_TRUE(EncodeAudioTrack("adpcm_ima_wav", TestTone(4000, 1, 22050), 1, 22050, track));
    // Byte 2 of an IMA ADPCM block is the step index, and the step table ends at 88.
    track.chunks[0][2] = 200; // a step index no block may have
    spec.audio = track;
    KXAVI avi;
    ASSERT_TRUE(avi.Open(WriteTemp("bad-sound.avi", spec).c_str(), 24));
    // The track is still reported as present; the failure shows in ReadAudio.
    EXPECT_TRUE(avi.HasAudio());
    std::vector<uint8_t> buffer(1000);
    uint32_t bytes = 1000;
    EXPECT_FALSE(avi.ReadAudio(0, buffer.data(), bytes));
}

TEST(KXAVI, OpensVideoWithItsTimingAndFrames) {
    AviFileSpec spec;
    spec.video = RawVideo(10, 20, 6);
    spec.microSecPerFrame = 100000;
    KXAVI avi;
    ASSERT_TRUE(avi.Open(WriteTemp("frames.avi", spec).c_str(), 24));
    EXPECT_TRUE(avi.HasVideo());
    EXPECT_FALSE(avi.HasAudio());
    uint32_t count = 0, time = 0;
    avi.GetTiming(count, time);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(time, 100000u);
    const BITMAPINFOHEADER* format = avi.GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->biWidth, 20);
    int32_t frameTime = -1;
    ASSERT_TRUE(avi.DecodeFrame(9, frameTime));
    // -1 means that the frame has no time of its own and the file's frame time holds.
    EXPECT_EQ(frameTime, -1);
    QRVDIB* image = avi.GetFrameImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 20);
    EXPECT_EQ(image->GetHeight(), 6);
    EXPECT_EQ(image->GetBitCount(), 24);
    // The top-left pixel of frame 9 (a bottom-up DIB keeps the top row last).
    const TestPicture picture = MovingPicture(20, 6, 9);
    // Row 0 is the top row for GetPixelAddress whatever the order in memory; three bytes are one
    // pixel.
    EXPECT_EQ(std::memcmp(image->GetPixelAddress(0, 0), picture.bgr.data(), 3), 0);
    // Ten frames end at index 9.
    EXPECT_FALSE(avi.DecodeFrame(10, frameTime));
}

TEST(KXAVI, TopDownFramesAreGivenBottomUpWithARowCountForHeight) {
    AviFileSpec spec;
    spec.video = RawVideo(2, 4, 3);
    // A negative height marks a DIB whose rows are stored from the top down.
    spec.video->height = -3;
    // Four pixels of three bytes make 12, already a multiple of four, so the rows have no padding.
    const uint32_t stride = 12;
    for (AviVideoFrame& frame : spec.video->frames) {
        std::vector<uint8_t> flipped(frame.data.size());
        for (uint32_t r = 0; r < 3; ++r) {
            // Row r takes row 2 - r, which turns the bottom-up frame into the top-down order that
            // the height now announces.
            std::memcpy(&flipped[r * stride], &frame.data[(2 - r) * stride], stride);
        }
        frame.data = flipped;
    }
    KXAVI avi;
    ASSERT_TRUE(avi.Open(WriteTemp("top-down.avi", spec).c_str(), 24));
    EXPECT_EQ(avi.GetFormat()->biHeight, 3);
    int32_t own = -1;
    ASSERT_TRUE(avi.DecodeFrame(1, own));
    const TestPicture picture = MovingPicture(4, 3, 1);
    EXPECT_GT(avi.GetFrameImage()->GetHeader()->biHeight, 0);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(std::memcmp(avi.GetFrameImage()->GetPixelAddress(0, y), &picture.bgr[size_t(y) * 12], 3), 0) << y;
    }
}

TEST(KXAVI, AFrameTimeOfZeroIsAFifteenthOfASecond) {
    AviFileSpec spec;
    spec.video = RawVideo(2);
    spec.microSecPerFrame = 0;
    spec.audio = CountingPcm(16, 1, 22050, 2000);
    KXAVI avi;
    ASSERT_TRUE(avi.Open(WriteTemp("zero.avi", spec).c_str(), 24));
    uint32_t count = 0, time = 0;
    avi.GetTiming(count, time);
    // 1000000 / 15 microseconds, rounded down, and not a value taken from the sound track.
    EXPECT_EQ(time, 66666u);
}

TEST(KXAVI, RefusesFilesWithoutUsableStreams) {
    AviVideoTrack unknown = RawVideo(2);
    // Changes just the code in the header; the frames stay raw, so the refusal comes from the
    // unknown codec.
    unknown.compression = mmioFOURCC('X', 'V', 'I', 'D');
    AviFileSpec neither;
    AviFileSpec noFrames;
    noFrames.video = RawVideo(0);
    AviFileSpec noDecoder;
    noDecoder.video = unknown;
    AviFileSpec tooWide;
    tooWide.video = RawVideo(1, 40000, 1);
    // In turn: no track at all, a video track without frames, a codec without a decoder, and a
    // picture 40000 pixels wide.
    for (const AviFileSpec* spec : {&neither, &noFrames, &noDecoder, &tooWide}) {
        KXAVI avi;
        EXPECT_FALSE(avi.Open(WriteTemp("refused.avi", *spec).c_str(), 24));
        EXPECT_FALSE(avi.HasVideo());
        EXPECT_EQ(avi.GetFrameImage(), nullptr);
    }
    KXAVI missing;
    EXPECT_FALSE(missing.Open((::testing::TempDir() + "missing.avi").c_str(), 24));
}

TEST(KXAVI, ACodecWeLackIsNamedInOneErrorLine) {
    std::vector<std::string> lines;
    // The capture writes into the local list by reference, so it is taken off again below while
    // the list still exists.
    SetEventLogCapture([&](const std::string& line) { lines.push_back(line); });
    AviFileSpec video;
    video.video = RawVideo(2);
    video.video->compression = mmioFOURCC('X', 'V', 'I', 'D');
    KXAVI avi;
    EXPECT_FALSE(avi.Open(WriteTemp("xvid.avi", video).c_str(), 24));
    AviFileSpec sound;
    sound.video = RawVideo(2);
    sound.audio = CountingPcm(16, 1, 11025, 1000);
    // A wave format begins with its tag, low byte first: 0x34 0x12 is 0x1234, which the log line
    // shows in decimal as 4660.
    sound.audio->format[0] = 0x34; // format tag 0x1234
    sound.audio->format[1] = 0x12;
    // The same object opens a second file after the refusal. Its video is usable, so the unknown
    // sound format does not make Open fail.
    ASSERT_TRUE(avi.Open(WriteTemp("odd-sound.avi", sound).c_str(), 24));
    std::vector<uint8_t> buffer(100);
    uint32_t bytes = 100;
    EXPECT_FALSE(avi.ReadAudio(0, buffer.data(), bytes));
    SetEventLogCapture(nullptr);
    // One line for the refused video and one for the sound, over both Open calls and the read.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"error\""), std::string::npos);
    EXPECT_NE(lines[0].find("XVID"), std::string::npos);
    EXPECT_NE(lines[1].find("\"format_tag\":4660"), std::string::npos) << lines[1];
}

TEST(KXAVI, SoundOnlyOpensWithoutAFrameImageOrFormat) {
    AviFileSpec spec;
    spec.audio = CountingPcm(8, 1, 11025, 1000);
    KXAVI avi;
    ASSERT_TRUE(avi.Open(WriteTemp("sound-only.avi", spec).c_str(), 24));
    // Open succeeds on sound alone; the calls for pictures then give null or false.
    EXPECT_FALSE(avi.HasVideo());
    EXPECT_TRUE(avi.HasAudio());
    EXPECT_EQ(avi.GetFrameImage(), nullptr);
    EXPECT_EQ(avi.GetFormat(), nullptr);
    int32_t time = -1;
    EXPECT_FALSE(avi.DecodeFrame(0, time));
}

} // namespace
