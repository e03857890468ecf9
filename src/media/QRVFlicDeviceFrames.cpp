// The animation device's frames: FLIC files decoded by the player's own FLIC decoder, handed to the
// platform's MCI animation device when the program starts.
#include "media/KXFlic.h"
#include "platform/mm/MciVideo.h"
#include "render/QRVDIB.h"

#include <memory>
#include <vector>

namespace {

// Holds the file's bytes beside the decoder that reads them uncopied. Members are destroyed in
// reverse order, so m_file, declared first, outlives m_flic.
class KFlicFrames : public KMciFrameSource {
public:
    explicit KFlicFrames(std::vector<uint8_t> file) : m_file(std::move(file)) {}
    bool Open() {
        if (!m_flic.Open(m_file.data(), static_cast<uint32_t>(m_file.size())))
            return false;
        m_flic.GetTiming(m_count, m_time);
        const BITMAPINFOHEADER* format = m_flic.GetFormat();
        return format && m_count > 0;
    }
    // Needs a successful Open, as GetFormat gives null when closed; MakeFlicFrames hands out no
    // object whose Open failed.
    int32_t Width() const override { return m_flic.GetFormat()->biWidth; }
    int32_t Height() const override { return QRVDIB::AbsHeight(*m_flic.GetFormat()); }
    uint32_t FrameCount() const override { return m_count; }
    uint32_t FrameTime() const override { return KXVideoStream::UsableFrameTime(m_time); }
    // Both pointers lead into the decoder's single frame image, so the next call changes what they
    // show. The frame's own time is dropped.
    bool Frame(uint32_t index, const BITMAPINFO*& info, const void*& bits) override {
        int32_t ownTime = -1;
        if (!m_flic.DecodeFrame(index, ownTime))
            return false;
        const QRVDIB* image = m_flic.GetFrameImage();
        if (!image || !image->GetBits())
            return false;
        info = reinterpret_cast<const BITMAPINFO*>(image->GetHeader());
        bits = image->GetBits();
        return true;
    }

private:
    std::vector<uint8_t> m_file;
    // Mutable because the const size getters call GetFormat, which is not const.
    mutable KXFlic m_flic;
    uint32_t m_count = 0;
    uint32_t m_time = 0;
};

std::unique_ptr<KMciFrameSource> MakeFlicFrames(std::vector<uint8_t> file) {
    auto frames = std::make_unique<KFlicFrames>(std::move(file));
    if (!frames->Open())
        return nullptr;
    return frames;
}

// The comma expression registers the maker during static initialisation, and the constant merely
// holds true.
const bool registered = (SetMciAnimationMaker(&MakeFlicFrames), true);

} // namespace
