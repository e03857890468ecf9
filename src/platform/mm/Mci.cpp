// The MCI command messages over one device table. Each device keeps a time line in milliseconds and one
// pending notice: a play that ends by itself is SUCCESSFUL; one cut by a play, stop, seek, pause or close
// is ABORTED; one replaced by a notifying command that cuts nothing is SUPERSEDED.
#include "platform/WinBase.h"
#include "platform/WinMM.h"
#include "platform/WinUser.h"
#include "platform/mm/AudioMix.h"
#include "platform/mm/CdDisc.h"
#include "platform/mm/MciVideo.h"
#include "platform/mm/MidiFile.h"
#include "platform/mm/SoundFile.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WindowSystem.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// The largest file the sequencer reads.
constexpr DWORD kMaxMidiFileBytes = 16u << 20;

bool EndsWithMidi(const char* path) {
    const size_t length = std::strlen(path);
    return length >= 4 &&
           (strcasecmp(path + length - 4, ".mid") == 0 || strcasecmp(path + length - 4, ".rmi") == 0);
}

// FluidSynth renders the sequencer's events into the mix while it is recorded.
struct KSynth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~KSynth() {
        // The synthesizer uses the settings it was made from, so it has to go first.
        if (synth)
            delete_fluid_synth(synth);
        if (settings)
            delete_fluid_settings(settings);
    }
};

// QRV_SOUNDFONT, else the system's General MIDI soundfonts; empty when none is there.
std::string FindSoundFont() {
    const char* chosen = std::getenv("QRV_SOUNDFONT");
    const char* candidates[] = {chosen, "/usr/share/sounds/sf2/default-GM.sf2",
                                "/usr/share/sounds/sf2/TimGM6mb.sf2"};
    // The first readable path wins, so a QRV_SOUNDFONT that is unset, empty or unreadable falls
    // through to the system's files.
    for (const char* candidate : candidates)
        if (candidate && *candidate && ::access(candidate, R_OK) == 0)
            return candidate;
    return {};
}

std::unique_ptr<KSynth> MakeSynth() {
    // Looked up once per process: a change of the environment after the first call has no effect.
    static const std::string font = FindSoundFont();
    static bool warned = false;
    if (font.empty()) {
        if (!warned)
            std::fprintf(stderr, "qrvplayer: no soundfont found (QRV_SOUNDFONT); MIDI plays silent\n");
        warned = true;
        return nullptr;
    }
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
    auto synth = std::make_unique<KSynth>();
    synth->settings = new_fluid_settings();
    fluid_settings_setnum(synth->settings, "synth.sample-rate", kMixRate);
    synth->synth = synth->settings ? new_fluid_synth(synth->settings) : nullptr;
    if (!synth->synth || fluid_synth_sfload(synth->synth, font.c_str(), 1) == FLUID_FAILED)
        return nullptr;
    return synth;
}

// The status byte's high half is the kind of event and its low half the channel. Pitch bend joins
// two 7-bit values, the low one first: 0x00 and 0x40 give 64 << 7, or 8192, the centre.
void SendEvent(fluid_synth_t* synth, const KMidiEvent& event) {
    const int channel = event.status & 0x0F;
    switch (event.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, event.data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth, channel, event.data1, event.data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, event.data1, event.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, event.data1, event.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, event.data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, event.data1);
        break;
    default:
        fluid_synth_pitch_bend(synth, channel, event.data1 | (event.data2 << 7));
        break;
    }
}

// The track file a disc play is reading, and the frame of it that the next read gives.
struct KDiscReading {
    int track = -1;
    uint64_t next = 0;
    std::unique_ptr<KSoundFileReader> reader;
};

