/*
 * Makes a chapter of three pages, each with one sound and one picture, and the files they play and
 * show. An index from 0 to 2 ties everything together: it picks the page, the picture's name, the
 * kind of sound and the page colour. The sounds are computed as samples or notes and the pictures
 * as a colour for each pixel, then wrapped in their file formats and written beside the
 * publication. File names used by the page objects must agree with those written at the end.
 */
#include "qrvdemo/DemoSound.h"

#include "support/builder/ObjectWriters.h"
#include "support/builder/ResourceWriters.h"
#include "support/builder/SoundWriters.h"
#include "support/pictures/PictureWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qrvdemo {

namespace {

constexpr int32_t kFirstPage = 60;
constexpr int32_t kSound = 1, kPicture = 10;
constexpr uint8_t kAutoStart = 0x02, kStopOnLeaving = 0x20;
constexpr int32_t kPictureWidth = 160, kPictureHeight = 120;
constexpr uint32_t kChimeRate = 22050, kTrackRate = 44100;

// Three strikes of a bell, falling E, C, G, each ringing out over its third of the chime.
std::vector<int16_t> Chime() {
    const double notes[] = {659.26, 523.25, 392.0};
    // 22050 x 2400 / 1000 = 52920 frames, so each strike gets 17640 frames, or 0.8 s.
    const size_t frames = size_t(kChimeRate) * kChimeMs / 1000;
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        // Frame 20000 gives 60000 / 52920 = 1, the second strike, and t below is then (20000 -
        // 17640) / 22050, about 0.107 s. Time restarts with each strike so that each begins at
        // full strength.
        const size_t strike = std::min<size_t>(2, i * 3 / frames);
        const double f = notes[strike];
        const double t = double(i - strike * frames / 3) / kChimeRate;
        const double ring = std::sin(2 * M_PI * f * t) + 0.5 * std::sin(2 * M_PI * 2 * f * t) +
                            0.25 * std::sin(2 * M_PI * 3 * f * t);
        // The three partials add up to 1.75 at most, so a sample stays within 12250 and fits 16
        // bits. After 0.8 s the decay has brought a strike down to about 9 percent.
        samples[i] = int16_t(7000 * ring * std::exp(-3 * t));
    }
    return samples;
}

// Six quarters, three seconds: up a C major chord and down again.
std::vector<qrvbuild::TuneNote> Tune() {
    std::vector<qrvbuild::TuneNote> notes;
    // Each of the six notes lasts half a second, so the 1500 ms fade set in AddSound covers the
    // last three.
    for (const uint8_t key : {72, 76, 79, 84, 79, 72})
        notes.push_back({key, 480});
    return notes;
}

// The disc's one track: an A minor arpeggio of 2.8 s, each note a little more to one side.
std::vector<int16_t> Track() {
    const double notes[] = {220.0, 261.63, 329.63, 440.0};
    const size_t frames = size_t(kTrackRate) * 2800 / 1000;
    // 123480 frames divide evenly into eight notes of 15435 frames, 0.35 s each, so the four
    // pitches are played twice.
    const size_t noteFrames = frames / 8;
    std::vector<int16_t> samples;
    samples.reserve(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const size_t note = (i / noteFrames) % 4;
        const double t = double(i % noteFrames) / kTrackRate;
        const double v = 8000 * std::sin(2 * M_PI * notes[note] * t) * std::exp(-2 * t);
        // The right channel's share goes from a quarter for the lowest note to three quarters for
        // the highest; the left gets the rest. Left and right are stored in turn, frame by frame.
        const double right = 0.25 + 0.5 * double(note) / 3;
        samples.push_back(int16_t(v * (1 - right)));
        samples.push_back(int16_t(v * right));
    }
    return samples;
}

// The pictures of the three pages: a bell, two beamed notes on a staff, a disc.
uint32_t Bell(int x, int y) {
    const double dx = std::abs(x - 80.0);
    // The half-width flares from 12 at the top to about 43 at row 94. The colour loses one step of
    // red and green for each pixel from the centre line: 20 pixels out it is 0xCC9C40.
    if (y >= 15 && y < 95 && dx < 12 + 32 * std::pow((y - 15) / 80.0, 1.8))
        return 0xE0B040 - uint32_t(std::min(0x40, int(dx))) * 0x010100;
    if (y >= 95 && y < 101 && dx < 48)
        return 0xC09030;
    if (std::hypot(x - 80.0, y - 107.0) < 7)
        return 0x906020;
    return 0x182848;
}

