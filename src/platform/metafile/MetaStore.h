// The bytes behind metafile handles, shared by the players and the recorder.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>
#include <memory>
#include <vector>

using KMetaBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Null for a dead handle. Play holds its own reference, so deleting during play is harmless.
KMetaBytes WindowsMetaFileBytes(HMETAFILE metafile);
KMetaBytes EnhancedMetaFileBytes(HENHMETAFILE metafile);
// A handle for bytes already checked to start with a valid METAHEADER.
HMETAFILE AddWindowsMetaFile(std::vector<uint8_t> bytes);

// The header fields the players use, read from checked bytes.
struct KWmfLayout {
    size_t end = 0; // where the records end: the smaller of mtSize and the bytes given
    size_t headerBytes = 0;
    int objects = 0;
};
bool ReadWmfLayout(const std::vector<uint8_t>& bytes, KWmfLayout& layout);