// One open device. While it plays, its position is worked out from playFrom, playTo and playStart,
// and endEvent is the clock event that will finish the play; otherwise position holds it. These
// times are in ms whatever timeFormat says, because values are converted where they enter or
// leave. playing and paused are not both true.
struct KMciDevice {
    std::string type;
    std::unique_ptr<KSynth> synth;
    std::unique_ptr<KCdDisc> disc; // "cdaudio" only; its time line is the disc's, in ms from its start
    KDiscReading reading;
    size_t nextEvent = 0;        // the first event not yet sent in the current play
    uint64_t framesRendered = 0; // mix frames of the current play already rendered
    uint64_t playMixFrame = 0;
    uint64_t rendererId = 0;
    double lengthMs = 0;
    KMidiFile midi;
    std::unique_ptr<KMciVideo> video;
    DWORD timeFormat = MCI_FORMAT_MILLISECONDS;
    bool playing = false;
    bool paused = false;
    DWORD position = 0; // while not playing
    DWORD playFrom = 0;
    DWORD playTo = 0;
    DWORD playStart = 0;
    uint64_t endEvent = 0;
    bool noticePending = false;
    HWND noticeWindow;
};

// Each device has its own heap block, so its address stays the same while the map changes, which
// the mix renderer's raw pointer relies on. Numbers count up from 1, and a close does not give its
// number back.
struct KMciTable {
    std::map<MCIDEVICEID, std::unique_ptr<KMciDevice>> devices;
    MCIDEVICEID nextId = 1;
};

KMciTable& Table() {
    static KMciTable table;
    return table;
}

DWORD Length(const KMciDevice& device) {
    return static_cast<DWORD>(device.lengthMs + 0.5);
}

// Positions cross the command interface in the device's time format; the time line runs in ms.
DWORD ToMs(const KMciDevice& device, DWORD value) {
    return device.video && device.timeFormat == MCI_FORMAT_FRAMES ? device.video->FramesToMs(value) : value;
}

DWORD FromMs(const KMciDevice& device, DWORD ms) {
    return device.video && device.timeFormat == MCI_FORMAT_FRAMES ? device.video->MsToFrames(ms) : ms;
}

// Disc frames (1/75 s) and the time line's milliseconds, each rounded to the nearest, so that a frame
// comes back as itself.
DWORD MsOfFrame(uint64_t frame) {
    // Frame 1 gives (1000 + 37) / 75 = 13 ms, and 13 ms gives (975 + 500) / 1000 = 1 again.
    return static_cast<DWORD>((frame * 1000 + kCdFramesPerSecond / 2) / kCdFramesPerSecond);
}
uint32_t FrameOfMs(DWORD ms) {
    return static_cast<uint32_t>((uint64_t(ms) * kCdFramesPerSecond + 500) / 1000);
}

// Minutes in the low byte, then seconds, then frames: 4660 is 62 seconds and 10 frames, packed as
// 0x0A0201. Minutes stop at 255 so that they cannot spill into the seconds.
DWORD PackMsf(uint32_t frame) {
    const uint32_t minutes = frame / (60 * kCdFramesPerSecond);
    const uint32_t seconds = frame / kCdFramesPerSecond % 60;
    return std::min<uint32_t>(minutes, 255) | seconds << 8 | (frame % kCdFramesPerSecond) << 16;
}
// The reverse of PackMsf, without a range check: 75 seconds simply count as 1:15.
uint32_t FrameOfMsf(DWORD msf) {
    return ((msf & 0xFF) * 60 + ((msf >> 8) & 0xFF)) * kCdFramesPerSecond + ((msf >> 16) & 0xFF);
}

// A position the caller gave in the device's time format, on the time line. On a disc, a TMSF position on a
// track past the last is the end of the disc when it ends a range (`isEnd`), else out of range, as track 0
// is.
bool TimelineOfPosition(const KMciDevice& device, DWORD value, bool isEnd, DWORD& ms) {
    if (!device.disc || device.timeFormat == MCI_FORMAT_MILLISECONDS) {
        ms = ToMs(device, value);
        return true;
    }
    if (device.timeFormat == MCI_FORMAT_MSF) {
        ms = MsOfFrame(FrameOfMsf(value));
        return true;
    }
    // TMSF has the track in the low byte and an MSF offset above it: 0x00050002 is track 2 at 5
    // seconds, 375 frames past its start. The offset is not held to the track's length, so it can
    // reach into later tracks; the callers compare the result with the disc's length.
    const size_t track = value & 0xFF;
    if (track == 0)
        return false;
    if (track > device.disc->tracks.size()) {
        ms = Length(device);
        return isEnd;
    }
    ms = MsOfFrame(device.disc->tracks[track - 1].startFrame + FrameOfMsf(value >> 8));
    return true;
}