uint32_t Notes(int x, int y) {
    const auto head = [&](double cx, double cy) { return std::hypot((x - cx) / 11, (y - cy) / 8) < 1; };
    const bool stem = (x >= 64 && x < 67 && y >= 28 && y < 82) || (x >= 114 && x < 117 && y >= 16 && y < 67);
    // The beam's upper edge climbs from 28 at the left stem to 16 at x = 116, meeting the tops of
    // both stems.
    const double beamTop = 28 - (x - 64) * 12.0 / 52;
    const bool beam = x >= 64 && x < 117 && y >= beamTop && y < beamTop + 8;
    if (head(55, 82) || head(105, 67) || stem || beam)
        return 0x202020;
    if (x >= 10 && x < 150 && (y - 30) % 15 == 0 && y <= 90)
        return 0x909090;
    return 0xF4ECD8;
}

uint32_t Disc(int x, int y) {
    const double r = std::hypot(x - 80.0, y - 60.0);
    if (r < 12 || r > 55)
        return 0x101010;
    // Doubling the angle makes the colours go round twice, so opposite sides of the disc match.
    // Each channel swings between 140 and 240, within a byte.
    const double a = std::atan2(y - 60.0, x - 80.0) * 2;
    const auto channel = [&](double phase) { return uint32_t(190 + 50 * std::sin(a + phase)); };
    return channel(0) << 16 | channel(2.1) << 8 | channel(4.2);
}

const char* const kPictures[] = {"sound-chime.bmp", "sound-tune.bmp", "sound-disc.bmp"};

void AddPicture(qrvbuild::FolderBuilder& page, size_t index) {
    qrvbuild::HotSpotFields fields;
    fields.graphical.left = 120;
    fields.graphical.top = 60;
    fields.graphical.right = 120 + kPictureWidth;
    fields.graphical.bottom = 60 + kPictureHeight;
    fields.graphical.keyImage = {qrvbuild::kResourceObjectCategory, qrvbuild::kExternalResourceKind, 1};
    qrvbuild::FolderBuilder& object = qrvbuild::AddSimpleHotSpot(page, kPicture, fields);
    qrvbuild::AddExternalResourceObject(object, 1, {kPictures[index], 1, 2});
}

// Page 60: the chime fades in to 90 over 1.5 s; its end (701) moves on. Page 61: the tune plays at full
// volume and fades out over its second half. Page 62: track 1 of the disc fades in over 0.8 s.
void AddSound(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page, size_t index) {
    qrvbuild::SoundObjectFields sound;
    sound.flags = kAutoStart | kStopOnLeaving;
    int16_t kind = qrvbuild::kWaveKind;
    if (index == 0) {
        sound.resource = {"chime.wav", 1, 5};
        sound.volume = 90;
        sound.fadeIn = 1500;
        sound.events = {
            qrvbuild::OnSyncNotice(701, {qrvbuild::kSoundCategory, qrvbuild::kWaveKind, kSound},
                                   {qrvbuild::GotoPageAction({0, 4, kFirstPage + 1}, builder.Version())})};
    } else if (index == 1) {
        kind = qrvbuild::kMidiKind;
        sound.resource = {"tune.mid", 1, 8};
        sound.fadeOut = 1500;
    } else {
        kind = qrvbuild::kCDAudioKind;
        // A disc track is chosen by its number, so this sound has no resource path.
        sound.start = 1; // track 1, from its start, to its end
        sound.fadeIn = 800;
    }
    qrvbuild::AddSoundObject(page, kind, kSound, sound);
}

} // namespace

DemoChapter SoundChapter() {
    DemoChapter chapter{13, {kFirstPage, kFirstPage + 1, kFirstPage + 2}, false, "Sound", 3000};
    // These are the background colours of the three pictures with their bytes in reverse order
    // (0x182848 becomes 0x482818), so that each picture blends into its page.
    chapter.pageColours = {0x00482818, 0x00D8ECF4, 0x00101010};
    chapter.addPageObjects = [](qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page,
                                size_t index) {
        AddPicture(page, index);
        AddSound(builder, page, index);
    };
    return chapter;
}

bool WriteDemoSoundFiles(const std::string& directory) {
    const std::filesystem::path beside(directory);
    std::error_code error;
    // Also makes the directory itself if it is missing. An error does not throw here; it is left
    // to the writes below.
    std::filesystem::create_directories(beside / "cd", error);
    // Same order as kPictures, since one index picks both the painter and the file name.
    uint32_t (*const painters[])(int, int) = {Bell, Notes, Disc};
    bool written = true;
    // After the first failure nothing more is written, but files already written stay.
    for (size_t i = 0; i < 3; ++i)
        written = written && WriteFileBytes((beside / kPictures[i]).string(),
                                            WriteBmp(Bmp24(kPictureWidth, kPictureHeight, painters[i])));
    return written &&
           WriteFileBytes((beside / "chime.wav").string(), qrvbuild::WaveFileBytes(kChimeRate, 1, Chime())) &&
           WriteFileBytes((beside / "tune.mid").string(), qrvbuild::MidiTuneBytes(Tune())) &&
           WriteFileBytes((beside / "cd" / "track01.wav").string(),
                          qrvbuild::WaveFileBytes(kTrackRate, 2, Track()));
}

} // namespace qrvdemo
