/*
 * Carries what the wave, MIDI and CD-audio objects have in common: the settings record and the way
 * a sound is started and ended through actions. An auto start, on entering a page or on being
 * shown, calls RequestPlay, which delivers a play action addressed to the object itself;
 * HandleAction then passes it to the Play of the derived class. A fade-out runs on two delayed
 * stop actions: PostFadeOutStop posts the one that begins the fade, PostFinalStop the one that
 * ends the sound. Device notices also arrive at HandleAction and leave as synchronization notices.
 */
#include "media/QRVSoundObject.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "media/QRVSoundManager.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPageView.h"
#include "model/QRVResourceObject.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"

QRVSoundObject::QRVSoundProperties::QRVSoundProperties(const QRVSoundProperties& other)
    : QRVObjectObjectProperties(other) {
    // Going through CopyFrom means that a clone has its flags cut to kKeptFlags as well.
    CopyFrom(other);
}

void QRVSoundObject::QRVSoundProperties::Read(QRVCompiledFile& file) {
    QRVObjectObjectProperties::Read(file);
    m_Flags = ReadUInt8(file);
    m_Loops = static_cast<int16_t>(ReadUInt16(file));
    ReadOptional(m_Start, 0, [&] { return ReadInt32(file); });
    ReadOptional(m_End, -1, [&] { return ReadInt32(file); });
    ReadOptional(m_Volume, int16_t(100), [&] { return static_cast<int16_t>(ReadUInt16(file)); });
    ReadOptional(m_FadeIn, 0u, [&] { return ReadUInt32(file); });
    ReadOptional(m_FadeOut, 0u, [&] { return ReadUInt32(file); });
}

void QRVSoundObject::QRVSoundProperties::CopyFrom(const QRVObjectProperties& other) {
    // A record of another type, or this record itself, changes nothing, not even the base fields.
    const auto* source = dynamic_cast<const QRVSoundProperties*>(&other);
    if (!source || source == this)
        return;
    // Keeps the low six bits: flags of 0xE2 arrive as 0x22, which is auto start plus stop on
    // leave.
    m_Flags = source->m_Flags & kKeptFlags;
    m_Loops = source->m_Loops;
    m_Start = source->m_Start;
    m_End = source->m_End;
    m_Volume = source->m_Volume;
    m_FadeIn = source->m_FadeIn;
    m_FadeOut = source->m_FadeOut;
    QRVObjectObjectProperties::CopyFrom(other);
}

QRVSoundObject::QRVSoundProperties& QRVSoundObject::GetSoundProperties() {
    // The fallback is one static record shared by all objects without a sound record, so a write
    // through the returned reference would show in each of them.
    static QRVSoundProperties defaults;
    auto* record = dynamic_cast<QRVSoundProperties*>(GetProperties());
    return record ? *record : defaults;
}

QRVResourceObject* QRVSoundObject::GetResourceChild() {
    return firstResourceChild(*this);
}

void QRVSoundObject::RequestPlay() {
    if (!g_pQRVApp)
        return;
    const QRVSoundProperties& record = GetSoundProperties();
    // The two arrays run in parallel: entry i of the flags selects entry i of the action codes.
    const uint32_t stopFirst[] = {kStopWaveFirst, kStopMidiFirst, kStopCDAudioFirst};
    const uint32_t stopCodes[] = {QRVSoundManager::kStopWaveAction, QRVSoundManager::kStopMidiAction,
                                  QRVSoundManager::kStopCDAudioAction};
    for (int i = 0; i < 3; ++i) {
        if (!(record.m_Flags & stopFirst[i]))
            continue;
        QRVObjectAction stop;
        stop.SetActionCode(stopCodes[i]);
        // These stops go to the sound manager's number rather than to this object, and they are
        // delivered before the play, which would otherwise be open to being stopped by them.
        stop.SetTarget(QRVObjectCode(0, 0, QRVSoundManager::kNumber));
        stop.SetViewCode(QRVObjectCode::None());
        stop.SetPageCode(QRVObjectCode::None());
        g_pQRVApp->DeliverAction(stop);
    }
    QRVSoundObjectAction play;
    play.SetActionCode(QRVSoundObjectAction::kPlay);
    // Range and loop count travel in the action, while volume and fades are read from the record
    // when the play is handled.
    play.SetPlay(record.m_Start, record.m_End, record.m_Loops);
    play.SetTarget(GetCode());
    QRVObjectCode code;
    GetViewCode(code);
    play.SetViewCode(code);
    GetPageCode(code);
    play.SetPageCode(code);
    g_pQRVApp->DeliverAction(play);
}