// The track that holds a disc frame (the last one that starts at or before it), 1-based.
size_t TrackAtFrame(const KCdDisc& disc, uint32_t frame) {
    // Starting from 1 puts the two seconds before the first track into track 1 as well. Of tracks
    // with the same start, the later one is taken.
    size_t track = 1;
    for (size_t i = 0; i < disc.tracks.size(); ++i)
        if (disc.tracks[i].startFrame <= frame)
            track = i + 1;
    return track;
}

// A time line position in the device's time format.
DWORD PositionInFormat(const KMciDevice& device, DWORD ms) {
    if (!device.disc || device.timeFormat == MCI_FORMAT_MILLISECONDS)
        return FromMs(device, ms);
    const uint32_t frame = FrameOfMs(ms);
    if (device.timeFormat == MCI_FORMAT_MSF)
        return PackMsf(frame);
    const size_t track = TrackAtFrame(*device.disc, frame);
    const uint32_t start = device.disc->tracks[track - 1].startFrame;
    // The clamp gives 0:00:00 for a frame before track 1, where the subtraction would wrap.
    return static_cast<DWORD>(track) | PackMsf(frame - std::min(frame, start)) << 8;
}

// A length in the device's time format (TMSF lengths are given as MSF).
DWORD LengthInFormat(const KMciDevice& device, uint32_t frames) {
    return device.timeFormat == MCI_FORMAT_MILLISECONDS ? MsOfFrame(frames) : PackMsf(frames);
}

DWORD PositionNow(const KMciDevice& device) {
    if (!device.playing)
        return device.position;
    // The unsigned difference stays right when the millisecond clock wraps. A play from 1000 to
    // 5000 stands at 3500 after 2500 ms and is held at 5000 until its end event runs.
    const DWORD elapsed = MixNow() - device.playStart;
    return std::min(device.playTo, device.playFrom + elapsed);
}

// Renders the play's sound due by `upTo` into the synthesizer's line of the mix.
void RenderSynth(KMciDevice& device, DWORD upTo) {
    if (!device.synth || !device.playing || !IsMixRendering())
        return;
    // The time due is held to the play's range, so no sound runs past playTo. framesRendered
    // carries over between calls, so each one adds only what is new and repeating an upTo adds
    // nothing. upTo must not lie before playStart, as the difference is unsigned.
    const DWORD elapsed = std::min<DWORD>(upTo - device.playStart, device.playTo - device.playFrom);
    const uint64_t target = uint64_t(elapsed) * kMixRate / 1000;
    std::vector<int16_t> block;
    while (device.framesRendered < target) {
        // Events due by the block's first frame are sent before it is rendered, so a note can
        // start late by less than one block of 256 frames.
        const double now = device.playFrom + double(device.framesRendered) * 1000.0 / kMixRate;
        const std::vector<KMidiEvent>& events = device.midi.events;
        while (device.nextEvent < events.size() && events[device.nextEvent].ms <= now)
            SendEvent(device.synth->synth, events[device.nextEvent++]);
        const uint64_t frames = std::min<uint64_t>(target - device.framesRendered, 256);
        block.assign(frames * 2, 0);
        fluid_synth_write_s16(device.synth->synth, static_cast<int>(frames), block.data(), 0, 2, block.data(),
                              1, 2);
        AddToMix(KMixLine::Synthesizer, device.playMixFrame + device.framesRendered, block.data(), frames);
        device.framesRendered += frames;
    }
}

