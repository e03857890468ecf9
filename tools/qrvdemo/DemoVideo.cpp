#include "qrvdemo/DemoVideo.h"

#include "support/builder/ObjectWriters.h"
#include "support/builder/SoundWriters.h"
#include "support/builder/VideoWriters.h"
#include "support/video/AviWriter.h"
#include "support/video/FlicWriter.h"
#include "support/video/MediaEncoders.h"

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace qrvdemo {

namespace {

constexpr int32_t kVideoObject = 10;
constexpr uint16_t kPlayWhenShown = 0x08, kUseDevice = 0x10, kStretched = 2, kKeepAspect = 0x04;

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

constexpr int32_t kFlcWidth = 160, kFlcHeight = 100, kFlcFrames = 30;

// Two seconds at 15 frames a second of a ball that bounces across a sky of 200 blues; colours 200 to 255
// are the ball's shades.
qrvtest::FlicBytes Bounce() {
    std::vector<uint8_t> palette;
    for (int i = 0; i < 256; ++i) {
        if (i < 200)
            palette.insert(palette.end(), {uint8_t(20 + i / 4), uint8_t(60 + i / 2), uint8_t(120 + i / 2)});
        else
            palette.insert(palette.end(), {uint8_t(255), uint8_t(80 + (i - 200) * 3), uint8_t(40)});
    }
    std::vector<std::vector<uint8_t>> pictures;
    for (int n = 0; n < kFlcFrames; ++n) {
        std::vector<uint8_t> pixels(size_t(kFlcWidth) * size_t(kFlcHeight));
        const double cx = 20 + n * 4.0;
        const double cy = 80 - 60 * std::fabs(std::sin(n * M_PI / 15));
        for (int32_t y = 0; y < kFlcHeight; ++y)
            for (int32_t x = 0; x < kFlcWidth; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                pixels[size_t(y) * size_t(kFlcWidth) + size_t(x)] =
                    d < 14 ? uint8_t(255 - std::min(55.0, d * 4)) : uint8_t(y * 2);
            }
        pictures.push_back(pixels);
    }
    return qrvtest::WriteFlc(kFlcWidth, kFlcHeight, 67, palette, pictures);
}

constexpr int32_t kFilmWidth = 160, kFilmHeight = 120, kFilmFrames = 37, kSoundRate = 22050;

// Frame n of a sunset: the sun sinks behind a hill while the sky darkens.
qrvtest::TestPicture SunsetPicture(int n) {
    qrvtest::TestPicture picture;
    picture.width = kFilmWidth;
    picture.height = kFilmHeight;
    const double sunY = 20 + n * 2.2;
    for (int y = 0; y < kFilmHeight; ++y)
        for (int x = 0; x < kFilmWidth; ++x) {
            const double hill = 90 + 12 * std::sin(x / 25.0);
            double r = 250 - y - n * 2, g = 140 - y / 2.0 - n * 2, b = 90 + y / 2.0;
            if (std::hypot(x - 80.0, y - sunY) < 16)
                r = 255, g = 220, b = 90;
            if (y > hill)
                r = 30, g = 70 + (y - hill), b = 40;
            picture.bgr.insert(picture.bgr.end(),
                               {uint8_t(std::clamp(b, 0.0, 255.0)), uint8_t(std::clamp(g, 0.0, 255.0)),
                                uint8_t(std::clamp(r, 0.0, 255.0))});
        }
    return picture;
}

// Five falling notes over the film's two and a half seconds, mono.
std::vector<int16_t> FilmTune() {
    const double notes[] = {784, 659, 523, 440, 392};
    const int frames = kSoundRate * kFilmFrames / 15;
    std::vector<int16_t> samples(size_t(frames), 0);
    for (int i = 0; i < frames; ++i) {
        const int note = std::min(4, i * 5 / frames);
        const double t = double(i) / kSoundRate;
        samples[size_t(i)] = int16_t(6000 * std::sin(2 * M_PI * notes[note] * t));
    }
    return samples;
}

// The film: Cinepak pictures at 15 frames a second and IMA ADPCM sound, both through libavcodec.
bool WriteFilm(const std::string& path) {
    std::vector<qrvtest::TestPicture> pictures;
    for (int n = 0; n < kFilmFrames; ++n)
        pictures.push_back(SunsetPicture(n));
    qrvtest::AviFileSpec spec;
    qrvtest::AviVideoTrack video;
    qrvtest::AviAudioTrack sound;
    if (!qrvtest::EncodeVideoTrack("cinepak", pictures, 15, video) ||
        !qrvtest::EncodeAudioTrack("adpcm_ima_wav", FilmTune(), 1, kSoundRate, sound))
        return false;
    spec.video = video;
    spec.audio = sound;
    return qrvtest::WriteAviFile(path, spec);
}

} // namespace

bool WriteDemoVideoFiles(const std::string& directory) {
    return WriteFilm(directory + "/sunset.avi") && WriteBytes(directory + "/bounce.flc", Bounce());
}

void AddDemoVideo(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page, size_t index) {
    // Above the page turners, which a device's child window would cover. The film's 4:3 fits the
    // rectangle's height, centred; the animation (16:10, as the rectangle) stretches over all of it.
    qrvbuild::VideoObjectFields video;
    video.hotSpot.graphical.left = 20;
    video.hotSpot.graphical.top = 20;
    video.hotSpot.graphical.right = 380;
    video.hotSpot.graphical.bottom = 245;
    if (index == 0) {
        // Decoded, stretched into the page keeping its proportions, clocked by its sound; its end moves on.
        video.flags = kPlayWhenShown | kStretched | kKeepAspect;
        video.resource = {"sunset.avi", 1, 6};
        video.hotSpot.graphical.events = {qrvbuild::OnSyncNotice(
            701, {1, qrvbuild::kVideoKind, kVideoObject},
            {qrvbuild::GotoPageAction({0, 4, kDemoVideoFirstPage + 1}, builder.Version())})};
    } else {
        // Played by the animation device into the video's child window, stretched over the rectangle.
        video.flags = kPlayWhenShown | kUseDevice | kStretched;
        video.resource = {"bounce.flc", 1, 7};
    }
    qrvbuild::AddVideo(page, kVideoObject, video);
}

} // namespace qrvdemo