bool QRVSoundObject::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    if (auto* sound = dynamic_cast<QRVSoundObjectAction*>(&action)) {
        switch (action.GetActionCode()) {
        case QRVSoundObjectAction::kPlay:
            Play(*sound);
            return true;
        case QRVSoundObjectAction::kStop:
            Stop(*sound);
            return true;
        case QRVSoundObjectAction::kVolume:
            ChangeVolume(*sound);
            return true;
        // Where TakesSeekCodes is true these codes are used up here without any effect; otherwise
        // they go on to the base class.
        case 202:
        case 203:
            if (TakesSeekCodes())
                return true;
            break;
        default:
            break;
        }
    } else if (action.GetActionCode() == StartedNotice()) {
        // Notices come as actions of another type than QRVSoundObjectAction. A class whose started
        // notice is 1108 takes 1109 as the ended one.
        PostSyncStarted();
        return true;
    } else if (action.GetActionCode() == StartedNotice() + 1) {
        PostSyncEnded();
        return true;
    }
    return QRVObject::HandleAction(action, context);
}

void QRVSoundObject::AutoStartOnEntry(QRVPageInstance& instance, bool active) {
    QRVPageView* view = instance.GetView();
    if ((GetSoundProperties().m_Flags & kAutoStart) && active && view && view->IsScreenView())
        RequestPlay();
}

void QRVSoundObject::EnterPageInstance(QRVPageInstance& instance, bool active) {
    QRVObject::EnterPageInstance(instance, active);
    AutoStartOnEntry(instance, active);
}

void QRVSoundObject::LeavePageInstance(bool active) {
    if (GetSoundProperties().m_Flags & kStopOnLeave)
        StopOwnSound();
    QRVObject::LeavePageInstance(active);
}

void QRVSoundObject::Show(int32_t depth) {
    if (GetSoundProperties().m_Flags & kAutoStart)
        RequestPlay();
    QRVObject::Show(depth);
}

void QRVSoundObject::PostStop(uint32_t delay, uint32_t fadeTime) {
    if (!g_pQRVApp)
        return;
    auto* stop = new QRVSoundObjectAction();
    stop->SetActionCode(QRVSoundObjectAction::kStop);
    // A fade time above 0 sends the delivered stop into the fading branch of Stop, which then
    // posts the final stop.
    stop->SetStop(fadeTime, QRVSoundObjectAction::kAllChannels);
    stop->SetTarget(GetCode());
    QRVObjectCode code;
    GetViewCode(code);
    stop->SetViewCode(code);
    GetPageCode(code);
    stop->SetPageCode(code);
    g_pQRVApp->PostDelayedAction(delay, stop, nullptr);
}

void QRVSoundObject::PostFadeOutStop(int32_t length) {
    const uint32_t fadeOut = GetSoundProperties().m_FadeOut;
    if (fadeOut == 0 || length == -1)
        return;
    // With a length of 10000 and a fade-out of 2000 the stop comes after 8000. With a length of
    // 1500 the difference is -500 and the fade starts at once; the 64-bit sum keeps that from
    // wrapping to a huge unsigned delay.
    const int64_t delay = int64_t(length) - int64_t(fadeOut);
    PostStop(delay > 0 ? static_cast<uint32_t>(delay) : 0, fadeOut);
}

void QRVSoundObject::PostFinalStop(QRVSoundObjectAction& action) {
    if (!g_pQRVApp)
        return;
    auto* stop = static_cast<QRVSoundObjectAction*>(action.Clone());
    const uint32_t fade = action.GetFadeTime();
    // The clone must carry fade 0, or its delivery would begin another fade and post yet another
    // stop.
    stop->SetStop(0, action.GetStopChannels());
    g_pQRVApp->PostDelayedAction(fade, stop, nullptr);
}