// Renders the disc's sound due by `upTo` into the compact-disc line: each stretch from the track file
// that holds it, silence between and outside tracks.
void RenderDisc(KMciDevice& device, DWORD upTo) {
    if (!device.disc || !device.playing || !IsMixRendering())
        return;
    const DWORD elapsed = std::min<DWORD>(upTo - device.playStart, device.playTo - device.playFrom);
    const uint64_t target = uint64_t(elapsed) * kMixRate / 1000;
    const uint64_t first = uint64_t(device.playFrom) * kMixRate / 1000;
    std::vector<int16_t> block;
    while (device.framesRendered < target) {
        const uint64_t at = first + device.framesRendered;
        uint64_t frames = std::min<uint64_t>(target - device.framesRendered, 4096);
        const KCdTrack* track = nullptr;
        int number = 0;
        // Passes over tracks that end at or before this point, those of no length included, and
        // stops at the first one left. That track holds the point or lies ahead, and the stretch
        // is cut at its end or its start. With track 1 at 150 * 588 = 88200, a stretch from 86016
        // is cut from 4096 to 2184 frames. After the last track the stretch stays silent.
        for (const KCdTrack& t : device.disc->tracks) {
            const uint64_t start = uint64_t(t.startFrame) * kCdSamplesPerFrame;
            const uint64_t end = start + uint64_t(t.lengthFrames) * kCdSamplesPerFrame;
            ++number;
            if (at >= end)
                continue;
            if (at >= start) {
                track = &t;
                frames = std::min(frames, end - at);
            } else {
                frames = std::min(frames, start - at);
            }
            break;
        }
        block.assign(frames * 2, 0);
        if (track && !track->path.empty()) {
            const uint64_t offset = at - uint64_t(track->startFrame) * kCdSamplesPerFrame;
            KDiscReading& reading = device.reading;
            // The file is opened once on entering a track. One that does not open leaves a null
            // reader under the same number, so it is not tried again for each block and the
            // stretch stays silent.
            if (reading.track != number) {
                reading.reader = KSoundFileReader::OpenFile(track->path);
                reading.track = number;
                reading.next = 0;
            }
            // Consecutive stretches read on without a seek; only a jump needs one. After a short
            // read the rest of the block keeps its zeros.
            if (reading.reader && (reading.next == offset || reading.reader->Seek(offset))) {
                reading.next = offset + reading.reader->Read(block.data(), frames);
            }
        }
        AddToMix(KMixLine::CompactDisc, device.playMixFrame + device.framesRendered, block.data(), frames);
        device.framesRendered += frames;
    }
}

void RenderPlay(KMciDevice& device, DWORD upTo) {
    RenderSynth(device, upTo);
    RenderDisc(device, upTo);
}

// A new play starts with every note off and the channels' settings of the events before it.
void StartSynth(KMciDevice& device) {
    if (!device.synth)
        return;
    fluid_synth_system_reset(device.synth->synth);
    const std::vector<KMidiEvent>& events = device.midi.events;
    device.nextEvent = 0;
    // Programs, controllers and bends from before the start are replayed at once, but notes are
    // not: for a play from 5000, a program change at 1000 takes effect and a note begun at 4900
    // stays out. Events exactly at playFrom are left to RenderSynth.
    while (device.nextEvent < events.size() && events[device.nextEvent].ms < device.playFrom) {
        const KMidiEvent& event = events[device.nextEvent++];
        if ((event.status & 0xF0) != 0x80 && (event.status & 0xF0) != 0x90)
            SendEvent(device.synth->synth, event);
    }
}

// playFrom and playStart must be set already: the first chooses the events to replay, the second
// places the play in the mix.
void StartRendering(KMciDevice& device) {
    StartSynth(device);
    device.framesRendered = 0;
    device.playMixFrame = MixFrameAtClock(device.playStart);
}

void PostNotice(MCIDEVICEID id, KMciDevice& device, UINT code) {
    // Callers need not know whether a notice is pending, as without one nothing is sent. The flag
    // drops before the message is posted, so a request is answered once.
    if (!device.noticePending)
        return;
    device.noticePending = false;
    LogEvent(KLogRecord("mci_notify").Int("device", id).Int("notice", code));
    if (device.noticeWindow)
        PostMessageA(device.noticeWindow, MM_MCINOTIFY, code, static_cast<LPARAM>(id));
}

void TakeNotice(KMciDevice& device, DWORD_PTR flags, const void* parameters) {
    if (!(flags & MCI_NOTIFY) || !parameters)
        return;
    // This overwrites an earlier request, so callers answer that one with PostNotice first. MCI
    // parameter blocks begin with dwCallback, whose low 32 bits are taken as the window.
    device.noticePending = true;
    device.noticeWindow =
        HWND(static_cast<uint32_t>(static_cast<const MCI_GENERIC_PARMS*>(parameters)->dwCallback));
}

