// The CGM importer: binary Computer Graphics Metafiles drawn element by element into a Windows metafile,
// which is then played into a bitmap of 600 pixels on its longer side and handed out as a packed DIB.
#pragma once

#include "foundation/KXString.h"
#include "platform/WinGdi.h"
#include "render/QRVImportContext.h"

#include <array>
#include <cstdint>
#include <vector>

class KXFile;

// What interpretCgmElement answers.
enum QRVCgmElementResult : int {
    kCgmGoOn = 0,
    kCgmEnd = 2,
    kCgmNotAcceptable = 1280,
    kCgmCut = 1281,
};

// The reader's working record for one file.
struct CgmReaderState {
    static constexpr uint32_t kBlockSize = 10240;
    static constexpr uint32_t kParameterSize = 10240;
    static constexpr COLORREF kUnset = 0xFFFFFFFFu;

    KXFile* file = nullptr;
    uint32_t fileSize = 0;
    std::vector<uint8_t> block = std::vector<uint8_t>(kBlockSize);
    uint32_t blockPosition = 0, blockValid = 0, blocksRead = 0;
    std::vector<uint8_t> parameters = std::vector<uint8_t>(kParameterSize);
    uint32_t parameterLength = 0;
    bool firstElement = true;

    int integerPrecision = 2, colourPrecision = 1, colourIndexPrecision = 1; // bytes
    uint16_t maximumColourIndex = 255;
    std::vector<COLORREF> colourTable = std::vector<COLORREF>(256, kUnset);
    uint16_t colourExtent[3] = {255, 255, 255};
    int colourSelectionMode = 1;
    std::vector<std::array<char, 256>> fontList = std::vector<std::array<char, 256>>(64);

    int32_t x1 = 0, y1 = 0, x2 = 32767, y2 = 32767;
    float scale = 1.0f;
    RECT clip{0, 0, 32767, 32767};
    bool clipping = false;
    int width = 600, height = 600;

    LOGPEN linePen, edgePen;
    LOGBRUSH fill;
    bool edgeVisible = false;
    COLORREF textColour = 0, background = 0xFFFFFF, markerColour = 0;
    int markerType = 3, markerSize = 32767 / 100;
    LOGFONTA font;
    float characterSpacing = 0.0f;
    UINT textAlign = TA_BASELINE;
    bool explicitLine = false, explicitEdge = false, explicitFill = false, explicitText = false;

    char text[256] = {};
    int textLength = 0;
    POINT textPosition{0, 0};

    CgmReaderState();
    // The drawing-state defaults, as at the start and at every BEGIN PICTURE.
    void ResetDrawingState();
};

// Reads and draws the next element into the metafile.
int interpretCgmElement(HDC metafile, CgmReaderState& state);
// Status 0 with the packed DIB as the context's result, or why not.
uint16_t readCgmFile(QRVImportContext& context, KXFile& file);
uint16_t importCgmImage(const KXString& path, HGLOBAL& result);
