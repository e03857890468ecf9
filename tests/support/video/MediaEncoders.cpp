/*
 * Produces test media for AVI tracks and decodes sound back for comparison. Video and audio
 * encoding share one path: open a libavcodec encoder, fill a frame, pass it to Drain, then pass
 * null to Drain to flush what the encoder still holds. The track argument is written after the
 * last step that can fail, so a false result leaves it as it was. The uncompressed, RLE8 and
 * fill-block frames are built by hand from top-down pixels and stored from the bottom up.
 * DecodeWithLibavcodec takes the stored format bytes and data and returns interleaved 16-bit
 * samples.
 */
#include "support/video/MediaEncoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <memory>

namespace qrvtest {

namespace {

// These deleters let the early returns below release libav objects. The free functions take the
// pointer's address and null it, which here clears just the local parameter.
struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// The first character lands in the lowest byte, so the code reads in order in a little-endian
// file: "cvid" gives 0x64697663. The uint8_t casts keep a negative char from spreading its sign
// into the higher bytes.
uint32_t Fourcc(const char* code) {
    return uint32_t(uint8_t(code[0])) | (uint32_t(uint8_t(code[1])) << 8) | (uint32_t(uint8_t(code[2])) << 16) |
           (uint32_t(uint8_t(code[3])) << 24);
}

// Rows of a DIB are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and get a stride of 16.
uint32_t Stride(int width, int bits) { return uint32_t((width * bits + 31) / 32 * 4); }

// Sends one frame (or the end, null) and collects the packets that come out.
bool Drain(AVCodecContext* codec, AVFrame* frame, std::vector<std::vector<uint8_t>>& packets,
           std::vector<bool>* keys) {
    if (avcodec_send_frame(codec, frame) < 0) {
        return false;
    }
    PacketPtr packet(av_packet_alloc());
    int got;
    while ((got = avcodec_receive_packet(codec, packet.get())) == 0) {
        // The bytes are copied out because the packet's buffer is released before the next one is
        // received.
        packets.emplace_back(packet->data, packet->data + packet->size);
        if (keys) {
            keys->push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
        }
        av_packet_unref(packet.get());
    }
    // EAGAIN means the encoder wants another frame, and EOF that a flush is complete; both are
    // normal ends. Other codes are failures.
    return got == AVERROR(EAGAIN) || got == AVERROR_EOF;
}

} // namespace

TestPicture MovingPicture(int width, int height, int index) {
    TestPicture p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.bgr[(size_t(y) * size_t(width) + size_t(x)) * 3];
            // The bar is 8 pixels wide and moves one step per index: at width 40 it has 5 places,
            // so index 7 covers x from 16 to 23. The max keeps the modulo from dividing by zero
            // below 8 pixels.
            const bool bar = (x / 8) == (index % std::max(1, width / 8));
            px[0] = uint8_t(bar ? 255 : (x * 255) / std::max(1, width - 1));
            px[1] = uint8_t(bar ? 255 : (y * 255) / std::max(1, height - 1));
            // Red is the same across the picture and identifies the frame, inside the bar too. As
            // 37 is odd, the value repeats only after 256 indices; index 7 gives 259 & 0xFF = 3.
            px[2] = uint8_t((index * 37) & 0xFF);
        }
    }
    return p;
}

bool EncodeVideoTrack(const std::string& name, const std::vector<TestPicture>& pictures, int keyInterval,
                      AviVideoTrack& track) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder || pictures.empty()) {
        return false;
    }
    // The first picture sets the size for the track. The others must match it, since the
    // conversion below reads them with this width and height.
    const int width = pictures[0].width;
    const int height = pictures[0].height;
    const AVPixelFormat format = name == "msvideo1" ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB24;
    CodecPtr codec(avcodec_alloc_context3(encoder));
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = format;
    codec->time_base = AVRational{1, 15};
    codec->gop_size = keyInterval;
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), encoder, nullptr) < 0) {
        return false;
    }
    // Source and target have the same size, so this converts the pixel layout without scaling.
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, format, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (!sws || av_frame_get_buffer(frame.get(), 0) < 0) {
        // Freeing a null context does nothing, so this serves both failures.
        sws_freeContext(sws);
        return false;
    }
    std::vector<std::vector<uint8_t>> packets;
    std::vector<bool> keys;
    bool ok = true;
    for (size_t i = 0; i < pictures.size() && ok; ++i) {
        // The encoder may still hold a reference to the buffer of the previous picture; this gives
        // the frame a buffer of its own before new pixels are written into it.
        ok = av_frame_make_writable(frame.get()) >= 0;
        const uint8_t* src[1] = {pictures[i].bgr.data()};
        const int srcStride[1] = {width * 3};
        sws_scale(sws, src, srcStride, 0, height, frame->data, frame->linesize);
        frame->pts = int64_t(i);
        // Requests a key frame at indices 0, keyInterval, 2 * keyInterval and so on, and leaves
        // the type of the others to the encoder. keyInterval must not be 0. The flags stored in
        // the track come from the packets, not from this request.
        frame->pict_type = (i % size_t(keyInterval)) == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        ok = ok && Drain(codec.get(), frame.get(), packets, &keys);
    }
    ok = ok && Drain(codec.get(), nullptr, packets, &keys);
    sws_freeContext(sws);
    // Packet i becomes frame i of the track, so one packet per picture is required.
    if (!ok || packets.size() != pictures.size()) {
        return false;
    }
    track.compression = name == "msvideo1" ? Fourcc("MSVC") : Fourcc("cvid");
    track.width = width;
    track.height = height;
    // The depth matches the pixel format given to the encoder: 5-5-5 is stored as 16 bits.
    track.bitCount = name == "msvideo1" ? 16 : 24;
    track.frames.clear();
    for (size_t i = 0; i < packets.size(); ++i) {
        track.frames.push_back({packets[i], bool(keys[i]), {}});
    }
    return true;
}