// A command that completes at once answers its own notice now.
void NoticeOfImmediateCommand(MCIDEVICEID id, KMciDevice& device, DWORD_PTR flags, const void* parameters) {
    if (!(flags & MCI_NOTIFY))
        return;
    // A play under way goes on, but its own notice ends here as SUPERSEDED, and its end will then
    // post nothing.
    PostNotice(id, device, MCI_NOTIFY_SUPERSEDED);
    TakeNotice(device, flags, parameters);
    PostNotice(id, device, MCI_NOTIFY_SUCCESSFUL);
}

void StopPlaying(KMciDevice& device) {
    if (!device.playing)
        return;
    // The sound up to now and the position are taken while playing is still set, because both
    // functions look at it. The end event is cancelled, or it could later finish a play started in
    // the meantime.
    RenderPlay(device, MixNow());
    if (device.synth)
        fluid_synth_all_notes_off(device.synth->synth, -1);
    device.position = PositionNow(device);
    device.playing = false;
    CancelClockEvent(device.endEvent);
    if (device.video)
        device.video->Stop(device.position);
}

// Takes a number and not a pointer, so that an event for a device no longer there does nothing.
// Rendering and position use the planned end instead of the clock, so a late event still leaves
// the device exactly at playTo.
void PlayEnded(MCIDEVICEID id) {
    auto found = Table().devices.find(id);
    if (found == Table().devices.end() || !found->second->playing)
        return;
    KMciDevice& device = *found->second;
    RenderPlay(device, device.playStart + (device.playTo - device.playFrom));
    device.playing = false;
    device.position = device.playTo;
    if (device.video) {
        device.video->Stop(device.position);
        device.video->ShowAt(device.position);
    }
    PostNotice(id, device, MCI_NOTIFY_SUCCESSFUL);
}

MCIERROR Open(DWORD_PTR flags, MCI_OPEN_PARMSA* open) {
    if (!open)
        return MCIERR_NULL_PARAMETER_BLOCK;
    const bool typed = (flags & MCI_OPEN_TYPE) && open->lpstrDeviceType;
    const bool element = (flags & MCI_OPEN_ELEMENT) && open->lpstrElementName;
    if (!typed && !element)
        return MCIERR_MISSING_PARAMETER;
    // Without a type the element's extension chooses the device.
    const KMciVideoKind videoKind =
        typed ? MciVideoKindOfType(open->lpstrDeviceType) : MciVideoKindOfFile(open->lpstrElementName);
    const bool sequencer = typed ? strcasecmp(open->lpstrDeviceType, "sequencer") == 0
                                 : MciVideoKindOfFile(open->lpstrElementName) == KMciVideoKind::None &&
                                       (EndsWithMidi(open->lpstrElementName));
    auto device = std::make_unique<KMciDevice>();
    device->type = typed ? open->lpstrDeviceType : sequencer ? "sequencer" : "video";
    if (videoKind != KMciVideoKind::None) {
        if (!element)
            return MCIERR_MISSING_PARAMETER;
        // The longer animation block is read only when its flag is set and the device is an
        // animation; a caller may pass a shorter one otherwise.
        const HWND parent = (flags & MCI_ANIM_OPEN_PARENT) && videoKind == KMciVideoKind::Animation
                                ? reinterpret_cast<MCI_ANIM_OPEN_PARMSA*>(open)->hWndParent
                                : HWND();
        MCIERROR error = 0;
        device->video = KMciVideo::Open(videoKind, open->lpstrElementName, parent, error);
        if (!device->video)
            return error;
        device->lengthMs = device->video->LengthMs();
        device->timeFormat = MCI_FORMAT_FRAMES;
        PrepareMix();
    } else if (sequencer) {
        if (!(flags & MCI_OPEN_ELEMENT) || !open->lpstrElementName)
            return MCIERR_MISSING_PARAMETER;
        std::vector<uint8_t> bytes;
        if (!ReadMciElement(open->lpstrElementName, kMaxMidiFileBytes, bytes))
            return MCIERR_FILE_NOT_FOUND;
        std::string error;
        if (!ReadMidiFile(bytes.data(), bytes.size(), device->midi, error))
            return MCIERR_INVALID_FILE;
        device->lengthMs = device->midi.lengthMs;
        PrepareMix();
        // Notes are rendered only into a mix that is recorded or heard; the time line runs the same without
        // them.
        if (IsMixRendering())
            device->synth = MakeSynth();
    } else if (typed && strcasecmp(open->lpstrDeviceType, "cdaudio") == 0) {
        device->disc = std::make_unique<KCdDisc>();
        if (!ReadCdDisc(*device->disc))
            return MCIERR_HARDWARE; // no CD-ROM drive, or no track files on it
        device->lengthMs = MsOfFrame(device->disc->EndFrame());
        device->position = MsOfFrame(kCdFirstTrackFrame); // a disc stands at the start of track 1
        PrepareMix();
    } else {
        return MCIERR_INVALID_DEVICE_NAME;
    }
    // The failing cases have returned by now, so a number is spent and wDeviceID written only for
    // a device that did open.
    const MCIDEVICEID id = Table().nextId++;
    open->wDeviceID = id;
    KMciDevice& made = *device;
    // The renderer keeps a raw pointer. Moving the unique_ptr into the table does not move the
    // device, and MCI_CLOSE removes the renderer before it erases the device.
    KMciDevice* raw = device.get();
    made.rendererId = AddMixRenderer([raw](DWORD upTo) { RenderPlay(*raw, upTo); });
    Table().devices.emplace(id, std::move(device));
    NoticeOfImmediateCommand(id, made, flags, open);
    return 0;
}

