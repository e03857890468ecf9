/*
 * Runs three sound channels and their mixer lines. A play call first stops what its channel holds,
 * then records the codes of the object to be told, and only then opens and starts the player, so
 * that notices find the right receiver. Volume changes scale the mixer level saved at
 * construction. A ramp is a chain of delayed actions which the manager posts to itself and which
 * HandleAction turns back into ramp steps. The destructor takes the players down before it deletes
 * an owned source and puts the saved levels back.
 */
#include "media/QRVSoundManager.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "media/QRVCDAudioPlayer.h"
#include "media/QRVMidiPlayer.h"
#include "media/QRVSoundObjects.h"
#include "media/QRVWavePlayer.h"
#include "media/QRVWaveSource.h"
#include "model/QRVObject.h"
#include "platform/WinMM.h"
#include "platform/WinTime.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kFullPercent = 100;

int32_t ClampVolume(int32_t volume) {
    return std::clamp(volume, 0, 100);
}

// The right side goes into the high word and the left into the low one: left 100 and right 50 give
// 0x00320064.
uint32_t PackLevel(uint32_t left, uint32_t right) {
    return (right << 16) | (left & 0xFFFF);
}

// Runs `use` on each volume control of the line on each mixer until it answers true.
template <class Use> bool ForEachVolumeControl(uint32_t componentType, Use use) {
    const UINT mixers = mixerGetNumDevs();
    for (UINT device = 0; device < mixers; ++device) {
        MIXERCAPSA caps;
        if (mixerGetDevCapsA(device, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
            continue;
        // The device number stands in for an opened mixer handle, which the mixer functions
        // accept, so there is nothing to close on the many ways out of the loop.
        const HMIXEROBJ mixer(device);
        MIXERLINEA line{};
        line.cbStruct = sizeof(line);
        line.dwComponentType = componentType;
        if (mixerGetLineInfoA(mixer, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) !=
                MMSYSERR_NOERROR ||
            line.cControls == 0)
            continue;
        std::vector<MIXERCONTROLA> controls(line.cControls);
        MIXERLINECONTROLSA request{sizeof(request), line.dwLineID,         0,
                                   line.cControls,  sizeof(MIXERCONTROLA), controls.data()};
        if (mixerGetLineControlsA(mixer, &request, MIXER_GETLINECONTROLSF_ALL) != MMSYSERR_NOERROR)
            continue;
        for (const MIXERCONTROLA& control : controls) {
            if (control.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
                continue;
            const DWORD channels = std::max<DWORD>(line.cChannels, 1);
            // One value for each channel and item, and at least one in all, so that values[0]
            // exists for the callbacks even when the line reports no channels.
            std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channels *
                                                             std::max<DWORD>(control.cMultipleItems, 1));
            MIXERCONTROLDETAILS details{sizeof(details),
                                        control.dwControlID,
                                        channels,
                                        control.cMultipleItems,
                                        sizeof(MIXERCONTROLDETAILS_UNSIGNED),
                                        values.data()};
            if (mixerGetControlDetailsA(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
                continue;
            // The details point into the values, so what the callback writes there is what a
            // following set call sends. A false answer moves the search on to the next control.
            if (use(mixer, details, values))
                return true;
        }
    }
    return false;
}

} // namespace

int setMixerLineVolume(uint32_t componentType, uint32_t left, uint32_t right) {
    return ForEachVolumeControl(componentType,
                                [&](HMIXEROBJ mixer, MIXERCONTROLDETAILS& details,
                                    std::vector<MIXERCONTROLDETAILS_UNSIGNED>& values) {
                                    // Turns a percentage into the mixer's 16-bit scale, rounding
                                    // down: 50 gives 50 * 65535 / 100 = 32767.
                                    values[0].dwValue = left * 0xFFFF / kFullPercent;
                                    if (details.cChannels > 1)
                                        values[1].dwValue = right * 0xFFFF / kFullPercent;
                                    return mixerSetControlDetails(mixer, &details,
                                                                  MIXER_SETCONTROLDETAILSF_VALUE) ==
                                           MMSYSERR_NOERROR;
                                })
               ? 1
               : 0;
}

int getMixerLineVolume(uint32_t componentType, uint32_t& left, uint32_t& right) {
    return ForEachVolumeControl(componentType,
                                [&](HMIXEROBJ, MIXERCONTROLDETAILS& details,
                                    std::vector<MIXERCONTROLDETAILS_UNSIGNED>& values) {
                                    left = values[0].dwValue * kFullPercent / 0xFFFF;
                                    // A line with one channel reports its single value for both
                                    // sides.
                                    right = details.cChannels > 1 ? values[1].dwValue * kFullPercent / 0xFFFF
                                                                  : left;
                                    return true;
                                })
               ? 1
               : 0;
}

QRVSoundManager::QRVSoundManager()
    : QRVActionReceiver(QRVObjectCode::None().GetClassWord(), kNumber),
      m_wavePlayer(std::make_unique<QRVWavePlayer>()), m_midiPlayer(std::make_unique<QRVMidiPlayer>()) {
    // The player routes actions for (0,0,2) here itself; no registration is needed.
    SaveMixerVolumes();
}

// The wave player is stopped before it is closed, and failures are swallowed because an exception
// leaving a destructor ends the program. An owned source is deleted only after the player that
// reads it is gone, and the mixer levels come back last, when the players can no longer sound at
// them.
QRVSoundManager::~QRVSoundManager() {
    try {
        if (m_wavePlayer->IsOpen()) {
            if (m_wavePlayer->IsPlaying())
                m_wavePlayer->Stop();
            m_wavePlayer->Close();
        }
    } catch (...) {
        // The device's failure while everything goes away changes nothing.
    }
    try {
        m_wavePlayer.reset();
        m_midiPlayer.reset();
        m_cdAudioPlayer.reset();
    } catch (...) {
    }
    m_midiObject.reset();
    if (m_ownsWaveSource)
        delete m_waveSource;
    m_waveSource = nullptr;
    RestoreMixerVolumes();
}

// Takes the object's codes and not its pointer, so a notice can be sent later without touching the
// object. A null object gives a reference of None codes, which Notify drops.
QRVSoundManager::ObjectRef QRVSoundManager::RefOf(QRVObject* object) {
    ObjectRef ref;
    if (!object)
        return ref;
    ref.objectCode = object->GetCode();
    object->GetPageCode(ref.pageCode);
    object->GetViewCode(ref.viewCode);
    return ref;
}

// ---- Wave channel ----

void QRVSoundManager::StopWaveChannel() {
    if (!m_waveSource)
        return;
    // The members are cleared before the player is stopped, so code reached from Stop or Close
    // that asks for another stop finds the channel empty. The local copies then make sure an owned
    // source is deleted once, after the player has let go of it.
    QRVWaveSource* source = m_waveSource;
    const bool owned = m_ownsWaveSource != 0;
    m_waveSource = nullptr;
    m_ownsWaveSource = 0;
    if (m_wavePlayer->IsOpen()) {
        if (m_wavePlayer->IsPlaying())
            m_wavePlayer->Stop();
        m_wavePlayer->Close();
    }
    if (owned)
        delete source;
}

int32_t QRVSoundManager::PlayWave(QRVWaveSource* source, int32_t& handle, QRVObject* object, int32_t loops,
                                  uint32_t from, uint32_t to) {
    StopWaveChannel();
    // A ramp belongs to the sound it was started for. The new sound keeps the volume the ramp had
    // reached, and a step still waiting finds nothing to do.
    m_waveRamp.running = false;
    m_waveRef = RefOf(object);
    // The counter moves on with each call, so a handle matches only the latest play, and a late
    // stop or fade for an older sound leaves the new one alone. The caller gets a handle even when
    // the opening fails.
    handle = ++m_playHandleCounter;
    // The channel holds the source while it opens: a wave error raised by the opening leaves it here, to
    // be deleted by the next stop. A plain failure gives it back to the caller.
    m_waveSource = source;
    m_ownsWaveSource = 1;
    if (!m_wavePlayer->Open(source, loops, from, to)) {
        m_waveSource = nullptr;
        m_ownsWaveSource = 0;
        return 0;
    }
    m_wavePlayer->Start();
    // Endless looping has no total length to report.
    if (loops == -1)
        return -1;
    const WAVEFORMATEX* format = source->GetFormat();
    const uint64_t bytes = m_wavePlayer->GetEndByte() - m_wavePlayer->GetStartByte();
    // Bytes become milliseconds for one pass, and the passes are multiplied in below. 88200 bytes
    // at 44100 bytes a second last 2000 ms; loops counts the repeats after the first pass, so a
    // value of 2 gives 3 * 2000 = 6000 ms. A missing format or a zero rate gives 0 and avoids the
    // division.
    const uint64_t length = format && format->nAvgBytesPerSec ? bytes * 1000 / format->nAvgBytesPerSec : 0;
    return static_cast<int32_t>(length * static_cast<uint64_t>(loops + 1));
}

// Plays a source that stays the caller's: the channel does not delete it, so it has to outlive its
// time here. The caller can take it back with StopWave or ReleaseWaveSource before destroying it.
int32_t QRVSoundManager::PlayVideoSound(QRVWaveSource* source, QRVObject* object, int32_t loops,
                                        uint32_t from, uint32_t to) {
    StopWaveChannel();
    m_waveRamp.running = false;
    m_waveRef = RefOf(object);
    if (!object)
        m_waveRef.objectCode = QRVObjectCode::None();
    // A channel a faded stop left silent is heard again; a volume an action set stays.
    if (m_waveFadedOut && m_waveVolume == 0)
        SetWaveVolume(100);
    m_waveSource = source;
    m_ownsWaveSource = 0;
    if (!m_wavePlayer->Open(source, loops, from, to)) {
        m_waveSource = nullptr;
        return 0;
    }
    // No handle is given out, but the counter still moves, so that a handle from an earlier
    // PlayWave cannot stop or fade the video's sound.
    ++m_playHandleCounter;
    m_wavePlayer->Start();
    if (loops == -1)
        return -1;
    const WAVEFORMATEX* format = source->GetFormat();
    const uint64_t bytes = m_wavePlayer->GetEndByte() - m_wavePlayer->GetStartByte();
    const uint64_t length = format && format->nAvgBytesPerSec ? bytes * 1000 / format->nAvgBytesPerSec : 0;
    return static_cast<int32_t>(length * static_cast<uint64_t>(loops + 1));
}

void QRVSoundManager::StopWave(QRVWaveSource* source) {
    // A null source means whatever the channel holds. A given one must be the current source, so a
    // former owner cannot cut off a newer sound.
    if (!m_waveSource || (source && source != m_waveSource))
        return;
    StopWaveChannel();
}

void QRVSoundManager::StopWaveForHandle(int32_t handle) {
    if (handle == m_playHandleCounter)
        StopWaveChannel();
}

int32_t QRVSoundManager::GetWavePosition(QRVWaveSource* source) {
    if (!m_waveSource || (source && source != m_waveSource))
        return -1;
    if (m_wavePlayer->IsPlaying())
        return static_cast<int32_t>(m_wavePlayer->GetPosition());
    // The answer -2 needs the source to be still in the channel; after a stop has cleared it, the
    // check above gives -1.
    return m_wavePlayer->HasFinished() ? -2 : -1;
}

// Lets go of the source only if the channel holds it now. The player is closed first because it
// may still be reading from the source. An owned source is deleted here, so the caller's pointer
// must not be used afterwards.
void QRVSoundManager::ReleaseWaveSource(QRVWaveSource* source) {
    if (!source || source != m_waveSource)
        return;
    m_wavePlayer->Close();
    if (m_ownsWaveSource)
        delete m_waveSource;
    m_waveSource = nullptr;
    m_ownsWaveSource = 0;
}

// ---- MIDI and CD-audio channels ----

int32_t QRVSoundManager::PlayMidi(QRVObject* midiObject, int32_t loops, uint32_t from, uint32_t to) {
    StopMidiChannel();
    m_midiRamp.running = false;
    m_midiRef = RefOf(midiObject);
    if (!midiObject)
        return 0;
    // The channel plays from a copy of its own, which it holds until the next stop. The type is
    // checked before the copy is stored, so an object of another kind leaves the channel empty.
    std::unique_ptr<QRVObject> clone(midiObject->Clone());
    auto* midi = dynamic_cast<QRVMidiObject*>(clone.get());
    if (!midi)
        return 0;
    m_midiObject = std::move(clone);
    KXString path;
    // The raw pointer is still good after the move above, which hands over ownership and leaves
    // the object where it is. The steps run in this order and the first failure ends them with 0;
    // the copy then stays until the next stop.
    if (!midi->GetFilePath(path) || !m_midiPlayer->OpenFile(path) || !m_midiPlayer->Play(loops, from, to))
        return 0;
    return m_midiPlayer->GetDuration();
}

void QRVSoundManager::StopMidiChannel() {
    if (m_midiPlayer->IsPlaying())
        m_midiPlayer->Stop();
    if (m_midiPlayer->IsOpen())
        m_midiPlayer->Close();
    m_midiObject.reset();
}

// A null object stops whatever plays, while a given one has to be the same instance as the
// channel's copy.
void QRVSoundManager::StopMidi(QRVObject* object) {
    if (!object || (m_midiObject && object->IsSameInstance(*m_midiObject)))
        StopMidiChannel();
}

int32_t QRVSoundManager::PlayCDAudio(QRVObject* cdAudioObject, int32_t loops, uint32_t from, uint32_t to) {
    if (m_cdAudioPlayer)
        m_cdAudioPlayer->Stop(); // the ended notice goes to the object that played
    else
        m_cdAudioPlayer = std::make_unique<QRVCDAudioPlayer>();
    m_cdAudioRamp.running = false;
    m_cdAudioObject = cdAudioObject;
    // Set before Play, so that a started notice raised during it goes to the new object.
    m_cdAudioRef = RefOf(cdAudioObject);
    // A play that could not start lasts nothing.
    if (!m_cdAudioPlayer->Play(loops, from, to))
        return 0;
    return m_cdAudioPlayer->GetDuration();
}

void QRVSoundManager::StopCDAudioChannel() {
    if (m_cdAudioPlayer)
        m_cdAudioPlayer->Stop();
    // Only the pointer is cleared. The codes stay in m_cdAudioRef, so an ended notice that comes
    // late still has a receiver, while IsCDAudioObject answers false from here on.
    m_cdAudioObject = nullptr;
}

bool QRVSoundManager::IsCDAudioObject(QRVObject* object) const {
    // The stored pointer is only tested for null, as a sign that the channel has an object, and is
    // not followed.
    if (!object || !m_cdAudioObject)
        return false;
    const ObjectRef ref = RefOf(object);
    return ref.objectCode == m_cdAudioRef.objectCode && ref.pageCode == m_cdAudioRef.pageCode &&
           ref.viewCode == m_cdAudioRef.viewCode;
}

void QRVSoundManager::StopCDAudio(QRVObject* object) {
    if (!object || IsCDAudioObject(object))
        StopCDAudioChannel();
}

void QRVSoundManager::StopAll() {
    StopWaveChannel();
    StopMidiChannel();
    StopCDAudioChannel();
}

// ---- Volumes ----

QRVSoundManager::VolumeRamp& QRVSoundManager::RampOf(Channel channel) {
    switch (channel) {
    case Channel::Wave:
        return m_waveRamp;
    case Channel::Midi:
        return m_midiRamp;
    default:
        return m_cdAudioRamp;
    }
}

int32_t QRVSoundManager::VolumeOf(Channel channel) const {
    switch (channel) {
    case Channel::Wave:
        return m_waveVolume;
    case Channel::Midi:
        return m_midiVolume;
    default:
        return m_cdAudioVolume;
    }
}

// Sets the channel's mixer line to a share of its saved level, so volume 100 means the level found
// when it was saved and not the mixer's maximum. With a saved level of 80, volume 50 gives 50 * 80
// / 100 = 40 percent. Each side is scaled alone, which keeps the user's balance.
void QRVSoundManager::SetChannelVolume(Channel channel, int32_t volume) {
    volume = ClampVolume(volume);
    uint32_t saved = m_savedCDAudioLevel;
    uint32_t line = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    int32_t* store = &m_cdAudioVolume;
    if (channel == Channel::Wave) {
        saved = m_savedWaveLevel;
        line = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
        store = &m_waveVolume;
    } else if (channel == Channel::Midi) {
        saved = m_savedMidiLevel;
        line = MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
        store = &m_midiVolume;
    }
    const uint32_t left = static_cast<uint32_t>(volume) * (saved & 0xFFFF) / kFullPercent;
    const uint32_t right = static_cast<uint32_t>(volume) * (saved >> 16) / kFullPercent;
    // The result is not looked at: the volume is stored even when no mixer offers the line, so
    // ramps and relative changes go on from the right number.
    setMixerLineVolume(line, left, right);
    *store = volume;
}

void QRVSoundManager::SetWaveVolume(int32_t volume) {
    // A volume set directly is no fade of a stop, so PlayVideoSound will leave it as it is, even
    // at 0.
    m_waveFadedOut = false;
    SetChannelVolume(Channel::Wave, volume);
}

void QRVSoundManager::SetMidiVolume(int32_t volume) {
    SetChannelVolume(Channel::Midi, volume);
}

void QRVSoundManager::SetCDAudioVolume(int32_t volume) {
    SetChannelVolume(Channel::CDAudio, volume);
}

// Replaces the channel's ramp and starts from the volume reached so far, so a change of direction
// halfway makes no jump. With a duration of 0 the first step already counts as the last and sets
// the target at once.
void QRVSoundManager::StartRamp(Channel channel, uint32_t duration, int32_t target) {
    VolumeRamp& ramp = RampOf(channel);
    ramp.fromVolume = VolumeOf(channel);
    ramp.toVolume = ClampVolume(target);
    ramp.duration = duration;
    ramp.startTime = timeGetTime();
    ramp.running = true;
    StepRamp(channel);
}

void QRVSoundManager::StepRamp(Channel channel) {
    VolumeRamp& ramp = RampOf(channel);
    // A step of a ramp that ended (or that a new sound cut) finds none and stops.
    if (!ramp.running)
        return;
    // Unsigned subtraction stays right when the millisecond clock wraps: a start of 0xFFFFFFF0 and
    // a present time of 0x10 give 32 ms.
    const uint32_t elapsed = timeGetTime() - ramp.startTime;
    // This test also keeps a duration of 0 away from the division below, and it sets the exact
    // target whatever the earlier steps rounded to.
    if (elapsed >= ramp.duration) {
        SetChannelVolume(channel, ramp.toVolume);
        ramp.running = false;
        return;
    }
    // The volume follows from the time passed and not from the number of steps, so late steps do
    // not stretch the ramp. From 100 to 0 over 1000 ms, the step at 250 ms gives 100 + (-100 *
    // 250) / 1000 = 75. The product is made in 64 bits because a long duration would overflow 32.
    const int64_t volume = ramp.fromVolume + int64_t(ramp.toVolume - ramp.fromVolume) * int64_t(elapsed) /
                                                 int64_t(ramp.duration);
    SetChannelVolume(channel, static_cast<int32_t>(volume));
    if (!g_pQRVApp)
        return;
    // The next step is an action addressed to the manager itself, and HandleAction leads it back
    // here. The chain ends when a step finds the ramp finished or cut, as it then posts no other.
    auto* step = new QRVObjectAction();
    step->SetActionCode(channel == Channel::Wave   ? kStepWaveAction
                        : channel == Channel::Midi ? kStepMidiAction
                                                   : kStepCDAudioAction);
    step->SetTarget(GetCode());
    step->SetViewCode(QRVObjectCode::None());
    step->SetPageCode(QRVObjectCode::None());
    g_pQRVApp->PostDelayedAction(kRampStepMs, step, nullptr);
}

void QRVSoundManager::RampWaveVolume(uint32_t duration, int32_t target, QRVWaveSource* source,
                                     bool stopping) {
    // A null source fades whatever the channel holds; any other has to be the current one, as in
    // StopWave.
    if (source && source != m_waveSource)
        return;
    m_waveFadedOut = stopping;
    StartRamp(Channel::Wave, duration, target);
}

void QRVSoundManager::RampWaveVolumeForHandle(uint32_t duration, int32_t target, int32_t handle,
                                              bool stopping) {
    if (handle != m_playHandleCounter)
        return;
    m_waveFadedOut = stopping;
    StartRamp(Channel::Wave, duration, target);
}

void QRVSoundManager::RampMidiVolume(uint32_t duration, int32_t target, QRVObject* object) {
    // With an object given, the fade applies only while the channel holds a copy of that same
    // instance. Without one it always starts.
    if (object && (!m_midiObject || !object->IsSameInstance(*m_midiObject)))
        return;
    StartRamp(Channel::Midi, duration, target);
}

void QRVSoundManager::RampCDAudioVolume(uint32_t duration, int32_t target, QRVObject* object) {
    if (object && !IsCDAudioObject(object))
        return;
    StartRamp(Channel::CDAudio, duration, target);
}

// ---- Notices ----

void QRVSoundManager::Notify(const ObjectRef& ref, uint32_t code) {
    // A sound played without an object has None as its code, so there is nobody to tell.
    if (ref.objectCode.IsNone() || !g_pQRVApp)
        return;
    QRVObjectAction notice;
    notice.SetActionCode(code);
    notice.SetTarget(ref.objectCode);
    notice.SetViewCode(ref.viewCode);
    notice.SetPageCode(ref.pageCode);
    g_pQRVApp->DeliverAction(notice);
}

void QRVSoundManager::NotifyWaveStarted() {
    Notify(m_waveRef, kWaveStartedNotice);
}
void QRVSoundManager::NotifyWaveEnded() {
    Notify(m_waveRef, kWaveEndedNotice);
}
void QRVSoundManager::NotifyMidiStarted() {
    Notify(m_midiRef, kMidiStartedNotice);
}
void QRVSoundManager::NotifyMidiEnded() {
    Notify(m_midiRef, kMidiEndedNotice);
}
void QRVSoundManager::NotifyCDAudioStarted() {
    Notify(m_cdAudioRef, kCDAudioStartedNotice);
}
void QRVSoundManager::NotifyCDAudioEnded() {
    Notify(m_cdAudioRef, kCDAudioEndedNotice);
}

// ---- Actions ----

void QRVSoundManager::StopChannels(QRVSoundObjectAction& action) {
    // The channels are bits and can be combined: 5 means wave (1) and CD audio (4).
    const uint8_t channels = action.GetStopChannels();
    const uint32_t fade = action.GetFadeTime();
    if (fade == 0) {
        if (channels & kWaveChannel)
            StopWaveChannel();
        if (channels & kMidiChannel)
            StopMidiChannel();
        if (channels & kCDAudioChannel)
            StopCDAudioChannel();
        return;
    }
    if (channels & kWaveChannel) {
        // Marks the silence to come as the work of a stop, so that the next video sound can raise
        // the volume again.
        m_waveFadedOut = true;
        StartRamp(Channel::Wave, fade, 0);
    }
    if (channels & kMidiChannel)
        StartRamp(Channel::Midi, fade, 0);
    if (channels & kCDAudioChannel)
        StartRamp(Channel::CDAudio, fade, 0);
    if (!g_pQRVApp)
        return;
    auto* stop = static_cast<QRVSoundObjectAction*>(action.Clone());
    // The copy asks for the same channels with 0 in place of the fade. When it arrives after the
    // fade time, it takes the immediate branch above and really stops the channels, where the
    // original action would begin another fade.
    stop->SetStop(0, channels);
    g_pQRVApp->PostDelayedAction(fade, stop, nullptr);
}

void QRVSoundManager::ChangeVolume(QRVSoundObjectAction& action) {
    const uint8_t channels = action.GetVolumeChannels();
    const int32_t value = action.GetVolumeValue();
    const bool relative = action.IsRelative();
    const Channel order[] = {Channel::Wave, Channel::Midi, Channel::CDAudio};
    // Runs parallel to the array above: the bit and the channel at one index belong together, so
    // both must change together.
    const uint8_t bits[] = {kWaveChannel, kMidiChannel, kCDAudioChannel};
    for (int i = 0; i < 3; ++i) {
        if (!(channels & bits[i]))
            continue;
        if (order[i] == Channel::Wave)
            m_waveFadedOut = false;
        // A relative value is added to the volume at this moment, which during a ramp is the level
        // reached and not its target. StartRamp limits the sum to 0..100, so 80 with a change of
        // 30 ends at 100.
        StartRamp(order[i], action.GetDuration(), value + (relative ? VolumeOf(order[i]) : 0));
    }
}

// Answers true for the codes it knows, even when nothing changes. A stop that is not a sound
// action names no channels and stops them all; a volume action of another type carries no value
// and is taken without effect.
bool QRVSoundManager::HandleAction(QRVObjectAction& action, QRVActionContext&) {
    auto* sound = dynamic_cast<QRVSoundObjectAction*>(&action);
    switch (action.GetActionCode()) {
    case QRVSoundObjectAction::kStop:
        if (sound)
            StopChannels(*sound);
        else
            StopAll();
        return true;
    case QRVSoundObjectAction::kVolume:
        if (sound)
            ChangeVolume(*sound);
        return true;
    case kStopWaveAction:
        StopWaveChannel();
        return true;
    case kStopMidiAction:
        StopMidiChannel();
        return true;
    case kStopCDAudioAction:
        StopCDAudioChannel();
        return true;
    case kStepWaveAction:
        StepRamp(Channel::Wave);
        return true;
    case kStepMidiAction:
        StepRamp(Channel::Midi);
        return true;
    case kStepCDAudioAction:
        StepRamp(Channel::CDAudio);
        return true;
    default:
        return false;
    }
}

// ---- Mixer levels ----

void QRVSoundManager::SaveMixerVolumes() {
    // A line that no mixer offers counts as full level on both sides.
    auto save = [](uint32_t line) {
        uint32_t left = kFullPercent, right = kFullPercent;
        if (!getMixerLineVolume(line, left, right))
            left = right = kFullPercent;
        return PackLevel(left, right);
    };
    // These levels are what volume 100 stands for, so they have to be read before any channel
    // volume is set. Read again at volume 50, they would take the halved level for the full one.
    m_savedMidiLevel = save(MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER);
    m_savedWaveLevel = save(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    m_savedCDAudioLevel = save(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
}

// Unpacks the saved levels and writes them straight to the mixer. It does not go through
// SetChannelVolume, so the channels' own volume numbers stay as they were.
void QRVSoundManager::RestoreMixerVolumes() {
    auto restore = [](uint32_t line, uint32_t level) {
        setMixerLineVolume(line, level & 0xFFFF, level >> 16);
    };
    restore(MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, m_savedMidiLevel);
    restore(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, m_savedWaveLevel);
    restore(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, m_savedCDAudioLevel);
}
