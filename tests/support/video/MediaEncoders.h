// Frames and sound for test AVI files: libavcodec's encoders (cinepak, msvideo1, the ADPCM and MP3
// encoders), uncompressed DIB frames, and by-hand RLE8 and 8-bit MS Video 1 fill blocks.
#pragma once

#include "platform/WinMM.h"
#include "support/video/AviWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrvtest {

// A picture as top-down rows of blue, green, red bytes, no padding.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;
};

// Frame i of a moving test sequence: a gradient whose colours and a bright bar depend on i.
TestPicture MovingPicture(int width, int height, int index);

// The frames of a track encoded by libavcodec's encoder `name` ("cinepak", "msvideo1"); a key frame every
// `keyInterval` frames. Sets the track's compression, bit count and frames.
bool EncodeVideoTrack(const std::string& name, const std::vector<TestPicture>& pictures, int keyInterval,
                      AviVideoTrack& track);

// An uncompressed bottom-up DIB frame of 16 (5-5-5), 24 or 32 bits.
std::vector<uint8_t> RawDibFrame(const TestPicture& picture, int bitCount);
// 8-bit index rows (top-down, width bytes each) as an uncompressed bottom-up DIB frame or an RLE8 frame.
std::vector<uint8_t> RawDibFrame8(const std::vector<uint8_t>& indices, int width, int height);
std::vector<uint8_t> Rle8Frame(const std::vector<uint8_t>& indices, int width, int height);
// 8-bit MS Video 1: every 4x4 block filled with the index its top-left pixel has (sides multiples of 4).
std::vector<uint8_t> MsVideo1FillFrame8(const std::vector<uint8_t>& indices, int width, int height);

// Sound encoded by libavcodec's encoder `name` ("adpcm_ima_wav", "adpcm_ms", "libmp3lame") from 16-bit
// interleaved samples: the stored format (with its extra bytes) and one chunk per block or packet. Sets the
// track's format, scale, rate and sample size as a writer of such files does.
bool EncodeAudioTrack(const std::string& name, const std::vector<int16_t>& samples, int channels, int rate,
                      AviAudioTrack& track);
// The 16-bit samples libavcodec itself decodes from a stored format and its data (for expectations).
std::vector<int16_t> DecodeWithLibavcodec(const std::vector<uint8_t>& format, const std::vector<uint8_t>& data);
// A tone of `frames` sample frames (stereo channels differ).
std::vector<int16_t> TestTone(int frames, int channels, int rate);

} // namespace qrvtest
