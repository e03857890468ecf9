/*
 * Rewrites single metafile records before they are played, with one function for enhanced records
 * and one for Windows records. Each picks out the record types it may change, checks that the
 * record is long enough, and edits a copy in the caller's scratch buffer; anything else comes back
 * as the pointer given. The source record is therefore not written to, and a returned copy lasts
 * only until scratch changes.
 */
#include "render/QRVMetaFileFilter.h"

#include <cstring>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Copies the whole record, including whatever trails the fixed fields, so its own size field still
// holds.
template <class Record> Record* CopyInto(const void* record, size_t bytes, std::vector<uint8_t>& scratch) {
    scratch.assign(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + bytes);
    return reinterpret_cast<Record*>(scratch.data());
}

// Copied bytewise because a colour can sit at byte 6 of a Windows record, which is not a multiple
// of four.
void WriteDword(uint8_t* at, DWORD value) {
    std::memcpy(at, &value, sizeof value);
}
DWORD ReadDword(const uint8_t* at) {
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
void WriteWord(uint8_t* at, WORD value) {
    std::memcpy(at, &value, sizeof value);
}

// Stock brushes white to black become the white brush; the white and black pens the white pen.
DWORD WhiteStockObject(DWORD handle) {
    const DWORD index = handle & ~ENHMETA_STOCK_OBJECT;
    if (index <= BLACK_BRUSH)
        return ENHMETA_STOCK_OBJECT | WHITE_BRUSH;
    if (index == WHITE_PEN || index == BLACK_PEN)
        return ENHMETA_STOCK_OBJECT | WHITE_PEN;
    // Other stock objects, such as the null brush and fonts, keep their handle, which the caller
    // takes as nothing to change.
    return handle;
}

} // namespace

const ENHMETARECORD* FilterEnhMetaRecord(const ENHMETARECORD* record, const QRVMetaFilterState& state,
                                         std::vector<uint8_t>& scratch) {
    const size_t size = record->nSize;
    switch (record->iType) {
    case EMR_SETBKCOLOR:
        if (!state.maskPass || size < sizeof(EMRSETCOLOR))
            return record;
        CopyInto<EMRSETCOLOR>(record, size, scratch)->crColor = kWhite;
        break;
    case EMR_SELECTOBJECT: {
        if (!state.maskPass || size < sizeof(EMRSELECTOBJECT))
            return record;
        const DWORD handle = reinterpret_cast<const EMRSELECTOBJECT*>(record)->ihObject;
        // Without the stock bit the handle names an object made by an earlier record, so it stays.
        if (!(handle & ENHMETA_STOCK_OBJECT) || WhiteStockObject(handle) == handle)
            return record;
        CopyInto<EMRSELECTOBJECT>(record, size, scratch)->ihObject = WhiteStockObject(handle);
        break;
    }
    case EMR_CREATEPEN: {
        if (size < sizeof(EMRCREATEPEN))
            return record;
        auto* pen = CopyInto<EMRCREATEPEN>(record, size, scratch);
        // The key is compared before the mask pass overwrites the colour. In the other order
        // key-coloured pens would be missed, and a white key would turn every pen null.
        if (state.keySet && pen->lopn.lopnColor == state.key)
            pen->lopn.lopnStyle = PS_NULL;
        if (state.maskPass)
            pen->lopn.lopnColor = kWhite;
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        if (size < sizeof(EMRCREATEBRUSHINDIRECT))
            return record;
        auto* brush = CopyInto<EMRCREATEBRUSHINDIRECT>(record, size, scratch);
        if (state.keySet && brush->lb.lbColor == state.key)
            brush->lb.lbStyle = BS_NULL;
        if (state.maskPass)
            brush->lb.lbColor = kWhite;
        break;
    }
    default:
        return record;
    }
    return reinterpret_cast<const ENHMETARECORD*>(scratch.data());
}

// Parameters of the Windows records, in bytes from the record's start: background colour at 6; pen style
// at 6 and colour at 12; brush style at 6 and colour at 8.
METARECORD* FilterMetaRecord(METARECORD* record, const QRVMetaFilterState& state,
                             std::vector<uint8_t>& scratch) {
    // rdSize counts 16-bit words: 5 words are the 10 bytes a background colour needs.
    const size_t size = size_t(record->rdSize) * 2;
    constexpr size_t kParameters = 6;
    switch (record->rdFunction) {
    case META_SETBKCOLOR: {
        if (!state.maskPass || size < kParameters + 4)
            return record;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(CopyInto<METARECORD>(record, size, scratch));
        WriteDword(bytes + kParameters, kWhite);
        break;
    }
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT: {
        const bool pen = record->rdFunction == META_CREATEPENINDIRECT;
        // A pen's colour follows its style and a four-byte width: 6 + 6 = 12, so 16 bytes are
        // needed. A brush's follows the style directly: 6 + 2 = 8, so 12 bytes.
        const size_t colourAt = kParameters + (pen ? 6 : 2);
        if (size < colourAt + 4)
            return record;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(CopyInto<METARECORD>(record, size, scratch));
        if (state.keySet && ReadDword(bytes + colourAt) == state.key)
            WriteWord(bytes + kParameters, WORD(pen ? PS_NULL : BS_NULL));
        if (state.maskPass)
            WriteDword(bytes + colourAt, kWhite);
        break;
    }
    default:
        return record;
    }
    return reinterpret_cast<METARECORD*>(scratch.data());
}
