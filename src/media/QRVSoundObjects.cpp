/*
 * Plays the three kinds of sound through the application's sound manager and registers their
 * player classes by category and kind. The three Play methods follow one order: set the starting
 * volume, start the sound, ramp up if there is a fade-in, then post the stop for the fade-out.
 * Stop either ends the sound at once or ramps it to 0 and posts a second stop for the end of the
 * ramp. A wave is addressed by the handle of its play, MIDI and CD audio by the object's own
 * pointer.
 */
#include "media/QRVSoundObjects.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "media/QRVResourceWaveSource.h"
#include "media/QRVSoundManager.h"
#include "model/QRVResourceObject.h"
#include "resources/QRVClassRegistry.h"

namespace {

// Constructing these objects does the registering, so nothing has to call it; category 2 with
// kinds 0, 1 and 2 leads to the three player classes.
const QRVClassRegistration waveRegistration(QRVSoundObject::kCategory, QRVWaveObject::kKind,
                                            QRVCreateObject<QRVPlayerWaveObject>);
const QRVClassRegistration midiRegistration(QRVSoundObject::kCategory, QRVMidiObject::kKind,
                                            QRVCreateObject<QRVPlayerMidiObject>);
const QRVClassRegistration cdAudioRegistration(QRVSoundObject::kCategory, QRVCDAudioObject::kKind,
                                               QRVCreateObject<QRVPlayerCDAudioObject>);

// Null while there is no application object, so each caller tests the result before using it.
QRVSoundManager* Manager() {
    return g_pQRVApp ? g_pQRVApp->GetSoundManager() : nullptr;
}

// The volume a change aims at: the value, added to the channel's when relative.
int32_t VolumeTarget(const QRVSoundObjectAction& action, int32_t current) {
    // A relative change of -20 on a channel at 100 aims at 80; an absolute one ignores the current
    // volume. The sum is not limited here.
    return action.GetVolumeValue() + (action.IsRelative() ? current : 0);
}

} // namespace

// ---- Wave ----

void QRVWaveObject::EnterPageInstance(QRVPageInstance& instance, bool active) {
    // Calls the QRVObject version and passes over the one in QRVSoundObject, which would auto
    // start before the resource is open and so lead to a second start below.
    QRVObject::EnterPageInstance(instance, active);
    QRVResourceObject* child = GetResourceChild();
    if (!child)
        return;
    // The resource is opened on entry if it has no handle yet; if that fails, there is no auto
    // start.
    if (child->GetResource() == 0)
        child->Open(0);
    if (child->GetResource() == 0)
        return;
    AutoStartOnEntry(instance, active);
}

void QRVWaveObject::Play(QRVSoundObjectAction& action) {
    QRVSoundManager* manager = Manager();
    if (!manager)
        return;
    const QRVSoundProperties& record = GetSoundProperties();
    // Set before the sound starts, so a sound with a fade-in begins silent instead of at full
    // volume.
    manager->SetWaveVolume(record.m_FadeIn ? 0 : record.m_Volume);
    QRVResourceObject* child = GetResourceChild();
    if (!child || child->GetResource() == 0)
        return;
    auto* source = new QRVResourceWaveSource(child->GetResource());
    // The casts turn an end of -1, the record's default, into 0xFFFFFFFF.
    const int32_t length =
        manager->PlayWave(source, m_playHandle, this, action.GetLoops(),
                          static_cast<uint32_t>(action.GetStart()), static_cast<uint32_t>(action.GetEnd()));
    // A length of 0 means the play did not start, and the source is still this method's to delete.
    // After any other result it must not be deleted here.
    if (length == 0) {
        delete source;
        return;
    }
    // Needs the handle of this very play, so it has to follow PlayWave.
    if (record.m_FadeIn)
        manager->RampWaveVolumeForHandle(record.m_FadeIn, record.m_Volume, m_playHandle);
    PostFadeOutStop(length);
}

void QRVWaveObject::Stop(QRVSoundObjectAction& action) {
    QRVSoundManager* manager = Manager();
    if (!manager)
        return;
    // Fade 0 is also what the action posted by PostFinalStop carries, so a faded stop ends in this
    // branch on its second pass.
    if (action.GetFadeTime() == 0) {
        manager->StopWaveForHandle(m_playHandle);
        return;
    }
    manager->RampWaveVolumeForHandle(action.GetFadeTime(), 0, m_playHandle, true);
    PostFinalStop(action);
}

