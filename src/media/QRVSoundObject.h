// The sound objects of a page: invisible objects that play a wave, a MIDI file or a range of CD-audio
// tracks on the sound manager's channels, start by themselves, fade, and turn the channel's started and
// ended notices into the synchronization notices 700 and 701.
#pragma once

#include "model/QRVObject.h"

#include <cstdint>

class QRVResourceObject;
class QRVSoundObjectAction;

class QRVSoundObject : public QRVObject {
public:
    static constexpr int16_t kCategory = 2;
    // Flag bits of the properties record.
    static constexpr uint32_t kAutoStart = 0x02;
    static constexpr uint32_t kStopWaveFirst = 0x04;
    static constexpr uint32_t kStopMidiFirst = 0x08;
    static constexpr uint32_t kStopCDAudioFirst = 0x10;
    static constexpr uint32_t kStopOnLeave = 0x20;
    static constexpr uint32_t kKeptFlags = 0x3F;

    class QRVSoundProperties : public QRVObject::QRVObjectObjectProperties {
    public:
        QRVSoundProperties() = default;
        QRVSoundProperties(const QRVSoundProperties& other);
        // The base record, then flags and loops (required) and the optional fields, each with its default.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVSoundProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        uint32_t m_Flags = 0;
        int16_t m_Loops = 0;
        int32_t m_Start = 0;
        int32_t m_End = -1;
        int16_t m_Volume = 100;
        uint32_t m_FadeIn = 0;
        uint32_t m_FadeOut = 0;
    };

    using QRVObject::QRVObject;

    virtual QRVSoundProperties& GetSoundProperties();
    bool IsSound() const { return true; }

    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;
    void Show(int32_t depth) override;

    // The auto start: the channels the flags name stop, then the object is sent its own play.
    void RequestPlay();
    // The first direct child that is a resource object; null when there is none.
    QRVResourceObject* GetResourceChild();

protected:
    virtual void Play(QRVSoundObjectAction& action) = 0;
    virtual void Stop(QRVSoundObjectAction& action) = 0;
    virtual void ChangeVolume(QRVSoundObjectAction& action) = 0;
    virtual void StopOwnSound() = 0;
    // The channel's started notice (1106, 1108, 1110); the ended one is the next code.
    virtual uint32_t StartedNotice() const = 0;
    virtual bool TakesSeekCodes() const { return true; }
    // The auto-start test of entering a page instance.
    void AutoStartOnEntry(QRVPageInstance& instance, bool active);
    // A stop with fade time 0 posted to the object itself after `delay` ms.
    void PostStop(uint32_t delay, uint32_t fadeTime);
    // With a fade-out and a finite length: the fading stop comes length - fade-out ms from now.
    void PostFadeOutStop(int32_t length);
    // The second half of a faded stop: the same action, fade 0, after the fade.
    void PostFinalStop(QRVSoundObjectAction& action);
};