std::vector<uint8_t> RawDibFrame(const TestPicture& p, int bitCount) {
    const uint32_t stride = Stride(p.width, bitCount);
    std::vector<uint8_t> out(size_t(stride) * size_t(p.height), 0);
    for (int y = 0; y < p.height; ++y) {
        // The top picture row goes to the last stored row, as the DIB is bottom-up.
        uint8_t* row = &out[size_t(p.height - 1 - y) * stride];
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = &p.bgr[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
            if (bitCount == 16) {
                // Keeps the top five bits of each colour, red highest. Blue 255, green 128, red 8
                // gives 0x1F + 0x200 + 0x400 = 0x061F, stored as 1F 06.
                const uint16_t v = uint16_t(((px[2] >> 3) << 10) | ((px[1] >> 3) << 5) | (px[0] >> 3));
                row[x * 2] = uint8_t(v);
                row[x * 2 + 1] = uint8_t(v >> 8);
            } else {
                const int bytes = bitCount / 8;
                // At 32 bits the fourth byte keeps the zero that the vector was filled with.
                std::memcpy(&row[x * bytes], px, 3);
            }
        }
    }
    return out;
}

std::vector<uint8_t> RawDibFrame8(const std::vector<uint8_t>& indices, int width, int height) {
    const uint32_t stride = Stride(width, 8);
    std::vector<uint8_t> out(size_t(stride) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        // Only the width bytes are copied; the padding stays zero. A width of 5 has a stride of 8
        // and 3 padding bytes.
        std::memcpy(&out[size_t(height - 1 - y) * stride], &indices[size_t(y) * size_t(width)], size_t(width));
    }
    return out;
}

std::vector<uint8_t> Rle8Frame(const std::vector<uint8_t>& indices, int width, int height) {
    // Encoded runs (count, index) per row from the bottom row up; 0,0 ends a row and 0,1 the picture.
    std::vector<uint8_t> out;
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = &indices[size_t(y) * size_t(width)];
        for (int x = 0; x < width;) {
            // A run starts at 1, so a count of 0 is never written for pixels and can mark the
            // escapes. The limit of 255 is what the count byte holds. The row 7 7 7 2 gives 3, 7,
            // 1, 2.
            int run = 1;
            while (x + run < width && run < 255 && row[x + run] == row[x]) {
                ++run;
            }
            out.push_back(uint8_t(run));
            out.push_back(row[x]);
            x += run;
        }
        out.push_back(0);
        // The last row written, y = 0, gets the end of the picture in place of its end of row.
        out.push_back(y == 0 ? 1 : 0);
    }
    return out;
}

std::vector<uint8_t> MsVideo1FillFrame8(const std::vector<uint8_t>& indices, int width, int height) {
    // Blocks of 4x4 from the bottom block row up, left to right; a fill block is (index, 0x80).
    std::vector<uint8_t> out;
    for (int by = height / 4 - 1; by >= 0; --by) {
        for (int bx = 0; bx < width / 4; ++bx) {
            // The index rows are top-down, so the sample is the block's top-left pixel. At 8 x 8
            // the first block written has by = 1 and reads index 4 * 8 + 0 = 32.
            out.push_back(indices[size_t(by * 4) * size_t(width) + size_t(bx * 4)]);
            out.push_back(0x80);
        }
    }
    return out;
}

