/*
 * Reads the stored properties of a graphical object from a compiled file and copies them between
 * objects. Read takes the fields strictly in file order, handing the appearance to ReadLook and
 * the drag and drop settings to ReadBehaviour. Many fields are optional and take a default when
 * the record ends early. Both ways of copying go through CopyOwnFields, and ListHolds searches the
 * code lists that the drop test uses.
 */
#include "objects/QRVGraphicalObject.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/ReadRect.h"

namespace {

using Properties = QRVGraphicalObject::QRVGraphicalObjectProperties;

template <class T> void ReadShort(T& field, T shortValue, QRVFile& file) {
    // The field's type fixes how many bytes are read: 1, 2, or otherwise 4. Changing a member's
    // type therefore shifts everything read after it.
    ReadOptional(field, shortValue, [&] {
        if constexpr (sizeof(T) == 1)
            return static_cast<T>(ReadUInt8(file));
        else if constexpr (sizeof(T) == 2)
            return static_cast<T>(ReadUInt16(file));
        else
            return static_cast<T>(ReadUInt32(file));
    });
}

void ReadShortCode(QRVObjectCode& code, QRVFile& file) {
    ReadOptional(code, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
}

// A 16-bit count (0 when the record ends; a negative count reads as 0), then that many codes; a list is
// kept with the zero code that ends it.
void ReadCodeList(std::vector<QRVObjectCode>& list, QRVFile& file) {
    list.clear();
    int16_t count = 0;
    ReadShort(count, int16_t(0), file);
    // A count of zero or less leaves the list wholly empty, without the closing zero code, and
    // AcceptDrop takes an empty list as no restriction.
    if (count <= 0)
        return;
    // One extra place is for the closing code: a count of 2 gives 3 entries.
    list.reserve(static_cast<size_t>(count) + 1);
    for (int16_t i = 0; i < count; ++i)
        list.push_back(ReadObjectCode(file));
    list.push_back(QRVObjectCode::None());
}

} // namespace

Properties::QRVGraphicalObjectProperties(const QRVGraphicalObjectProperties& other)
    : QRVObjectObjectProperties(other) {
    CopyOwnFields(other);
}

void Properties::Read(QRVCompiledFile& file) {
    // The order of these calls is the file layout, with this flag and the two effects ahead of the
    // base class fields. Reordering them would misread every later field.
    ReadShort(m_ContentAbsent, uint8_t(0), file);
    m_ShowEffect.Read(file);
    m_HideEffect.Read(file);
    QRVObjectObjectProperties::Read(file);
    ReadRect(file, m_DesignRect);
    m_HorizontalMode = ReadUInt8(file);
    m_VerticalMode = ReadUInt8(file);
    ReadLook(file);
    ReadBehaviour(file);
    m_Placement.Read(file);
    ReadShort(m_HideDelay, int32_t(kNoDelay), file);
    ReadShort(m_EffectOnView, uint8_t(0), file);
}

void Properties::ReadLook(QRVCompiledFile& file) {
    ReadShort(m_Opacity, int16_t(kOpaque), file);
    readIntPair(file, m_BlendOffsetX, m_BlendOffsetY);
    // Offsets from the file are limited before any rectangle arithmetic uses them; the shadow
    // offsets below get the same treatment.
    m_BlendOffsetX = ClampFileCoordinate(m_BlendOffsetX);
    m_BlendOffsetY = ClampFileCoordinate(m_BlendOffsetY);
    ReadShort(m_ColourKey, uint8_t(0), file);
    ReadShortCode(m_ShowAnimation, file);
    ReadShortCode(m_HideAnimation, file);
    ReadShortCode(m_ShownAnimation, file);
    ReadShort(m_Visible, uint8_t(1), file);
    ReadShort(m_ShowDelay, int32_t(kNoDelay), file);
    readIntPair(file, m_ShadowX, m_ShadowY);
    m_ShadowX = ClampFileCoordinate(m_ShadowX);
    m_ShadowY = ClampFileCoordinate(m_ShadowY);
    ReadShort(m_ShadowColour, COLORREF(0), file);
    ReadShort(m_ShadowOpacity, int16_t(kOpaque), file);
}

void Properties::ReadBehaviour(QRVCompiledFile& file) {
    ReadShort(m_Draggable, uint8_t(0), file);
    m_ReturnTime = 1000;
    // The return time is present in the file only for draggable objects. For others the next byte
    // already belongs to the drop target flag, so reading it regardless would shift the rest; the
    // time then stays 1000.
    if (m_Draggable != 0)
        ReadShort(m_ReturnTime, int16_t(1000), file);
    ReadShort(m_DropTarget, uint8_t(0), file);
    ReadShortCode(m_KeyImage, file);
    ReadCodeList(m_AcceptedSources, file);
    ReadCodeList(m_AllowedTargets, file);
}

void Properties::CopyFrom(const QRVObjectProperties& other) {
    const auto* source = dynamic_cast<const QRVGraphicalObjectProperties*>(&other);
    // Properties of another type, or the object itself, are ignored without notice.
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVObjectObjectProperties::CopyFrom(other);
}

void Properties::CopyOwnFields(const QRVGraphicalObjectProperties& from) {
    const QRVGraphicalObjectProperties* source = &from;
    // The copy constructor and CopyFrom both depend on this list, so a new member has to be added
    // here or copies will lack it.
    m_DesignRect = source->m_DesignRect;
    m_HorizontalMode = source->m_HorizontalMode;
    m_VerticalMode = source->m_VerticalMode;
    m_ContentAbsent = source->m_ContentAbsent;
    m_ShowEffect = source->m_ShowEffect;
    m_HideEffect = source->m_HideEffect;
    m_ShowAnimation = source->m_ShowAnimation;
    m_HideAnimation = source->m_HideAnimation;
    m_ShownAnimation = source->m_ShownAnimation;
    m_Opacity = source->m_Opacity;
    m_BlendOffsetX = source->m_BlendOffsetX;
    m_BlendOffsetY = source->m_BlendOffsetY;
    m_ColourKey = source->m_ColourKey;
    m_Visible = source->m_Visible;
    m_ShowDelay = source->m_ShowDelay;
    m_HideDelay = source->m_HideDelay;
    m_ShadowX = source->m_ShadowX;
    m_ShadowY = source->m_ShadowY;
    m_ShadowColour = source->m_ShadowColour;
    m_ShadowOpacity = source->m_ShadowOpacity;
    m_Draggable = source->m_Draggable;
    m_ReturnTime = source->m_ReturnTime;
    m_DropTarget = source->m_DropTarget;
    m_KeyImage = source->m_KeyImage;
    m_Placement = source->m_Placement;
    m_AcceptedSources = source->m_AcceptedSources;
    m_AllowedTargets = source->m_AllowedTargets;
    m_EffectOnView = source->m_EffectOnView;
}

bool Properties::ListHolds(const std::vector<QRVObjectCode>& list, const QRVObjectCode& code) {
    for (const QRVObjectCode& entry : list) {
        // The zero code ends the search, so it can never be found itself and entries behind it do
        // not count. A list without it is searched to its end.
        if (entry.IsNone())
            return false;
        if (entry == code)
            return true;
    }
    return false;
}
