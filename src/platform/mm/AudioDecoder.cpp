/*
 * Turns compressed or wide wave data into 8- or 16-bit integer PCM. Create checks both formats,
 * picks a libavcodec codec and opens it. Decode then cuts the input into packets, with a parser
 * for layer 3 and by block size for the rest, and the frames of each packet go through one
 * converter onto the end of the caller's vector. Flush empties the stages in the order the data
 * passes them (parser or held bytes, codec, converter) and then resets, so the same decoder can
 * take another stream.
 */
#include "platform/mm/AudioDecoder.h"

#include "platform/mm/FrameConverter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace {

// A-law and mu-law blocks are one frame each; they are handed to the codec this many frames at a time.
constexpr size_t kSampleFramesPerPacket = 4096;
// Samples per channel in the longest layer-3 frame; MaxOutputBytes allows for two such frames on
// top of the new input.
constexpr uint32_t kMaxLayer3FrameSamples = 1152;

// AV_CODEC_ID_NONE makes Create refuse the format. That includes 8- and 16-bit PCM, which need no
// decoding.
AVCodecID CodecOfFormat(const WAVEFORMATEX& format) {
    switch (format.wFormatTag) {
    case WAVE_FORMAT_PCM:
        // Only the widths a device cannot take: 24- and 32-bit samples are brought down to 16 bits.
        return format.wBitsPerSample == 24   ? AV_CODEC_ID_PCM_S24LE
               : format.wBitsPerSample == 32 ? AV_CODEC_ID_PCM_S32LE
                                             : AV_CODEC_ID_NONE;
    case WAVE_FORMAT_IEEE_FLOAT:
        return format.wBitsPerSample == 32   ? AV_CODEC_ID_PCM_F32LE
               : format.wBitsPerSample == 64 ? AV_CODEC_ID_PCM_F64LE
                                             : AV_CODEC_ID_NONE;
    case WAVE_FORMAT_ADPCM:
        return AV_CODEC_ID_ADPCM_MS;
    case WAVE_FORMAT_ALAW:
        return AV_CODEC_ID_PCM_ALAW;
    case WAVE_FORMAT_MULAW:
        return AV_CODEC_ID_PCM_MULAW;
    case WAVE_FORMAT_IMA_ADPCM:
        return AV_CODEC_ID_ADPCM_IMA_WAV;
    case WAVE_FORMAT_GSM610:
        return AV_CODEC_ID_GSM_MS;
    case WAVE_FORMAT_MPEGLAYER3:
        return AV_CODEC_ID_MP3;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// True for the tags whose block is a single sample frame, so their data may be cut after any block
// and many blocks can share a packet. The ADPCM and GSM codecs need exactly one block per packet.
bool IsSampleCodec(WORD tag) {
    return tag == WAVE_FORMAT_ALAW || tag == WAVE_FORMAT_MULAW || tag == WAVE_FORMAT_PCM ||
           tag == WAVE_FORMAT_IEEE_FLOAT;
}

// Our formats carry rates and channel counts that a device could play; the codec checks the rest.
bool HasSaneShape(const WAVEFORMATEX& f) {
    // The lower bounds matter for arithmetic too: MaxOutputBytes divides by the rate and the block
    // align, and DecodeBlocks takes a remainder by the block align.
    return f.nChannels >= 1 && f.nChannels <= 8 && f.nSamplesPerSec >= 1 && f.nSamplesPerSec <= 384000 &&
           f.nBlockAlign >= 1;
}

} // namespace

bool IsIntegerPcmFormat(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM || !HasSaneShape(f))
        return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24 && f.wBitsPerSample != 32)
        return false;
    // 16-bit stereo at 44100 Hz must state a block align of 2 * 16 / 8 = 4 and a byte rate of
    // 44100 * 4 = 176400.
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

WAVEFORMATEX MakePcmFormat(DWORD rate, WORD bits, WORD channels) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

WAVEFORMATEX SuggestPcmFormat(const WAVEFORMATEX& compressed) {
    // A format that states 0 bits, as layer 3 commonly does, gets 16.
    return MakePcmFormat(compressed.nSamplesPerSec, compressed.wBitsPerSample == 8 ? 8 : 16,
                         compressed.nChannels);
}