bool EncodeAudioTrack(const std::string& name, const std::vector<int16_t>& samples, int channels, int rate,
                      AviAudioTrack& track) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name.c_str());
    if (!encoder) {
        return false;
    }
    const bool mp3 = name == "libmp3lame";
    CodecPtr codec(avcodec_alloc_context3(encoder));
    codec->sample_rate = rate;
    av_channel_layout_default(&codec->ch_layout, channels);
    codec->sample_fmt = AV_SAMPLE_FMT_S16;
    // Takes the first 16-bit layout the encoder lists, interleaved or planar, so that samples can
    // be copied without conversion.
    for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) {
            codec->sample_fmt = *f;
            break;
        }
    }
    const bool planar = av_sample_fmt_is_planar(codec->sample_fmt);
    codec->bit_rate = mp3 ? 64000 : 0;
    if (avcodec_open2(codec.get(), encoder, nullptr) < 0) {
        return false;
    }
    // Samples per channel in one frame, known only once the encoder is open.
    const int frameSize = codec->frame_size;
    std::vector<std::vector<uint8_t>> packets;
    FramePtr frame(av_frame_alloc());
    const size_t total = samples.size() / size_t(channels);
    for (size_t at = 0; at < total; at += size_t(frameSize)) {
        const int n = int(std::min<size_t>(size_t(frameSize), total - at));
        // The MP3 encoder accepts a short last frame, while an ADPCM block must be full and is
        // topped up with silence. With 2500 samples and a frame size of 1000, the third frame
        // holds 500 samples and, for ADPCM, 500 zeros.
        frame->nb_samples = mp3 ? n : frameSize;
        frame->format = codec->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            return false;
        }
        for (int i = 0; i < frame->nb_samples; ++i) {
            for (int c = 0; c < channels; ++c) {
                const int16_t v = i < n ? samples[(at + size_t(i)) * size_t(channels) + size_t(c)] : 0;
                if (planar) {
                    reinterpret_cast<int16_t*>(frame->data[c])[i] = v;
                } else {
                    reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = v;
                }
            }
        }
        const bool ok = Drain(codec.get(), frame.get(), packets, nullptr);
        // Unref also resets the frame's fields, which is why format, layout and buffer are set
        // again on each pass.
        av_frame_unref(frame.get());
        if (!ok) {
            return false;
        }
    }
    if (!Drain(codec.get(), nullptr, packets, nullptr)) {
        return false;
    }
    WAVEFORMATEX format{};
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(rate);
    // Read after the encoder was opened, since opening is what fills the extra bytes. For MP3 they
    // are replaced below.
    std::vector<uint8_t> extra(codec->extradata, codec->extradata + codec->extradata_size);
    if (mp3) {
        format.wFormatTag = 0x0055;
        format.nAvgBytesPerSec = 64000 / 8;
        format.nBlockAlign = 1;
        format.wBitsPerSample = 0;
        // The layer-3 extra record: id 1, padding flags 2, block size, frames per block 1, codec delay.
        const uint16_t blockSize = uint16_t(144 * 64000 / rate);
        // Fields are little-endian, of 2, 4, 2, 2 and 2 bytes. At 44100 Hz blockSize is 9216000 /
        // 44100 = 208, stored as D0 00; the delay is 0x0571 = 1393.
        extra = {1, 0, 2, 0, 0, 0, uint8_t(blockSize), uint8_t(blockSize >> 8), 1, 0, 0x71, 0x05};
        // The stream is timed by bytes: rate / scale is 8000 units a second, so 16000 bytes last 2
        // seconds.
        track.scale = 1;
        track.rate = format.nAvgBytesPerSec;
        track.sampleSize = 1;
    } else {
        format.wFormatTag = name == "adpcm_ms" ? 0x0002 : 0x0011;
        format.nBlockAlign = WORD(codec->block_align);
        format.wBitsPerSample = 4;
        // Bytes in a block divided by its duration, rounded down: 1024 bytes holding 2041 samples
        // per channel at 22050 Hz give 11062.
        format.nAvgBytesPerSec = DWORD(int64_t(codec->block_align) * rate / frameSize);
        // One unit is a whole block, so rate / scale is blocks a second.
        track.scale = format.nBlockAlign;
        track.rate = format.nAvgBytesPerSec;
        track.sampleSize = format.nBlockAlign;
    }
    track.format = WaveFormatBytes(format, extra);
    track.chunks = std::move(packets);
    return true;
}

