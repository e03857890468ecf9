// The stored settings of a page: colour, design rectangle, title, transitions, timed auto-advance, the
// sounds that entering it stops, and its events.
#pragma once

#include "events/QRVEventList.h"
#include "events/QRVEventMap.h"
#include "foundation/QRVRect.h"
#include "model/QRVObjectProperties.h"
#include "fx/QRVFXManager.h"
#include "qrvfile/QRVObjectCode.h"
#include "qrvfile/QRVString.h"

#include <cstdint>

class QRVPageProperties : public QRVObjectProperties {
public:
    // The publication's default page colour is used instead.
    static constexpr uint32_t kPublicationColour = 0xFFFFFFFF;
    static constexpr int32_t kNoAutoAdvance = -1;
    // A page larger than this a side, or one whose sides are inverted, is read as the empty page.
    static constexpr int64_t kMaxPageSide = 32768;

    // Bits of the sound-stop flags.
    static constexpr uint8_t kStopWave = 0x1;
    static constexpr uint8_t kStopMidi = 0x2;
    static constexpr uint8_t kStopCDAudio = 0x4;

    QRVPageProperties() = default;
    QRVPageProperties(const QRVPageProperties& other);
    QRVPageProperties& operator=(const QRVPageProperties&) = delete;
    ~QRVPageProperties() override;

    // The open data record of the page's folder, then the transitions and the events from the folder's
    // next unnamed sub-folders.
    void Read(QRVCompiledFile& file) override;
    QRVObjectProperties* Clone() const override { return new QRVPageProperties(*this); }
    void CopyFrom(const QRVObjectProperties& other) override;

    uint32_t m_Colour = kPublicationColour;
    QRVRect m_Rect;
    QRVString m_Title;
    QRVFXManager::FXParams m_EntryEffect;
    QRVFXManager::FXParams m_ExitEffect;
    // Milliseconds after entering the page.
    int32_t m_AutoAdvance = kNoAutoAdvance;
    QRVObjectCode m_AutoAdvanceTarget;
    uint8_t m_SoundStopFlags = 0;
    QRVEventList m_Events;
    QRVEventMap m_EventMap;

private:
    void ReadDataFields(QRVCompiledFile& file);
    void ReadAutoAdvanceFields(QRVCompiledFile& file);
    void ReadEvents(QRVCompiledFile& file);
};