uint32_t SamplesPerBlock(const WAVEFORMATEX& f) {
    if (f.nChannels == 0)
        return 0;
    const uint32_t align = f.nBlockAlign;
    const uint32_t channels = f.nChannels;
    switch (f.wFormatTag) {
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
    case WAVE_FORMAT_PCM:
    case WAVE_FORMAT_IEEE_FLOAT:
        return 1;
    case WAVE_FORMAT_IMA_ADPCM: {
        // A 4-byte header per channel (holding the first sample), then codes of wBitsPerSample bits.
        const uint32_t bits = f.wBitsPerSample ? f.wBitsPerSample : 4;
        // A mono block of 256 bytes with 4-bit codes gives (256 - 4) * 8 / 4 + 1 = 505 samples. A
        // block with no room beyond its headers gives 0, which also keeps the unsigned subtraction
        // from wrapping.
        return align > 4 * channels ? (align - 4 * channels) * 8 / (bits * channels) + 1 : 0;
    }
    case WAVE_FORMAT_ADPCM:
        // A 7-byte header per channel (holding the first two samples), then 4-bit codes.
        return align > 7 * channels ? (align - 7 * channels) * 2 / channels + 2 : 0;
    case WAVE_FORMAT_GSM610:
        return 320; // two 160-sample frames in 65 bytes
    default:
        return 0;
    }
}

// Owns all codec objects of one decoder. The parser is non-null just for layer 3, and the public
// methods use that to choose between the parsed path and the block path.
struct KAudioDecoder::Impl {
    WAVEFORMATEX source{};
    WAVEFORMATEX output{};
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    AVCodecParserContext* parser = nullptr; // layer 3 only: finds the frames in any run of bytes
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    KFrameConverter converter;
    size_t packetBytes = 0;      // bytes of one packet of a block codec
    std::vector<uint8_t> held;   // a part packet of a block codec
    std::vector<uint8_t> extra;  // the format's extra bytes
    std::vector<uint8_t> padded; // layer 3 input handed to the parser

    explicit Impl(const WAVEFORMATEX& out) : output(out), converter(out) {}
    // The libav free functions accept null, so this also cleans up after a Create that failed
    // halfway.
    ~Impl() {
        av_parser_close(parser);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }

    bool OpenCodec() {
        context = avcodec_alloc_context3(codec);
        if (!context)
            return false;
        context->sample_rate = static_cast<int>(source.nSamplesPerSec);
        DefaultLayout(context->ch_layout, source.nChannels);
        context->block_align = source.nBlockAlign;
        context->bits_per_coded_sample = source.wBitsPerSample;
        context->bit_rate = int64_t(source.nAvgBytesPerSec) * 8;
        if (!extra.empty()) {
            // The context frees its extradata with av_free, so the bytes must come from the libav
            // allocator and not from the vector. Codecs may read past the end, hence the zeroed
            // padding.
            context->extradata =
                static_cast<uint8_t*>(av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!context->extradata)
                return false;
            std::memcpy(context->extradata, extra.data(), extra.size());
            context->extradata_size = static_cast<int>(extra.size());
        }
        if (avcodec_open2(context, codec, nullptr) < 0)
            return false;
        // Layer 3 returns here with packetBytes still 0, because its packets are sized by the
        // parser.
        if (codec->id == AV_CODEC_ID_MP3) {
            parser = av_parser_init(codec->id);
            return parser != nullptr;
        }
        // The codec may settle the block size itself (GSM's is fixed).
        const size_t block =
            context->block_align > 0 ? static_cast<size_t>(context->block_align) : source.nBlockAlign;
        // Stereo mu-law with a block of 2 bytes gets packets of up to 2 * 4096 = 8192 bytes; an
        // ADPCM packet is one block.
        packetBytes = IsSampleCodec(source.wFormatTag) ? block * kSampleFramesPerPacket : block;
        return true;
    }

