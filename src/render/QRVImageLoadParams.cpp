/*
 * Fills the parameters strictly in file order, since the transparency byte just read decides
 * whether four, one or no bytes precede the last.
 */
#include "render/QRVImageLoadParams.h"

#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/ReadRect.h"

void QRVImageLoadParams::Read(QRVFile& file) {
    ReadRect(file, m_Source);
    m_DrawMode = ReadUInt8(file);
    m_Transparency = ReadUInt8(file);
    if (m_Transparency == kImageKeyColour)
        m_KeyColour = ReadUInt32(file);
    else if (m_Transparency == kImagePaletteIndex)
        m_PaletteIndex = ReadUInt8(file);
    m_KeepAspect = ReadUInt8(file);
}
