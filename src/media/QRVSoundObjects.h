// The three kinds of sound object and their player classes (2,0) wave, (2,1) MIDI, (2,2) CD audio.
#pragma once

#include "foundation/KXString.h"
#include "media/QRVSoundObject.h"
#include "objects/QRVPlayerObject.h"

#include <cstdint>

// A wave sound whose data comes from its resource child. It keeps the handle of its latest play
// because the manager's wave stops and ramps are asked for by handle.
class QRVWaveObject : public QRVSoundObject {
public:
    static constexpr int16_t kKind = 0;
    using QRVWaveProperties = QRVSoundProperties;

    QRVWaveObject(uint32_t classWord, int32_t number) : QRVSoundObject(classWord, number) {}
    // A copy has played nothing yet.
    QRVWaveObject(const QRVWaveObject& other) : QRVSoundObject(other) {}

    // Overridden because the auto start has to wait until the resource child is open.
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    int32_t GetPlayHandle() const { return m_playHandle; }

protected:
    void Play(QRVSoundObjectAction& action) override;
    void Stop(QRVSoundObjectAction& action) override;
    void ChangeVolume(QRVSoundObjectAction& action) override;
    void StopOwnSound() override;
    uint32_t StartedNotice() const override;

private:
    // Stays -1 until the first play. The copy constructor does not take it over, so stopping a
    // copy cannot stop the original's sound.
    int32_t m_playHandle = -1;
};

// A MIDI sound. It holds no play handle, since the manager is told which sound is meant by the
// object's pointer.
class QRVMidiObject : public QRVSoundObject {
public:
    static constexpr int16_t kKind = 1;
    using QRVMidiProperties = QRVSoundProperties;
    using QRVSoundObject::QRVSoundObject;

    // The full path of the first resource child when it names an outside file.
    bool GetFilePath(KXString& path);

protected:
    void Play(QRVSoundObjectAction& action) override;
    void Stop(QRVSoundObjectAction& action) override;
    void ChangeVolume(QRVSoundObjectAction& action) override;
    void StopOwnSound() override;
    uint32_t StartedNotice() const override;
};

// A CD-audio sound. Like MIDI it is known to the manager by its pointer, but it needs no resource
// child.
class QRVCDAudioObject : public QRVSoundObject {
public:
    static constexpr int16_t kKind = 2;
    using QRVCDAudioProperties = QRVSoundProperties;
    using QRVSoundObject::QRVSoundObject;

protected:
    void Play(QRVSoundObjectAction& action) override;
    void Stop(QRVSoundObjectAction& action) override;
    void ChangeVolume(QRVSoundObjectAction& action) override;
    void StopOwnSound() override;
    uint32_t StartedNotice() const override;
    // Lets action codes 202 and 203 through to QRVObject::HandleAction instead of using them up.
    bool TakesSeekCodes() const override { return false; }
};

using QRVPlayerWaveObject = QRVPlayerObject<QRVWaveObject, QRVWaveObject::QRVWaveProperties>;
using QRVPlayerMidiObject = QRVPlayerObject<QRVMidiObject, QRVMidiObject::QRVMidiProperties>;
using QRVPlayerCDAudioObject = QRVPlayerObject<QRVCDAudioObject, QRVCDAudioObject::QRVCDAudioProperties>;
