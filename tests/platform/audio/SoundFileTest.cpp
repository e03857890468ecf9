// Sound files as the disc's tracks are read: each kind to 44100 Hz stereo frames of its length and the tone
// it holds. The files hold 254.6 Hz (0.2 radians a sample at 8000 Hz) made by the system's encoders.
#include "platform/mm/SoundFile.h"
#include "support/builder/FieldWriter.h"
#include "support/video/MediaEncoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string DataFile(const char* name) {
    return std::string(QRV_SOURCE_DIR) + "/tests/platform/audio/data/" + name;
}

std::vector<int16_t> ReadAll(KSoundFileReader& reader) {
    std::vector<int16_t> all;
    std::vector<int16_t> block(1000 * 2);
    for (size_t got; (got = reader.Read(block.data(), 1000)) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got * 2));
    return all;
}

TEST(SoundFileTest, EachKindGivesItsToneAtTheMixRate) {
    const struct { const char* name; } files[] = {{"tone.flac"}, {"tone.ogg"}, {"tone.mp3"}};
    for (const auto& file : files) {
        auto reader = KSoundFileReader::OpenFile(DataFile(file.name));
        ASSERT_TRUE(reader) << file.name;
        const std::vector<int16_t> all = ReadAll(*reader);
        const size_t frames = all.size() / 2;
        ASSERT_GT(frames, 2000u) << file.name;
        // The stated length and what decodes agree within an encoder's padding (a layer-3 file's length is
        // reckoned from its bit rate).
        EXPECT_NEAR(double(reader->LengthFrames()), double(frames), 0.35 * double(frames)) << file.name;
        // A mono file sounds alike on both sides; 254.6 Hz crosses zero 509 times a second. The middle half
        // of the sound is counted.
        int crossings = 0;
        const size_t first = frames / 4, count = frames / 2;
        for (size_t i = first; i < first + count; ++i) {
            EXPECT_EQ(all[i * 2], all[i * 2 + 1]) << file.name << " frame " << i;
            crossings += (all[(i - 1) * 2] < 0) != (all[i * 2] < 0);
        }
        EXPECT_NEAR(crossings, 509.3 * double(count) / 44100, 3) << file.name;
    }
}

// A WAV of IMA ADPCM in 1024-byte blocks at 8000 Hz, written from the encoder's blocks: every block is read,
// not only the first.
TEST(SoundFileTest, AdpcmWaveIsReadToItsEnd) {
    std::vector<int16_t> tone(8000 * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(0.2 * double(i)));
    qrvtest::AviAudioTrack track;
    ASSERT_TRUE(qrvtest::EncodeAudioTrack("adpcm_ima_wav", tone, 1, 8000, track));
    std::vector<uint8_t> data;
    for (const auto& chunk : track.chunks)
        data.insert(data.end(), chunk.begin(), chunk.end());
    qrvbuild::FieldWriter f;
    f.Bytes("RIFF").U32(uint32_t(4 + 8 + track.format.size() + 8 + data.size())).Bytes("WAVE");
    f.Bytes("fmt ").U32(uint32_t(track.format.size())).Bytes(track.format.data(), track.format.size());
    f.Bytes("data").U32(uint32_t(data.size())).Bytes(data.data(), data.size());
    auto reader = KSoundFileReader::OpenBytes(f.Data(), "wav");
    ASSERT_TRUE(reader);
    const std::vector<int16_t> all = ReadAll(*reader);
    const size_t frames = all.size() / 2;
    // Two seconds, and the silence that fills the last block out to its 2041 samples.
    EXPECT_NEAR(double(frames), 16328 * 44100 / 8000.0, 64);
    int crossings = 0;
    const size_t first = frames / 4, count = frames / 2;
    for (size_t i = first; i < first + count; ++i)
        crossings += (all[(i - 1) * 2] < 0) != (all[i * 2] < 0);
    EXPECT_NEAR(crossings, 509.3 * double(count) / 44100, 3);
}

TEST(SoundFileTest, FilesThatAreNotOfTheirKind) {
    EXPECT_FALSE(KSoundFileReader::OpenFile(DataFile("tone.flac.missing")));
    EXPECT_FALSE(KSoundFileReader::OpenFile(DataFile("../SoundFileTest.cpp")));
    std::ifstream in(DataFile("tone.flac"), std::ios::binary);
    std::vector<uint8_t> flac((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // FLAC bytes named as another kind are not probed as FLAC.
    EXPECT_FALSE(KSoundFileReader::OpenBytes(flac, "wav"));
    EXPECT_TRUE(KSoundFileReader::OpenBytes(flac, "flac"));
    EXPECT_FALSE(KSoundFileReader::OpenBytes(std::vector<uint8_t>(100, 0), "wav"));
    EXPECT_FALSE(KSoundFileReader::OpenBytes(flac, "aiff"));
}

} // namespace