    bool ReceiveFrames(std::vector<uint8_t>& pcm) {
        return ReceiveDecodedFrames(context, frame, converter, pcm);
    }

    // Copies the bytes into a packet of its own because av_new_packet supplies the padding that
    // codecs read into. Frames are fetched after each send, since a codec may refuse input while
    // its output waits, and even after a failed send, so that sound already decoded is kept.
    bool DecodePacket(const uint8_t* bytes, size_t size, std::vector<uint8_t>& pcm) {
        if (av_new_packet(packet, static_cast<int>(size)) < 0)
            return false;
        std::memcpy(packet->data, bytes, size);
        const int sent = avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        const bool received = ReceiveFrames(pcm);
        return sent >= 0 && received;
    }

    bool DecodeParsed(const uint8_t* input, size_t size, std::vector<uint8_t>& pcm) {
        // The parser reads a little past the bytes it is given: it gets a copy with zeroed padding.
        padded.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        if (size > 0)
            std::memcpy(padded.data(), input, size);
        const uint8_t* data = size > 0 ? padded.data() : nullptr;
        bool fine = true;
        // A null run (size 0) flushes the parser's last frame.
        do {
            uint8_t* frameBytes = nullptr;
            int frameSize = 0;
            // The parser takes an int length, so large input goes in steps of at most 1 MiB.
            const int step = std::min<size_t>(size, 1u << 20);
            const int used = av_parser_parse2(parser, context, &frameBytes, &frameSize, data, step,
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0)
                return false;
            data += used;
            size -= static_cast<size_t>(used);
            // DecodePacket stands before fine so that one bad frame does not stop the later ones
            // from being decoded.
            if (frameSize > 0)
                fine = DecodePacket(frameBytes, static_cast<size_t>(frameSize), pcm) && fine;
            else if (used == 0)
                break;
        } while (size > 0);
        return fine;
    }

    // Tops up the held part first, then decodes whole units straight from the input, then holds
    // the rest. With 256-byte ADPCM blocks, 600 bytes decode two blocks and hold 88; 300 more
    // complete a third block with 168 and leave 132 held.
    bool DecodeBlocks(const uint8_t* data, size_t size, std::vector<uint8_t>& pcm) {
        // A-law and mu-law go as soon as whole sample frames are there, other codecs by whole blocks.
        const size_t unit = IsSampleCodec(source.wFormatTag) ? source.nBlockAlign : packetBytes;
        bool fine = true;
        if (!held.empty()) {
            // held is always shorter than one unit between calls, so this subtraction cannot wrap.
            const size_t take = std::min(size, unit - held.size());
            held.insert(held.end(), data, data + take);
            data += take;
            size -= take;
            if (held.size() < unit)
                return true;
            fine = DecodePacket(held.data(), held.size(), pcm);
            held.clear();
        }
        while (size >= unit) {
            // For block codecs this is one block. For sample codecs it is a full packet or all the
            // whole frames left: 10001 bytes of stereo mu-law go as 8192 and 1808, and 1 byte is
            // held.
            const size_t whole = std::min(packetBytes, size - size % unit);
            fine = DecodePacket(data, whole, pcm) && fine;
            data += whole;
            size -= whole;
        }
        held.assign(data, data + size);
        return fine;
    }
};

KAudioDecoder::KAudioDecoder(std::unique_ptr<Impl> impl) : m_Impl(std::move(impl)) {}

KAudioDecoder::~KAudioDecoder() = default;

std::unique_ptr<KAudioDecoder> KAudioDecoder::Create(const WAVEFORMATEX* format, const WAVEFORMATEX& output) {
    // IsIntegerPcmFormat also accepts 24 and 32 bits, so the output width is tested again here.
    if (!format || !HasSaneShape(*format) || !IsIntegerPcmFormat(output) ||
        (output.wBitsPerSample != 8 && output.wBitsPerSample != 16))
        return nullptr;
    const AVCodecID id = CodecOfFormat(*format);
    if (id == AV_CODEC_ID_NONE)
        return nullptr;
    SilenceCodecLog();
    auto impl = std::make_unique<Impl>(output);
    std::memcpy(&impl->source, format, sizeof(WAVEFORMATEX));
    const auto* extraBytes = reinterpret_cast<const uint8_t*>(format) + sizeof(WAVEFORMATEX);
    // The extra bytes and the header are copied, so the caller's format need not outlive this
    // call.
    impl->extra.assign(extraBytes, extraBytes + format->cbSize);
    impl->codec = avcodec_find_decoder(id);
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    if (!impl->codec || !impl->packet || !impl->frame || !impl->OpenCodec())
        return nullptr;
    return std::unique_ptr<KAudioDecoder>(new KAudioDecoder(std::move(impl)));
}

