// Record filters of keyed metafile play: pens and brushes of the key colour become null, and in the mask
// pass every colour the metafile sets becomes white.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>
#include <vector>

struct QRVMetaFilterState {
    bool keySet = false;
    COLORREF key = 0;
    bool maskPass = false;
};

// The record to play: the given one, or a changed copy held in scratch. Records too short for the fields
// that would change are played as they are.
const ENHMETARECORD* FilterEnhMetaRecord(const ENHMETARECORD* record, const QRVMetaFilterState& state,
                                         std::vector<uint8_t>& scratch);
METARECORD* FilterMetaRecord(METARECORD* record, const QRVMetaFilterState& state,
                             std::vector<uint8_t>& scratch);
