/*
 * Feeds small hand-made blocks to KAudioDecoder and compares the PCM with values worked out
 * beforehand, or with counts and pitch where exact values are not fixed. Stored lays out a format
 * record as one run of bytes, and DecodeAll creates a decoder from it, passes the data in whole or
 * in pieces, flushes, and returns 16-bit samples. Decoded bytes collect in a vector that the
 * caller keeps across calls. For layer 3 the input is first made with libavcodec, and that test is
 * skipped if no encoder is found.
 */
#include "platform/mm/AudioDecoder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A format record followed by its extra bytes, as a file stores it.
struct KStoredFormat {
    std::vector<uint8_t> bytes;
    // The pointer leads into the vector, so it holds only while this object lives and its bytes
    // are not resized.
    const WAVEFORMATEX* get() const { return reinterpret_cast<const WAVEFORMATEX*>(bytes.data()); }
};

KStoredFormat Stored(WORD tag, WORD channels, DWORD rate, WORD blockAlign, WORD bits, DWORD byteRate,
                     std::vector<uint8_t> extra = {}) {
    // In the structure the byte rate comes before the block align, the reverse of the parameter
    // order. The size field is taken from the extra bytes, so the two cannot disagree.
    WAVEFORMATEX f{tag, channels, rate, byteRate, blockAlign, bits, static_cast<WORD>(extra.size())};
    KStoredFormat stored;
    stored.bytes.resize(sizeof(f) + extra.size());
    std::memcpy(stored.bytes.data(), &f, sizeof(f));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!extra.empty())
        std::memcpy(stored.bytes.data() + sizeof(f), extra.data(), extra.size());
    return stored;
}

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble. An
// odd last byte is dropped by the division.
std::vector<int16_t> Samples16(const std::vector<uint8_t>& pcm) {
    std::vector<int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}

// A chunk of 0 passes the data in one call. Otherwise it goes in pieces of that size, the last one
// shorter if need be.
std::vector<int16_t> DecodeAll(const KStoredFormat& format, const std::vector<uint8_t>& data, WORD channels,
                               size_t chunk = 0) {
    auto decoder =
        KAudioDecoder::Create(format.get(), MakePcmFormat(format.get()->nSamplesPerSec, 16, channels));
    // ASSERT_TRUE cannot be used in a function that returns a value, so the null case is reported
    // here and left by hand below.
    EXPECT_TRUE(decoder);
    if (!decoder)
        return {};
    std::vector<uint8_t> pcm;
    if (chunk == 0)
        chunk = data.size();
    for (size_t at = 0; at < data.size(); at += chunk)
        EXPECT_TRUE(decoder->Decode(data.data() + at, std::min(chunk, data.size() - at), pcm));
    // Collects whatever the decoder still holds after the last piece.
    EXPECT_TRUE(decoder->Flush(pcm));
    return Samples16(pcm);
}