bool KAudioDecoder::Decode(const uint8_t* data, size_t size, std::vector<uint8_t>& pcm) {
    // An empty call must not reach the parser, which takes a size of 0 as the end of the stream.
    if (size == 0)
        return true;
    return m_Impl->parser ? m_Impl->DecodeParsed(data, size, pcm) : m_Impl->DecodeBlocks(data, size, pcm);
}

// A part block goes to the codec as a short packet, so a stream cut inside a block may return
// false while its earlier sound stays in pcm.
bool KAudioDecoder::Flush(std::vector<uint8_t>& pcm) {
    Impl& impl = *m_Impl;
    bool fine = true;
    if (impl.parser)
        fine = impl.DecodeParsed(nullptr, 0, pcm);
    else if (!impl.held.empty())
        fine = impl.DecodePacket(impl.held.data(), impl.held.size(), pcm);
    impl.held.clear();
    // The null packet puts the codec into draining, after which it takes no input until its
    // buffers are flushed; Reset below does that.
    if (avcodec_send_packet(impl.context, nullptr) >= 0)
        fine = impl.ReceiveFrames(pcm) && fine;
    fine = impl.converter.Drain(pcm) && fine;
    Reset();
    return fine;
}

void KAudioDecoder::Reset() {
    Impl& impl = *m_Impl;
    impl.held.clear();
    avcodec_flush_buffers(impl.context);
    // libavcodec offers no call to empty a parser, so it is closed and made anew.
    if (impl.parser) {
        av_parser_close(impl.parser);
        impl.parser = av_parser_init(impl.codec->id);
    }
    impl.converter.Reset();
}

size_t KAudioDecoder::MaxOutputBytes(size_t inputBytes) const {
    const Impl& impl = *m_Impl;
    const WAVEFORMATEX& in = impl.source;
    uint64_t samples;
    if (impl.parser) {
        // Frames the parser holds, and a generous rate for the rest (the lowest layer-3 rate is 8 kbit/s).
        const uint64_t byteRate = in.nAvgBytesPerSec ? std::max<uint64_t>(in.nAvgBytesPerSec, 1000) : 1000;
        // 16000 bytes at 16000 bytes per second and 44100 Hz give 44100 + 2304 = 46404 samples.
        samples = uint64_t(inputBytes) * in.nSamplesPerSec / byteRate + 2 * kMaxLayer3FrameSamples;
    } else {
        // Rounded up, so a part block counts as a whole one. With nothing held, 1000 bytes of mono
        // MS ADPCM in 256-byte blocks make 4 blocks of 500 samples; from 22050 to 44100 Hz that is
        // 4000 + 64 frames, or 16256 bytes as 16-bit stereo.
        const uint64_t blocks = (impl.held.size() + inputBytes + in.nBlockAlign - 1) / in.nBlockAlign;
        const uint32_t perBlock = std::max<uint32_t>(SamplesPerBlock(in), 1);
        samples = blocks * perBlock;
    }
    // Resampling may stretch the count and holds a few frames of its own.
    const uint64_t out =
        (samples * impl.output.nSamplesPerSec + in.nSamplesPerSec - 1) / in.nSamplesPerSec + 64;
    return static_cast<size_t>(out * impl.output.nBlockAlign);
}

const WAVEFORMATEX& KAudioDecoder::SourceFormat() const {
    return m_Impl->source;
}

const WAVEFORMATEX& KAudioDecoder::OutputFormat() const {
    return m_Impl->output;
}
