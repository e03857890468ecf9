// Conversion streams of the compression manager: whole blocks, headers that must be prepared, dead handles.
#include "platform/WinACM.h"
#include "platform/mm/AudioDecoder.h"
#include "support/video/MediaEncoders.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qrvtest;

// Opens conversion streams through the acmStream calls and checks their return codes and the byte
// counts they report. One test takes a stream through its whole life: open, ask for the output
// size, prepare the header, convert, unprepare, close. The other only tries format pairs, partly
// with a query that creates no stream.
TEST(Acm, ConvertsWholeBlocksAndLeavesAPartBlockUnused) {
    AviAudioTrack track;
    ASSERT_TRUE(EncodeAudioTrack("adpcm_ms", TestTone(4000, 1, 22050), 1, 22050, track));
    const auto* source = reinterpret_cast<const WAVEFORMATEX*>(track.format.data());
    const WAVEFORMATEX pcm = SuggestPcmFormat(*source);
    HACMSTREAM stream = nullptr;
    ASSERT_EQ(acmStreamOpen(&stream, nullptr, source, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
              MMSYSERR_NOERROR);
    // The first chunk is one full block. The ten bytes added from the next chunk are too few for
    // another, so a block-aligned conversion has to leave them.
    std::vector<uint8_t> input = track.chunks[0];
    input.insert(input.end(), track.chunks[1].begin(), track.chunks[1].begin() + 10); // a block and a bit
    DWORD most = 0;
    // The answer sizes the output buffer, so the conversion cannot run out of room.
    ASSERT_EQ(acmStreamSize(stream, DWORD(input.size()), &most, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    std::vector<uint8_t> output(most);
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = input.data();
    header.cbSrcLength = DWORD(input.size());
    header.pbDst = output.data();
    header.cbDstLength = DWORD(output.size());
    // The same call succeeds two lines further on, and only the preparation in between makes the
    // difference.
    EXPECT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), ACMERR_UNPREPARED);
    ASSERT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(acmStreamConvert(stream, &header, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    // Exactly one block is reported as used. A caller has to hand in the remaining ten bytes
    // again.
    EXPECT_EQ(header.cbSrcLengthUsed, source->nBlockAlign);
    // The output is 16-bit mono, hence two bytes a sample.
    EXPECT_EQ(header.cbDstLengthUsed, SamplesPerBlock(*source) * 2);
    EXPECT_TRUE(header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamSize(stream, 100, &most, 0), MMSYSERR_INVALHANDLE);
}

TEST(Acm, OpensOnlyWhatTheDecoderTakes) {
    const WAVEFORMATEX pcm16 = MakePcmFormat(22050, 16, 2);
    const WAVEFORMATEX pcm24 = MakePcmFormat(22050, 24, 2);
    WAVEFORMATEX unknown = pcm16;
    unknown.wFormatTag = 0x1234;
    HACMSTREAM stream = nullptr;
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, &unknown, &pcm16, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    // 24-bit PCM is refused as output, not as input: the query below takes it as a source for 16
    // bits.
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, &pcm24, &pcm24, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &pcm24, &pcm16, nullptr, 0, 0, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
    // The refused opens have left the handle null. The query was given no place to put one.
    EXPECT_FALSE(stream);
    // GSM 6.10 has a decoder only: it is found, its output is not looked at.
    std::vector<uint8_t> gsm(sizeof(WAVEFORMATEX) + 2);
    // The byte rate follows from the block: 8000 / 320 is 25 blocks a second, and 25 * 65 is 1625.
    // The last field announces the two extra bytes behind the structure.
    const WAVEFORMATEX gsmFormat{WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2};
    std::memcpy(gsm.data(), &gsmFormat, sizeof(gsmFormat));
    gsm[sizeof(WAVEFORMATEX)] = 0x40; // 320 samples a block
    gsm[sizeof(WAVEFORMATEX) + 1] = 0x01;
    const WAVEFORMATEX mono = MakePcmFormat(8000, 16, 1);
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, reinterpret_cast<const WAVEFORMATEX*>(gsm.data()), &mono, nullptr, 0, 0,
                            ACM_STREAMOPENF_QUERY),
              MMSYSERR_NOERROR);
}