MCIERROR Play(MCIDEVICEID id, KMciDevice& device, DWORD_PTR flags, const MCI_PLAY_PARMS* play) {
    const DWORD length = Length(device);
    // Without MCI_FROM a play goes on from where the device stands, which is how a paused one
    // continues. The range checks come before anything is changed, so a refused play leaves a
    // running one as it was.
    DWORD from = PositionNow(device);
    DWORD to = length;
    if ((flags & MCI_FROM) && play && !TimelineOfPosition(device, play->dwFrom, false, from))
        return MCIERR_OUTOFRANGE;
    if ((flags & MCI_TO) && play && !TimelineOfPosition(device, play->dwTo, true, to))
        return MCIERR_OUTOFRANGE;
    if (from > length)
        return MCIERR_OUTOFRANGE;
    // A range past the end plays to the end.
    to = std::min(to, length);
    if (from > to)
        return MCIERR_OUTOFRANGE;
    // The old request has to be answered before TakeNotice puts the new one in its place.
    if (device.playing)
        PostNotice(id, device, MCI_NOTIFY_ABORTED);
    else if (flags & MCI_NOTIFY)
        PostNotice(id, device, MCI_NOTIFY_SUPERSEDED);
    StopPlaying(device);
    TakeNotice(device, flags, play);
    device.playing = true;
    device.paused = false;
    device.playFrom = from;
    device.playTo = to;
    // Read once and shared by the mix, the video and the end event, so that they agree. A play
    // from 1000 to 4000 ends 3000 ms after it; an empty range ends at playStart itself.
    device.playStart = MixNow();
    StartRendering(device);
    if (device.video)
        device.video->Play(id, from, to, device.playStart, device.noticeWindow);
    device.endEvent = ScheduleClockEvent(device.playStart + (to - from), [id] { PlayEnded(id); });
    return 0;
}

