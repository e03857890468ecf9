// The frames and sound of AVI files for the digital-video device, through the AVI file library: frames
// decoded whole, the sound track as stored (wave-out plays its compressed formats too).
#include "platform/mm/AviSource.h"

#include "platform/WinAVIFile.h"

#include <vector>

namespace {

// The most stored sound a device holds: ten minutes of 48 kHz stereo 16-bit.
constexpr size_t kMaxSoundBytes = size_t(48000) * 4 * 600;

// Holds the file, its first video stream and a frame decoder for as long as the source lives. Open
// must succeed before the other methods are used: they pass these handles on without checking
// them.
class KAviSource : public KMciFrameSource {
public:
    // Closes in the reverse order of opening. The null tests let it run after an Open that stopped
    // at any step.
    ~KAviSource() override {
        if (m_frames)
            AVIStreamGetFrameClose(m_frames);
        if (m_video)
            AVIStreamRelease(m_video);
        if (m_file)
            AVIFileRelease(m_file);
    }

    bool Open(const char* path) {
        if (AVIFileOpenA(&m_file, path, OF_READ, nullptr) != AVIERR_OK) {
            // Cleared so that the destructor does not release a handle from a failed open; m_video
            // is treated alike below.
            m_file = nullptr;
            return false;
        }
        AVIFILEINFOA info{};
        if (AVIFileInfoA(m_file, &info, sizeof(info)) != AVIERR_OK)
            return false;
        if (AVIFileGetStream(m_file, &m_video, streamtypeVIDEO, 0) != AVIERR_OK) {
            m_video = nullptr;
            return false;
        }
        AVISTREAMINFOA stream{};
        if (AVIStreamInfoA(m_video, &stream, sizeof(stream)) != AVIERR_OK)
            return false;
        m_frames = AVIStreamGetFrameOpen(m_video, nullptr);
        if (!m_frames)
            return false;
        m_count = static_cast<uint32_t>(AVIStreamLength(m_video));
        // A scale of 0 cannot serve as a frame time, so the default stands in.
        m_time = info.dwScale ? info.dwScale : kMciDefaultFrameTime;
        const BITMAPINFO* first = nullptr;
        const void* bits = nullptr;
        // Decoding frame 0 here proves that the frames can be decoded, and its header gives the
        // size that callers see.
        if (m_count == 0 || !Frame(0, first, bits))
            return false;
        m_width = first->bmiHeader.biWidth;
        // A negative height marks a bitmap stored top row first; -240 is reported as 240.
        m_height = first->bmiHeader.biHeight < 0 ? -first->bmiHeader.biHeight : first->bmiHeader.biHeight;
        return m_width > 0 && m_height > 0;
    }

    int32_t Width() const override { return m_width; }
    int32_t Height() const override { return m_height; }
    uint32_t FrameCount() const override { return m_count; }
    uint32_t FrameTime() const override { return m_time; }

    // Both pointers lead into the frame decoder's own buffer, so they are to be used before the
    // next frame is asked for and not freed.
    bool Frame(uint32_t index, const BITMAPINFO*& info, const void*& bits) override {
        if (index >= m_count)
            return false;
        const auto* packed = static_cast<const uint8_t*>(AVIStreamGetFrame(m_frames, LONG(index)));
        if (!packed)
            return false;
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(packed);
        // The pixels follow the header and the colour table. An 8-bit frame with biClrUsed 0 has
        // 256 colours, so with a 40-byte header they begin at 40 + 256 * 4 = 1064.
        uint32_t colours = header->biClrUsed;
        if (colours == 0 && header->biBitCount <= 8)
            colours = 1u << header->biBitCount;
        info = reinterpret_cast<const BITMAPINFO*>(packed);
        bits = packed + header->biSize + colours * sizeof(RGBQUAD);
        return true;
    }

    bool ReadSound(std::vector<uint8_t>& format, std::vector<uint8_t>& data) override {
        PAVISTREAM sound = nullptr;
        if (AVIFileGetStream(m_file, &sound, streamtypeAUDIO, 0) != AVIERR_OK)
            return false;
        bool read = false;
        LONG size = 0;
        // The first call, without a buffer, asks for the size. A format shorter than WAVEFORMATEX
        // is refused, so users of the result can read that whole structure.
        if (AVIStreamReadFormat(sound, 0, nullptr, &size) == AVIERR_OK &&
            size >= LONG(sizeof(WAVEFORMATEX)) && size < 65536) {
            format.assign(size_t(size), 0);
            read = AVIStreamReadFormat(sound, 0, format.data(), &size) == AVIERR_OK;
        }
        data.clear();
        const LONG end = AVIStreamStart(sound) + AVIStreamLength(sound);
        std::vector<uint8_t> chunk;
        for (LONG at = AVIStreamStart(sound); read && at < end;) {
            LONG bytes = 0, samples = 0;
            // Without a buffer this read reports how many bytes and samples the next convenient
            // chunk has; the second read fetches them. A failure or the size limit ends the loop
            // but keeps the sound gathered so far. A count of 0 samples must stop it too, as the
            // position would not advance.
            if (AVIStreamRead(sound, at, AVISTREAMREAD_CONVENIENT, nullptr, 0, &bytes, &samples) !=
                    AVIERR_OK ||
                samples <= 0 || bytes <= 0 || data.size() + size_t(bytes) > kMaxSoundBytes)
                break;
            chunk.resize(size_t(bytes));
            if (AVIStreamRead(sound, at, samples, chunk.data(), bytes, &bytes, &samples) != AVIERR_OK ||
                samples <= 0)
                break;
            data.insert(data.end(), chunk.begin(), chunk.begin() + bytes);
            at += samples;
        }
        // The loop leaves by break and not by return, so the stream is released on each path.
        AVIStreamRelease(sound);
        return read && !data.empty();
    }

private:
    PAVIFILE m_file = nullptr;
    PAVISTREAM m_video = nullptr;
    PGETFRAME m_frames = nullptr;
    uint32_t m_count = 0;
    uint32_t m_time = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace

std::unique_ptr<KMciFrameSource> OpenAviSource(const char* path) {
    auto source = std::make_unique<KAviSource>();
    if (!source->Open(path))
        return nullptr;
    return source;
}