// The extra bytes of an MS ADPCM format: samples per block and the seven standard coefficient pairs.
std::vector<uint8_t> MsAdpcmExtra(uint16_t samplesPerBlock) {
    const int16_t coefficients[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
    // Low byte first, then the number of pairs, also in two bytes. With 14 coefficients of two
    // bytes each the record is 32 bytes long.
    std::vector<uint8_t> extra = {static_cast<uint8_t>(samplesPerBlock),
                                  static_cast<uint8_t>(samplesPerBlock >> 8), 7, 0};
    for (int16_t c : coefficients) {
        // Splitting by mask keeps negative values right: -256 is 0xFF00 and is stored as 0x00,
        // 0xFF.
        extra.push_back(static_cast<uint8_t>(c & 0xFF));
        extra.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    return extra;
}

TEST(AudioDecoder, G711CodesGiveTheirTableValues) {
    // ITU-T G.711 decoding tables, scaled to 16 bits.
    const std::vector<uint8_t> codes = {0xD5, 0x55, 0xAA, 0x2A, 0xFF, 0x7F, 0x80, 0x00};
    // The codes come in pairs that differ only in the top bit, which is the sign. For 0xAA,
    // undoing the A-law bit flips (XOR 0x55) gives 0xFF, and (15 * 16 + 8 + 256) * 64 is 32256.
    EXPECT_EQ(DecodeAll(Stored(WAVE_FORMAT_ALAW, 1, 8000, 1, 8, 8000), codes, 1),
              (std::vector<int16_t>{8, -8, 32256, -32256, 848, -848, 5504, -5504}));
    // Mu-law inverts all bits: 0x80 becomes 0x7F, and (15 * 8 + 132) * 128 - 132 is 32124. 0xFF
    // and 0x7F are its two zeros.
    EXPECT_EQ(DecodeAll(Stored(WAVE_FORMAT_MULAW, 1, 8000, 1, 8, 8000), codes, 1),
              (std::vector<int16_t>{716, -716, 5372, -5372, 0, 0, 32124, -32124}));
}

// The reference decoding of the block in the test below, step by step. The codec adds the parts of a step
// before it shifts, so its samples may stand a few units above these; the steps and signs are the same.
void ExpectReferenceImaSamples(const std::vector<int16_t>& samples) {
    // The first code 7 at step 7 adds 0 + 7 + 3 + 1 = 11 and raises the index by 8, to step 16.
    // The next adds 2 + 16 + 8 + 4 = 30, giving 41. The fifth code, 0 at step 157, adds only 157 /
    // 8 = 19, from 240 to 259, and lowers the index by one.
    const int16_t reference[] = {0, 11, 41, 104, 240, 259, 276, 260, 274};
    // Checked before the loop, since the samples index the reference array.
    ASSERT_EQ(samples.size(), std::size(reference));
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(samples[i], reference[i], 3) << "sample " << i;
}

TEST(AudioDecoder, ImaAdpcmFollowsTheReferenceStepsAndKeepsChannelsApart) {
    // Header: first sample 0, step index 0; then the codes 7 7 7 7 0 0 8 0 (low nibble first).
    const std::vector<uint8_t> mono = {0, 0, 0, 0, 0x77, 0x77, 0x00, 0x08};
    // Eight bytes are a header of four and four bytes of two codes each. With the header's own
    // sample that makes 9, the number the extra bytes carry.
    const auto format = Stored(WAVE_FORMAT_IMA_ADPCM, 1, 44100, 8, 4, 44100 * 8 / 9, {9, 0});
    EXPECT_EQ(SamplesPerBlock(*format.get()), 9u);
    ExpectReferenceImaSamples(DecodeAll(format, mono, 1));
    // Split anywhere, the block decodes the same once it is whole.
    EXPECT_EQ(DecodeAll(format, mono, 1, 3), DecodeAll(format, mono, 1));

    // Stereo: a header per channel, then four bytes of each channel in turn.
    const std::vector<uint8_t> stereo = {0xE8, 0x03, 0, 0, 0x18, 0xFC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<int16_t> frames =
        DecodeAll(Stored(WAVE_FORMAT_IMA_ADPCM, 2, 22050, 16, 4, 22050 * 16 / 9, {9, 0}), stereo, 2);
    // Nine frames of two channels, so indexes 16 and 17 are the last frame.
    ASSERT_EQ(frames.size(), 18u);
    EXPECT_EQ(frames[0], 1000);
    EXPECT_EQ(frames[1], -1000);
    // Code 0 adds step / 8 (0 at step 7) and lowers the index: both channels hold.
    EXPECT_EQ(frames[16], 1000);
    EXPECT_EQ(frames[17], -1000);
}

TEST(AudioDecoder, MsAdpcmStartsWithTheHeaderSamplesThenAdapts) {
    // Predictor 0 (256, 0), delta 16, sample 1 = 100, sample 2 = 50; codes 1 2 -1 0 (high nibble first).
    const std::vector<uint8_t> block = {0, 16, 0, 100, 0, 50, 0, 0x12, 0xF0};
    // Nine bytes: seven of header (predictor, delta and two samples) and two of codes. Two header
    // samples and four codes make 6.
    const auto format = Stored(WAVE_FORMAT_ADPCM, 1, 8000, 9, 4, 8000 * 9 / 6, MsAdpcmExtra(6));
    EXPECT_EQ(SamplesPerBlock(*format.get()), 6u);
    // The older sample, 50, comes out first. The prediction is then just the previous sample: 100
    // + 16 = 116, 116 + 2 * 16 = 148, 148 - 16 = 132, and code 0 holds 132. The delta stays 16
    // because adapting gives 16 * 230 / 256 = 14, below the minimum of 16.
    EXPECT_EQ(DecodeAll(format, block, 1), (std::vector<int16_t>{50, 100, 116, 148, 132, 132}));
}

TEST(AudioDecoder, Gsm610GivesThreeHundredTwentySamplesPerBlock) {
    const auto format = Stored(WAVE_FORMAT_GSM610, 1, 8000, 65, 0, 1625, {0x40, 0x01});
    EXPECT_EQ(SamplesPerBlock(*format.get()), 320u);
    // Three blocks of 65 bytes. Only the number of samples is checked, 3 * 320 = 960, not their
    // values.
    std::vector<uint8_t> blocks(65 * 3, 0);
    EXPECT_EQ(DecodeAll(format, blocks, 1).size(), 960u);
}

TEST(AudioDecoder, OutputTakesTheAskedWidthRateAndChannels) {
    const auto alaw = Stored(WAVE_FORMAT_ALAW, 1, 8000, 1, 8, 8000);
    std::vector<uint8_t> pcm;
    // 8-bit output: 32256 becomes 126 above the midpoint.
    auto narrow = KAudioDecoder::Create(alaw.get(), MakePcmFormat(8000, 8, 1));
    ASSERT_TRUE(narrow);
    const uint8_t loud = 0xAA;
    // At an unchanged rate one code gives its one byte directly, with no flush.
    ASSERT_TRUE(narrow->Decode(&loud, 1, pcm));
    EXPECT_EQ(pcm, (std::vector<uint8_t>{254}));

    // Mono to stereo at twice the rate: a second of codes gives two seconds' worth of frames on both sides.
    auto wide = KAudioDecoder::Create(alaw.get(), MakePcmFormat(16000, 16, 2));
    ASSERT_TRUE(wide);
    // Decoding appends, so the byte left from the 8-bit part would otherwise shift every sample
    // read below.
    pcm.clear();
    const std::vector<uint8_t> second(8000, 0xAA);
    ASSERT_TRUE(wide->Decode(second.data(), second.size(), pcm));
    ASSERT_TRUE(wide->Flush(pcm));
    EXPECT_LE(pcm.size(), wide->MaxOutputBytes(second.size()));
    const std::vector<int16_t> samples = Samples16(pcm);
    // 8000 codes at twice the rate on two channels make 32000 samples. The margin of 64, or 32
    // frames, leaves room for the rate conversion at the ends.
    EXPECT_NEAR(static_cast<double>(samples.size()), 32000.0, 64.0);
    // An even index is the left sample of a frame and the next one its right. This pair is frame
    // 8000, in the middle of the sound and away from the edges of the rate conversion.
    EXPECT_EQ(samples[16000], samples[16001]);
    EXPECT_NEAR(samples[16000], 32256, 300);
}

TEST(AudioDecoder, FormatsItRefuses) {
    const WAVEFORMATEX pcm16 = MakePcmFormat(8000, 16, 1);
    struct Case {
        const char* what;
        KStoredFormat format;
        WAVEFORMATEX output;
    };
    // Each row spoils one thing in a pair of formats that is otherwise reasonable, so a refusal
    // points to that thing.
    const Case cases[] = {
        {"unknown tag", Stored(0x7777, 1, 8000, 1, 8, 8000), pcm16},
        {"PCM itself", Stored(WAVE_FORMAT_PCM, 1, 8000, 2, 16, 16000), pcm16},
        {"no channels", Stored(WAVE_FORMAT_ALAW, 0, 8000, 1, 8, 8000), pcm16},
        {"rate 0", Stored(WAVE_FORMAT_ALAW, 1, 0, 1, 8, 8000), pcm16},
        {"block align 0", Stored(WAVE_FORMAT_IMA_ADPCM, 1, 8000, 0, 4, 4055, {0xF9, 0x01}), pcm16},
        {"24-bit output", Stored(WAVE_FORMAT_ALAW, 1, 8000, 1, 8, 8000), MakePcmFormat(8000, 24, 1)},
        {"output rate 0", Stored(WAVE_FORMAT_ALAW, 1, 8000, 1, 8, 8000), MakePcmFormat(0, 16, 1)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(KAudioDecoder::Create(c.format.get(), c.output)) << c.what;
    EXPECT_FALSE(KAudioDecoder::Create(nullptr, pcm16));
}

TEST(AudioDecoder, SuggestedPcmKeepsRateAndChannels) {
    // 4-bit codes are widened to 16 bits. The derived fields follow: 2 channels * 2 bytes is a
    // block of 4, and 22050 * 4 is 88200 bytes a second.
    WAVEFORMATEX ima{WAVE_FORMAT_IMA_ADPCM, 2, 22050, 22311, 1024, 4, 2};
    const WAVEFORMATEX pcm = SuggestPcmFormat(ima);
    EXPECT_EQ(pcm.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(pcm.nChannels, 2);
    EXPECT_EQ(pcm.nSamplesPerSec, 22050u);
    EXPECT_EQ(pcm.wBitsPerSample, 16);
    EXPECT_EQ(pcm.nBlockAlign, 4);
    EXPECT_EQ(pcm.nAvgBytesPerSec, 88200u);
    WAVEFORMATEX mulaw{WAVE_FORMAT_MULAW, 1, 8000, 8000, 1, 8, 0};
    // An 8-bit source is offered 8-bit PCM, though the decoder can also give 16 bits for it, as
    // the G.711 test shows.
    EXPECT_EQ(SuggestPcmFormat(mulaw).wBitsPerSample, 8);
}

// One second of a 441 Hz tone, 44100 Hz mono, encoded as layer 3 by the system's encoder.
std::vector<uint8_t> EncodeLayer3Tone() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (!codec)
        return {};
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = 44100;
    av_channel_layout_default(&context->ch_layout, 1);
    context->bit_rate = 64000;
    // Takes the first sample format the encoder lists. The sound is mono, so planar and
    // interleaved layouts look alike and filling plane 0 is enough.
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16P;
    std::vector<uint8_t> out;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return {};
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // One frame sent may yield no packet or several, so this receives until the encoder has none
    // ready. Each packet is released before it is filled again.
    auto drain = [&] {
        while (avcodec_receive_packet(context, packet) == 0) {
            out.insert(out.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    int64_t sample = 0;
    // Runs in whole encoder frames. With 1152 samples a frame that is 39 frames or 44928 samples,
    // and those from 44100 on are silence.
    while (sample < 44100) {
        // Sample count, format and layout must be set before the buffer is allocated, which is
        // sized from them. They are set every round because av_frame_unref resets the frame.
        frame->nb_samples = context->frame_size;
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        av_frame_get_buffer(frame, 0);
        for (int i = 0; i < frame->nb_samples; ++i, ++sample) {
            const double v = sample < 44100 ? 0.5 * std::sin(2 * M_PI * 441 * sample / 44100.0) : 0.0;
            if (context->sample_fmt == AV_SAMPLE_FMT_FLTP || context->sample_fmt == AV_SAMPLE_FMT_FLT)
                reinterpret_cast<float*>(frame->data[0])[i] = static_cast<float>(v);
            else if (context->sample_fmt == AV_SAMPLE_FMT_S32P || context->sample_fmt == AV_SAMPLE_FMT_S32)
                reinterpret_cast<int32_t*>(frame->data[0])[i] = static_cast<int32_t>(v * 2147483647.0);
            else
                reinterpret_cast<int16_t*>(frame->data[0])[i] = static_cast<int16_t>(v * 32767);
        }
        avcodec_send_frame(context, frame);
        av_frame_unref(frame);
        drain();
    }
    // A null frame tells the encoder that the input has ended. The packets it held back come out
    // in the drain that follows.
    avcodec_send_frame(context, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return out;
}

TEST(AudioDecoder, Layer3InAnyRunsOfBytesGivesTheTone) {
    const std::vector<uint8_t> mp3 = EncodeLayer3Tone();
    if (mp3.empty())
        GTEST_SKIP() << "no layer 3 encoder on this system";
    const auto format = Stored(WAVE_FORMAT_MPEGLAYER3, 1, 44100, 1, 0, 8000,
                               {1, 0, 2, 0, 0, 0, 0xA1, 0x00, 1, 0, 0x71, 0x05});
    const std::vector<int16_t> whole = DecodeAll(format, mp3, 1);
    // Frames of 1152 samples, with the encoder's padding around the second.
    EXPECT_GE(whole.size(), 44100u);
    EXPECT_LE(whole.size(), 44100u + 3 * 1152u);
    EXPECT_EQ(whole.size() % 1152, 0u);
    // 441 Hz: 882 sign changes a second, counted over the middle half second.
    int crossings = 0;
    // The window is 22050 samples long. It is moved on by 2048 to make up for the delay that
    // encoder and decoder put before the tone.
    for (size_t i = 11025 + 2048; i < 33075 + 2048; ++i)
        crossings += (whole[i - 1] < 0) != (whole[i] < 0);
    EXPECT_NEAR(crossings, 441, 4);
    // Bytes handed over in odd runs decode to the same sound.
    EXPECT_EQ(DecodeAll(format, mp3, 1, 333), whole);
}

TEST(AudioDecoder, ResetDropsAPartBlock) {
    const auto format = Stored(WAVE_FORMAT_IMA_ADPCM, 1, 44100, 8, 4, 44100 * 8 / 9, {9, 0});
    auto decoder = KAudioDecoder::Create(format.get(), MakePcmFormat(44100, 16, 1));
    ASSERT_TRUE(decoder);
    std::vector<uint8_t> pcm;
    // Five of the eight bytes of a block, with a first sample of 0x2710 = 10000. If they outlived
    // the reset, the next output would start near 10000 and not at 0.
    const std::vector<uint8_t> part = {0x10, 0x27, 0, 0, 0x77};
    // A part block is no error: the call succeeds and gives no output yet.
    ASSERT_TRUE(decoder->Decode(part.data(), part.size(), pcm));
    EXPECT_TRUE(pcm.empty());
    decoder->Reset();
    const std::vector<uint8_t> block = {0, 0, 0, 0, 0x77, 0x77, 0x00, 0x08};
    ASSERT_TRUE(decoder->Decode(block.data(), block.size(), pcm));
    ExpectReferenceImaSamples(Samples16(pcm));
}

} // namespace