MCIERROR Status(KMciDevice& device, DWORD_PTR flags, MCI_STATUS_PARMS* status) {
    if (!status)
        return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_STATUS_ITEM))
        return MCIERR_MISSING_PARAMETER;
    const KCdDisc* disc = device.disc.get();
    // A track named on a disc: 1 up to the number of tracks.
    const bool trackNamed = disc && (flags & MCI_TRACK);
    if (trackNamed && (status->dwTrack == 0 || status->dwTrack > disc->tracks.size()))
        return MCIERR_OUTOFRANGE;
    const KCdTrack* track = trackNamed ? &disc->tracks[status->dwTrack - 1] : nullptr;
    switch (status->dwItem) {
    case MCI_STATUS_LENGTH:
        // A disc's length leaves out the two seconds before track 1: an end at frame 18150 gives
        // 18000, or 4:00 in MSF.
        if (disc)
            status->dwReturn =
                LengthInFormat(device, track ? track->lengthFrames : disc->EndFrame() - kCdFirstTrackFrame);
        else
            status->dwReturn = FromMs(device, Length(device));
        return 0;
    case MCI_STATUS_POSITION:
        // In TMSF a track's start is the bare track number with the offset bytes 0. Going through
        // TrackAtFrame could name a later track when two share a start.
        if (track && device.timeFormat == MCI_FORMAT_TMSF)
            status->dwReturn = status->dwTrack;
        else if (track)
            status->dwReturn = PositionInFormat(device, MsOfFrame(track->startFrame));
        else
            status->dwReturn = PositionInFormat(device, PositionNow(device));
        return 0;
    case MCI_STATUS_NUMBER_OF_TRACKS:
        status->dwReturn = disc ? disc->tracks.size() : 1;
        return 0;
    case MCI_STATUS_MODE:
        status->dwReturn = device.playing ? MCI_MODE_PLAY : device.paused ? MCI_MODE_PAUSE : MCI_MODE_STOP;
        return 0;
    case MCI_STATUS_READY:
        status->dwReturn = TRUE;
        return 0;
    case MCI_STATUS_TIME_FORMAT:
        status->dwReturn = device.timeFormat;
        return 0;
    case MCI_SEQ_STATUS_PORT:
        if (disc)
            return MCIERR_UNSUPPORTED_FUNCTION;
        status->dwReturn = MIDI_MAPPER;
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

MCIERROR Command(MCIDEVICEID id, KMciDevice& device, UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
    void* block = reinterpret_cast<void*>(parameters);
    switch (message) {
    case MCI_PLAY:
        return Play(id, device, flags, static_cast<const MCI_PLAY_PARMS*>(block));
    case MCI_STOP:
    case MCI_PAUSE:
        // The pending notice is answered before the play stops. The position is kept, so a play
        // without MCI_FROM goes on from it after either command; only the reported mode tells a
        // pause from a stop.
        PostNotice(id, device, MCI_NOTIFY_ABORTED);
        StopPlaying(device);
        device.paused = message == MCI_PAUSE;
        NoticeOfImmediateCommand(id, device, flags, block);
        return 0;
    case MCI_SEEK: {
        const auto* seek = static_cast<const MCI_SEEK_PARMS*>(block);
        // The target for MCI_SEEK_TO_START: 2000 ms on a disc, 0 elsewhere. MCI_SEEK_TO_END is
        // tested before MCI_TO, and the range is checked before a running play is cut.
        DWORD to = device.disc ? MsOfFrame(kCdFirstTrackFrame) : 0;
        if (flags & MCI_SEEK_TO_END)
            to = Length(device);
        else if ((flags & MCI_TO) && seek) {
            if (!TimelineOfPosition(device, seek->dwTo, false, to))
                return MCIERR_OUTOFRANGE;
        } else if (!(flags & MCI_SEEK_TO_START))
            return MCIERR_MISSING_PARAMETER;
        if (to > Length(device))
            return MCIERR_OUTOFRANGE;
        PostNotice(id, device, MCI_NOTIFY_ABORTED);
        StopPlaying(device);
        device.paused = false;
        device.position = to;
        if (device.video)
            device.video->ShowAt(to);
        NoticeOfImmediateCommand(id, device, flags, block);
        return 0;
    }
    case MCI_SET: {
        const auto* set = static_cast<const MCI_SET_PARMS*>(block);
        if (flags & MCI_SET_TIME_FORMAT) {
            if (!set)
                return MCIERR_NULL_PARAMETER_BLOCK;
            const DWORD format = set->dwTimeFormat;
            const bool discFormat = format == MCI_FORMAT_MSF || format == MCI_FORMAT_TMSF;
            const bool videoFormat = format == MCI_FORMAT_FRAMES;
            // Milliseconds suit each device, MSF and TMSF only a disc, frames only a video. The
            // stored position does not change with the format, since it is in ms.
            if (format != MCI_FORMAT_MILLISECONDS && !(device.disc && discFormat) && !(device.video && videoFormat))
                return MCIERR_BAD_TIME_FORMAT;
            device.timeFormat = set->dwTimeFormat;
        }
        NoticeOfImmediateCommand(id, device, flags, block);
        return 0;
    }
    case MCI_STATUS: {
        const MCIERROR result = Status(device, flags, static_cast<MCI_STATUS_PARMS*>(block));
        // Only a status that worked answers with a notice; a failed one reports through its result
        // and leaves an older notice pending.
        if (result == 0)
            NoticeOfImmediateCommand(id, device, flags, block);
        return result;
    }
    case MCI_WINDOW:
    case MCI_WHERE:
    case MCI_PUT:
    case MCI_UPDATE:
    case MCI_SETVIDEO: {
        if (!device.video)
            return MCIERR_UNSUPPORTED_FUNCTION;
        const MCIERROR result = device.video->Command(id, message, flags, block);
        if (result == 0)
            NoticeOfImmediateCommand(id, device, flags, block);
        return result;
    }
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

// The rectangle or window a video command names, for the log.
void AddVideoFields(KLogRecord& record, UINT message, DWORD_PTR parameters) {
    if (!parameters)
        return;
    if (message == MCI_WHERE || message == MCI_PUT)
        record.Rect("rect", reinterpret_cast<const MCI_DGV_RECT_PARMS*>(parameters)->rc);
    else if (message == MCI_WINDOW)
        record.Int("window", reinterpret_cast<const MCI_DGV_WINDOW_PARMSA*>(parameters)->hWnd.id);
}

} // namespace

MCIERROR mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters) {
    MCIERROR result = 0;
    if (message == MCI_OPEN) {
        result = Open(flags, reinterpret_cast<MCI_OPEN_PARMSA*>(parameters));
    } else {
        auto found = Table().devices.find(id);
        if (found == Table().devices.end()) {
            result = MCIERR_INVALID_DEVICE_ID;
        } else if (message == MCI_CLOSE) {
            KMciDevice& device = *found->second;
            // The order matters: the notice is answered and the play stopped while the device
            // exists, and the renderer is removed before the erase frees what it points to. The
            // reference must not be used after that.
            PostNotice(id, device, MCI_NOTIFY_ABORTED);
            StopPlaying(device);
            NoticeOfImmediateCommand(id, device, flags, reinterpret_cast<void*>(parameters));
            RemoveMixRenderer(device.rendererId);
            Table().devices.erase(found);
        } else {
            result = Command(id, *found->second, message, flags, parameters);
        }
    }
    KLogRecord record("mci");
    record.Int("device", id)
        .Int("command", message)
        .Int("flags", static_cast<int64_t>(flags))
        .Int("result", result);
    if (result == 0)
        AddVideoFields(record, message, parameters);
    LogEvent(record);
    return result;
}

void ResetMciDevices() {
    // Plays are cut without a notice here; their end events are cancelled before the devices go.
    for (auto& [id, device] : Table().devices)
        if (device->playing)
            CancelClockEvent(device->endEvent);
    Table().devices.clear();
}

UINT midiOutGetNumDevs() {
    return 1;
}

MMRESULT midiOutGetDevCapsA(UINT_PTR deviceId, MIDIOUTCAPSA* caps, UINT size) {
    if (deviceId != 0 && deviceId != MIDI_MAPPER && deviceId != UINT_PTR(-1))
        return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(MIDIOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    std::memset(caps, 0, sizeof(MIDIOUTCAPSA));
    // The cleared block supplies the terminating zero, as strncpy copies at most MAXPNAMELEN - 1
    // characters.
    std::strncpy(caps->szPname, "Synthesizer", MAXPNAMELEN - 1);
    caps->wTechnology = 7; // a software synthesizer
    caps->wVoices = 64;
    caps->wNotes = 64;
    // One bit for each of the 16 MIDI channels.
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}
