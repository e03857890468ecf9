/*
 * Reads a page's settings from its record and copies them between records. Read takes the data
 * fields, both transitions and the events in stored order, and falls back to defaults where
 * something is missing or unusable.
 */
#include "model/QRVPageProperties.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/ReadRect.h"

QRVPageProperties::QRVPageProperties(const QRVPageProperties& other) : QRVObjectProperties(other) {
    // Copying goes through CopyFrom, so a new field has to be added there or page copies will
    // silently lack it.
    CopyFrom(other);
}

QRVPageProperties::~QRVPageProperties() = default;

void QRVPageProperties::Read(QRVCompiledFile& file) {
    ReadDataFields(file);
    // Each of these reads takes the next unnamed sub-folder, so their order decides which one it
    // gets.
    m_EntryEffect.Read(file);
    m_ExitEffect.Read(file);
    ReadEvents(file);
}

// A page record that stores no events keeps none, like one whose events are empty.
void QRVPageProperties::ReadEvents(QRVCompiledFile& file) {
    // Only the non-fatal file exception is absorbed; others reach the caller.
    try {
        m_Events.Read(file);
        m_EventMap.Read(file);
    } catch (const QRVFileNonFatalException&) {
    }
}

namespace {

// The view lays a page out from the origin to its right and bottom sides.
bool IsPlayablePage(const QRVRect& rect) {
    // The subtraction is done in 64 bits: a right side of 2147483647 and a left side of -1 would
    // overflow 32. The right and bottom sides are limited as well, since a page from 40000 to
    // 40800 is only 800 wide but reaches past 32768.
    const int64_t width = int64_t{rect.right} - rect.left, height = int64_t{rect.bottom} - rect.top;
    return width >= 0 && height >= 0 && width <= QRVPageProperties::kMaxPageSide &&
           height <= QRVPageProperties::kMaxPageSide && rect.right <= QRVPageProperties::kMaxPageSide &&
           rect.bottom <= QRVPageProperties::kMaxPageSide;
}

} // namespace

// Every field may be missing: a page record may hold nothing at all.
void QRVPageProperties::ReadDataFields(QRVCompiledFile& file) {
    ReadOptional(m_Colour, kPublicationColour, [&] { return ReadUInt32(file); });
    ReadRect(file, m_Rect);
    // An unusable rectangle costs only itself: the title and the fields after it are still read.
    if (!IsPlayablePage(m_Rect))
        m_Rect = QRVRect();
    m_Title.Read(file);
    ReadAutoAdvanceFields(file);
}

void QRVPageProperties::ReadAutoAdvanceFields(QRVCompiledFile& file) {
    ReadOptional(m_AutoAdvance, kNoAutoAdvance, [&] { return ReadInt32(file); });
    ReadOptional(m_AutoAdvanceTarget, QRVObjectCode(), [&] { return ReadObjectCode(file); });
    ReadOptional(m_SoundStopFlags, uint8_t{0}, [&] { return ReadUInt8(file); });
}

void QRVPageProperties::CopyFrom(const QRVObjectProperties& other) {
    const auto* page = dynamic_cast<const QRVPageProperties*>(&other);
    // A record of another class fails the cast, and copying a record onto itself is skipped.
    if (!page || page == this)
        return;
    m_Colour = page->m_Colour;
    m_Rect = page->m_Rect;
    m_Title = page->m_Title;
    m_EntryEffect = page->m_EntryEffect;
    m_ExitEffect = page->m_ExitEffect;
    m_AutoAdvance = page->m_AutoAdvance;
    m_AutoAdvanceTarget = page->m_AutoAdvanceTarget;
    m_SoundStopFlags = page->m_SoundStopFlags;
    m_Events.CopyFrom(page->m_Events);
    m_EventMap.CopyFrom(page->m_EventMap);
}