void QRVWaveObject::ChangeVolume(QRVSoundObjectAction& action) {
    if (QRVSoundManager* manager = Manager())
        manager->RampWaveVolumeForHandle(action.GetDuration(), VolumeTarget(action, manager->GetWaveVolume()),
                                         m_playHandle);
}

void QRVWaveObject::StopOwnSound() {
    // Stops at once, without a fade, and no action is involved.
    if (QRVSoundManager* manager = Manager())
        manager->StopWaveForHandle(m_playHandle);
}

uint32_t QRVWaveObject::StartedNotice() const {
    return QRVSoundManager::kWaveStartedNotice;
}

// ---- MIDI ----

bool QRVMidiObject::GetFilePath(KXString& path) {
    // Fails when there is no resource child, when it is of another kind, or when its path cannot
    // be resolved.
    QRVResourceObject* child = GetResourceChild();
    // MIDI plays from outside files only: the device needs a path.
    return child && child->GetCode().m_Kind == QRVResourceObject::kExternalKind && child->ResolvePath(path);
}

void QRVMidiObject::Play(QRVSoundObjectAction& action) {
    QRVSoundManager* manager = Manager();
    if (!manager)
        return;
    const QRVSoundProperties& record = GetSoundProperties();
    manager->SetMidiVolume(record.m_FadeIn ? 0 : record.m_Volume);
    // No path is passed on: the manager gets the object itself, which offers GetFilePath.
    const int32_t duration =
        manager->PlayMidi(this, action.GetLoops(), static_cast<uint32_t>(action.GetStart()),
                          static_cast<uint32_t>(action.GetEnd()));
    if (record.m_FadeIn)
        manager->RampMidiVolume(record.m_FadeIn, record.m_Volume, this);
    // A duration of -1 posts no fade-out stop.
    PostFadeOutStop(duration);
}

void QRVMidiObject::Stop(QRVSoundObjectAction& action) {
    QRVSoundManager* manager = Manager();
    if (!manager)
        return;
    if (action.GetFadeTime() == 0) {
        manager->StopMidi(this);
        return;
    }
    // The ramp only lowers the volume; the posted stop then calls StopMidi.
    manager->RampMidiVolume(action.GetFadeTime(), 0, this);
    PostFinalStop(action);
}

void QRVMidiObject::ChangeVolume(QRVSoundObjectAction& action) {
    if (QRVSoundManager* manager = Manager())
        manager->RampMidiVolume(action.GetDuration(), VolumeTarget(action, manager->GetMidiVolume()), this);
}

void QRVMidiObject::StopOwnSound() {
    if (QRVSoundManager* manager = Manager())
        manager->StopMidi(this);
}

uint32_t QRVMidiObject::StartedNotice() const {
    return QRVSoundManager::kMidiStartedNotice;
}

// ---- CD audio ----

void QRVCDAudioObject::Play(QRVSoundObjectAction& action) {
    QRVSoundManager* manager = Manager();
    if (!manager)
        return;
    const QRVSoundProperties& record = GetSoundProperties();
    manager->SetCDAudioVolume(record.m_FadeIn ? 0 : record.m_Volume);
    // Uses no resource child: what is played follows from the start and end in the action alone.
    const int32_t duration =
        manager->PlayCDAudio(this, action.GetLoops(), static_cast<uint32_t>(action.GetStart()),
                             static_cast<uint32_t>(action.GetEnd()));
    if (record.m_FadeIn)
        manager->RampCDAudioVolume(record.m_FadeIn, record.m_Volume, this);
    PostFadeOutStop(duration);
}

void QRVCDAudioObject::Stop(QRVSoundObjectAction& action) {
    QRVSoundManager* manager = Manager();
    if (!manager)
        return;
    // The second pass of a faded stop comes through here with fade 0.
    if (action.GetFadeTime() == 0) {
        manager->StopCDAudio(this);
        return;
    }
    manager->RampCDAudioVolume(action.GetFadeTime(), 0, this);
    PostFinalStop(action);
}

void QRVCDAudioObject::ChangeVolume(QRVSoundObjectAction& action) {
    if (QRVSoundManager* manager = Manager())
        manager->RampCDAudioVolume(action.GetDuration(), VolumeTarget(action, manager->GetCDAudioVolume()),
                                   this);
}

void QRVCDAudioObject::StopOwnSound() {
    if (QRVSoundManager* manager = Manager())
        manager->StopCDAudio(this);
}

uint32_t QRVCDAudioObject::StartedNotice() const {
    return QRVSoundManager::kCDAudioStartedNotice;
}
