// The one owner of the sound output: a wave, a MIDI and a CD-audio channel, each playing one thing at a
// time, with its volume on the matching mixer line, timed volume ramps, and started and ended notices to
// the object that owns the channel. Receiver (0,0,2).
#pragma once

#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVObjectCode.h"

#include <cstdint>
#include <memory>

class QRVCDAudioPlayer;
class QRVMidiPlayer;
class QRVObject;
class QRVSoundObjectAction;
class QRVWavePlayer;
class QRVWaveSource;

// A mixer line's volume as percents; 1 on success. The search runs over every mixer and volume control.
int setMixerLineVolume(uint32_t componentType, uint32_t left, uint32_t right);
int getMixerLineVolume(uint32_t componentType, uint32_t& left, uint32_t& right);

class QRVSoundManager : public QRVActionReceiver {
public:
    static constexpr int32_t kNumber = 2;
    // Channel bits of the stop and volume actions.
    static constexpr uint8_t kWaveChannel = 1;
    static constexpr uint8_t kMidiChannel = 2;
    static constexpr uint8_t kCDAudioChannel = 4;
    // Plain actions the manager takes and sends.
    static constexpr uint32_t kStopWaveAction = 1100;
    static constexpr uint32_t kStopMidiAction = 1101;
    static constexpr uint32_t kStopCDAudioAction = 1102;
    static constexpr uint32_t kStepWaveAction = 1103;
    static constexpr uint32_t kStepMidiAction = 1104;
    static constexpr uint32_t kStepCDAudioAction = 1105;
    static constexpr uint32_t kWaveStartedNotice = 1106;
    static constexpr uint32_t kWaveEndedNotice = 1107;
    static constexpr uint32_t kMidiStartedNotice = 1108;
    static constexpr uint32_t kMidiEndedNotice = 1109;
    static constexpr uint32_t kCDAudioStartedNotice = 1110;
    static constexpr uint32_t kCDAudioEndedNotice = 1111;
    static constexpr uint32_t kRampStepMs = 100;

    struct VolumeRamp {
        uint32_t startTime = 0;
        uint32_t duration = 0;
        int32_t fromVolume = 0;
        int32_t toVolume = 0;
        bool running = false;
    };
    struct ObjectRef {
        QRVObjectCode objectCode = QRVObjectCode::None();
        QRVObjectCode pageCode = QRVObjectCode::None();
        QRVObjectCode viewCode = QRVObjectCode::None();
    };

    QRVSoundManager();
    ~QRVSoundManager() override;

    // Wave channel. Answers 0 on failure, -1 for endless loops, else the length in ms of every pass.
    int32_t PlayWave(QRVWaveSource* source, int32_t& handle, QRVObject* object, int32_t loops, uint32_t from,
                     uint32_t to);
    int32_t PlayVideoSound(QRVWaveSource* source, QRVObject* object, int32_t loops, uint32_t from,
                           uint32_t to);
    void StopWave(QRVWaveSource* source);
    void StopWaveForHandle(int32_t handle);
    // Position in ms while playing; -2 once finished by itself; -1 otherwise.
    int32_t GetWavePosition(QRVWaveSource* source);
    void ReleaseWaveSource(QRVWaveSource* source);

    // MIDI and CD-audio channels.
    int32_t PlayMidi(QRVObject* midiObject, int32_t loops, uint32_t from, uint32_t to);
    void StopMidi(QRVObject* object);
    int32_t PlayCDAudio(QRVObject* cdAudioObject, int32_t loops, uint32_t from, uint32_t to);
    void StopCDAudio(QRVObject* object);
    void StopAll();

    // Volumes 0..100; ramps take the first step at once. `stopping` marks the fade of a stop, after
    // which a video's sound starts at full volume again.
    void SetWaveVolume(int32_t volume);
    void SetMidiVolume(int32_t volume);
    void SetCDAudioVolume(int32_t volume);
    void RampWaveVolume(uint32_t duration, int32_t target, QRVWaveSource* source, bool stopping = false);
    void RampWaveVolumeForHandle(uint32_t duration, int32_t target, int32_t handle, bool stopping = false);
    void RampMidiVolume(uint32_t duration, int32_t target, QRVObject* object);
    void RampCDAudioVolume(uint32_t duration, int32_t target, QRVObject* object);
    int32_t GetWaveVolume() const { return m_waveVolume; }
    int32_t GetMidiVolume() const { return m_midiVolume; }
    int32_t GetCDAudioVolume() const { return m_cdAudioVolume; }

    void NotifyWaveStarted();
    void NotifyWaveEnded();
    void NotifyMidiStarted();
    void NotifyMidiEnded();
    void NotifyCDAudioStarted();
    void NotifyCDAudioEnded();

    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;

    void SaveMixerVolumes();
    void RestoreMixerVolumes();

    QRVWavePlayer& GetWavePlayer() { return *m_wavePlayer; }
    QRVMidiPlayer& GetMidiPlayer() { return *m_midiPlayer; }
    QRVWaveSource* GetWaveSource() const { return m_waveSource; }
    int32_t GetPlayHandle() const { return m_playHandleCounter; }

private:
    enum class Channel { Wave, Midi, CDAudio };
    void StopChannels(QRVSoundObjectAction& action);
    void ChangeVolume(QRVSoundObjectAction& action);
    void StopWaveChannel();
    void StopMidiChannel();
    void StopCDAudioChannel();
    void StartRamp(Channel channel, uint32_t duration, int32_t target);
    void StepRamp(Channel channel);
    void SetChannelVolume(Channel channel, int32_t volume);
    VolumeRamp& RampOf(Channel channel);
    int32_t VolumeOf(Channel channel) const;
    void Notify(const ObjectRef& ref, uint32_t code);
    static ObjectRef RefOf(QRVObject* object);
    // The CD object is known by its codes: the object itself may be gone by the time it is asked about.
    bool IsCDAudioObject(QRVObject* object) const;

    std::unique_ptr<QRVWavePlayer> m_wavePlayer;
    std::unique_ptr<QRVMidiPlayer> m_midiPlayer;
    std::unique_ptr<QRVCDAudioPlayer> m_cdAudioPlayer; // made by the first CD play
    QRVWaveSource* m_waveSource = nullptr;
    uint8_t m_ownsWaveSource = 0;
    int32_t m_playHandleCounter = 0;
    std::unique_ptr<QRVObject> m_midiObject;
    QRVObject* m_cdAudioObject = nullptr;
    uint32_t m_savedWaveLevel = 0;
    uint32_t m_savedMidiLevel = 0;
    uint32_t m_savedCDAudioLevel = 0;
    // The lines are at the user's level when the player starts, which is volume 100.
    int32_t m_waveVolume = 100;
    int32_t m_cdAudioVolume = 100;
    int32_t m_midiVolume = 100;
    VolumeRamp m_waveRamp;
    VolumeRamp m_midiRamp;
    VolumeRamp m_cdAudioRamp;
    ObjectRef m_waveRef;
    ObjectRef m_midiRef;
    ObjectRef m_cdAudioRef;
    bool m_waveFadedOut = false;
};
