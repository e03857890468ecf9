// Reads any bytes as RTF into a rich-text engine, lays the text out at a fixed width, draws it into a small
// bitmap, writes it back as RTF and reads that again. Input starting with "S" is read instead as a stored
// text-style record (the rest of the bytes), which then styles a text that goes the same way.
#include "FuzzMemoryFile.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"
#include "render/QRVGraphicsContext.h"
#include "richtext/KXRichText.h"
#include "support/builder/PublicationBuilder.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A 64x48 24-bit bitmap in its own memory DC.
struct KFuzzCanvas {
    HDC dc = CreateCompatibleDC(HDC());
    HBITMAP bitmap = HBITMAP();
    HGDIOBJ previous = HGDIOBJ();
    KFuzzCanvas() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 64;
        info.bmiHeader.biHeight = -48;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
        previous = SelectObject(dc, bitmap);
    }
    ~KFuzzCanvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void Exercise(KXRichText& text) {
    text.SetSize(120, 200);
    text.GetLineCount();
    {
        KFuzzCanvas canvas;
        QRVGraphicsContext context(canvas.dc);
        text.SelectAll();
        text.Draw(context, 0, 0, 64, 48);
    }
    KXString rtf;
    text.GetRtf(rtf);
    KXRichText again;
    again.SetRtf(rtf.GetBuffer());
    again.SetSize(120, 200);
    again.GetTextHeight();
    // An edit in the middle and the relayout it makes.
    again.SetCaret(again.GetLength());
    again.InsertString("x\ny");
    again.GetLineCount();
}

void ReadStyleRecord(const uint8_t* data, size_t size) {
    qrvbuild::PublicationBuilder builder;
    builder.Root().Data(std::vector<uint8_t>(data, data + size));
    const std::vector<uint8_t> bytes = builder.Build();
    QRVCompiledFile file(new FuzzMemoryFile(bytes.data(), bytes.size()));
    if (!file.Open(false, false))
        return;
    KXRichText::TextStyle style(true);
    try {
        const uint8_t key[4] = {0, 0, 0, 0};
        file.OpenFolder(key, 4, false, false, true);
        style.Read(file);
    } catch (const QRVFileException&) {
        // What was read before the record ended is kept.
    }
    file.Close();
    KXRichText text;
    text.SetDefaultStyle(style);
    text.SetCaret(0);
    text.InsertString("Rich\ttext\nwith two paragraphs");
    Exercise(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Reading is quadratic in the number of distinct styles, as the engine is specified.
    if (size > 0x10000)
        return 0;
    if (size > 0 && data[0] == 'S') {
        ReadStyleRecord(data + 1, size - 1);
    } else {
        const std::string rtf(reinterpret_cast<const char*>(data), size);
        KXRichText text;
        text.SetRtf(rtf.c_str());
        Exercise(text);
    }
    KXRichText::FreeFontCache();
    return 0;
}