std::vector<int16_t> DecodeWithLibavcodec(const std::vector<uint8_t>& formatBytes, const std::vector<uint8_t>& data) {
    WAVEFORMATEX format;
    // The input must hold at least a whole WAVEFORMATEX, with cbSize extra bytes directly after
    // it. Copying avoids reading the struct through an unaligned pointer.
    std::memcpy(&format, formatBytes.data(), sizeof(format));
    const AVCodecID id = format.wFormatTag == 0x0002   ? AV_CODEC_ID_ADPCM_MS
                         : format.wFormatTag == 0x0011 ? AV_CODEC_ID_ADPCM_IMA_WAV
                                                       : AV_CODEC_ID_MP3;
    const AVCodec* decoder = avcodec_find_decoder(id);
    CodecPtr codec(avcodec_alloc_context3(decoder));
    codec->sample_rate = int(format.nSamplesPerSec);
    av_channel_layout_default(&codec->ch_layout, format.nChannels);
    codec->block_align = format.nBlockAlign;
    codec->bits_per_coded_sample = format.wBitsPerSample;
    if (format.cbSize > 0) {
        // The codec context frees this memory, so it must come from libav's allocator. The zeroed
        // padding is there because decoders may read past the end of the data.
        codec->extradata = static_cast<uint8_t*>(av_mallocz(format.cbSize + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(codec->extradata, formatBytes.data() + sizeof(format), format.cbSize);
        codec->extradata_size = format.cbSize;
    }
    std::vector<int16_t> out;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        return out;
    }
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    const size_t step = format.nBlockAlign > 1 ? format.nBlockAlign : data.size();
    std::vector<uint8_t> padded;
    // Takes the frames that are ready and appends them interleaved, whichever sample layout the
    // decoder uses.
    auto receive = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            const int channels = frame->ch_layout.nb_channels;
            for (int i = 0; i < frame->nb_samples; ++i) {
                for (int c = 0; c < channels; ++c) {
                    float v;
                    if (frame->format == AV_SAMPLE_FMT_S16) {
                        out.push_back(reinterpret_cast<const int16_t*>(frame->data[0])[i * channels + c]);
                        continue;
                    }
                    if (frame->format == AV_SAMPLE_FMT_S16P) {
                        out.push_back(reinterpret_cast<const int16_t*>(frame->data[c])[i]);
                        continue;
                    }
                    v = reinterpret_cast<const float*>(frame->data[c])[i];
                    // Full scale is 1.0, so 1.0 becomes 32768 and is clamped to 32767, while -1.0
                    // gives -32768 exactly.
                    out.push_back(int16_t(std::lrint(std::fmax(-32768.0f, std::fmin(32767.0f, v * 32768.0f)))));
                }
            }
        }
    };
    if (id == AV_CODEC_ID_MP3) {
        // Layer 3 frames are found by a parser, as a file reader would.
        AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MP3);
        const uint8_t* at = data.data();
        size_t left = data.size();
        // The loop goes on after the input has run out: calls with size 0 make the parser hand
        // over the frame it still holds. It ends when such a call returns nothing.
        while (left > 0 || parser) {
            uint8_t* out8 = nullptr;
            int outSize = 0;
            const int used = av_parser_parse2(parser, codec.get(), &out8, &outSize, at, int(left), AV_NOPTS_VALUE,
                                              AV_NOPTS_VALUE, 0);
            at += used;
            left -= size_t(used);
            if (outSize > 0) {
                packet->data = out8;
                packet->size = outSize;
                avcodec_send_packet(codec.get(), packet.get());
                receive();
            }
            if (left == 0 && outSize == 0) {
                break;
            }
        }
        av_parser_close(parser);
    } else {
        // One block per packet; a tail shorter than a block is not decoded.
        for (size_t at = 0; at + step <= data.size(); at += step) {
            padded.assign(data.begin() + long(at), data.begin() + long(at + step));
            // The copy gives the decoder the zeroed padding it may read beyond the block; the
            // packet size leaves the padding out.
            padded.resize(step + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            packet->data = padded.data();
            packet->size = int(step);
            avcodec_send_packet(codec.get(), packet.get());
            receive();
        }
    }
    // A null packet starts the flush, so that frames the decoder has delayed also reach the
    // result.
    avcodec_send_packet(codec.get(), nullptr);
    receive();
    return out;
}

std::vector<int16_t> TestTone(int frames, int channels, int rate) {
    std::vector<int16_t> out;
    out.reserve(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Channel 0 sounds at 440 Hz and channel 1 at 880 Hz, so swapped or merged channels
            // show up. At a rate of 1760, sample 1 is 12000 in the first channel and 0 in the
            // second.
            const double f = 440.0 * (c + 1);
            out.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * f * i / rate)));
        }
    }
    return out;
}

} // namespace qrvtest
