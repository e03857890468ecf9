/*
 * Turns drawing calls made on a metafile DC into Windows metafile records held in memory.
 * CreateMetaFileA opens a recorder under a marked DC number, the KMetaDc calls look it up and
 * append records, and CloseMetaFile puts a header in front of them, stores the result as a
 * metafile and drops the recorder. Pens, brushes and fonts are written when first selected and
 * afterwards named by slot, so the slot table here has to change in step with the one the player
 * rebuilds. A call on a DC without a recorder writes nothing and returns its failure value.
 */
#include "platform/metafile/MetaRecorder.h"

#include "platform/metafile/MetaStore.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Metafile DC handles have the top bit set, a range the GDI's own DC identifiers never reach.
constexpr uint32_t kMetaDcBit = 0x80000000u;

// The state of one open metafile DC. The header is not part of words: its totals are known only at
// closing.
struct KRecorder {
    std::vector<uint16_t> words; // the records written so far
    std::vector<HGDIOBJ> slots;  // the metafile's object table as playing will rebuild it
    // The longest record in WORDs, its three leading WORDs included; CloseMetaFile puts it in the
    // header.
    uint32_t maxRecord = 0;
    HGDIOBJ selected[3]; // pen, brush, font; the DC starts with the stock ones

    void Write(uint16_t function, const std::vector<uint16_t>& params) {
        // The size counts WORDs and includes the size itself (two WORDs, low one first) and the
        // function: two parameters give 5, 0, function, then the parameters.
        const uint32_t size = uint32_t(3 + params.size());
        words.push_back(uint16_t(size));
        words.push_back(uint16_t(size >> 16));
        words.push_back(function);
        words.insert(words.end(), params.begin(), params.end());
        maxRecord = std::max(maxRecord, size);
    }
    void Write(uint16_t function, std::initializer_list<int> params) {
        std::vector<uint16_t> v;
        for (int p : params)
            v.push_back(static_cast<uint16_t>(p));
        Write(function, v);
    }
    // GDI's rule, which playing repeats: a new object takes the lowest free slot.
    int AddObject(HGDIOBJ object) {
        // An empty handle marks a free slot. With slots 0 to 2 filled and 1 deleted, the next
        // object goes to 1, just where KWmfCall::Store will put it; another choice would make
        // later selections name the wrong object.
        auto free = std::find(slots.begin(), slots.end(), HGDIOBJ());
        if (free != slots.end()) {
            *free = object;
            return int(free - slots.begin());
        }
        // The table does not shrink on deletion, so its length at closing is the number of slots
        // playing needs.
        slots.push_back(object);
        return int(slots.size() - 1);
    }
    int SlotOf(HGDIOBJ object) const {
        auto it = std::find(slots.begin(), slots.end(), object);
        return it == slots.end() ? -1 : int(it - slots.begin());
    }
};

struct KRecorders {
    // Counts the DCs opened; CreateMetaFileA adds the top bit to form the key used in live.
    uint32_t next = 1;
    std::unordered_map<uint32_t, std::unique_ptr<KRecorder>> live;
};

KRecorders& Recorders() {
    static KRecorders recorders;
    return recorders;
}

// Null for a DC that is not recording, which is how the calls below tell the two apart. The
// pointer is good until CloseMetaFile erases the entry.
KRecorder* Find(HDC hdc) {
    auto it = Recorders().live.find(hdc.id);
    return it == Recorders().live.end() ? nullptr : it->second.get();
}

// The low WORD goes first, so the player can read the pair back as one 32-bit colour.
std::vector<uint16_t> Colour(COLORREF c) {
    return {uint16_t(c), uint16_t(c >> 16)};
}

std::vector<uint16_t> PointWords(const POINT* points, int count) {
    std::vector<uint16_t> v;
    for (int i = 0; i < count; ++i) {
        // Coordinates keep their low 16 bits, the width the format stores.
        v.push_back(uint16_t(points[i].x));
        v.push_back(uint16_t(points[i].y));
    }
    return v;
}

// Characters two to a WORD, the last WORD padded.
std::vector<uint16_t> CharWords(const char* text, size_t count) {
    // Rounds up to whole WORDs: 5 characters take 3, and the last byte stays 0.
    std::vector<uint16_t> v((count + 1) / 2, 0);
    if (count > 0)
        std::memcpy(v.data(), text, count);
    return v;
}

std::vector<uint16_t> Join(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The creation record of a pen, brush or font; false for an object a Windows metafile cannot hold.
bool WriteCreation(KRecorder& r, HGDIOBJ object) {
    switch (GetObjectType(object)) {
    case OBJ_PEN: {
        // A pen record has two WORDs for the width as a point; the second is written as 0 and the
        // player ignores it.
        LOGPEN lp;
        GetObjectA(object, sizeof lp, &lp);
        r.Write(META_CREATEPENINDIRECT,
                Join({uint16_t(lp.lopnStyle), uint16_t(lp.lopnWidth.x), 0}, Colour(lp.lopnColor)));
        return true;
    }
    case OBJ_BRUSH: {
        LOGBRUSH lb;
        GetObjectA(object, sizeof lb, &lb);
        // Other styles need a bitmap this record has no room for. Refusing before anything is
        // written lets SelectObject fail with the slots and records unchanged.
        if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
            return false;
        r.Write(META_CREATEBRUSHINDIRECT,
                Join(Join({uint16_t(lb.lbStyle)}, Colour(lb.lbColor)), {uint16_t(lb.lbHatch)}));
        return true;
    }
    case OBJ_FONT: {
        LOGFONTA lf;
        if (GetObjectA(object, sizeof lf, &lf) != sizeof lf)
            return false;
        const uint8_t flags[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                                  lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
        std::vector<uint16_t> v = {uint16_t(lf.lfHeight), uint16_t(lf.lfWidth), uint16_t(lf.lfEscapement),
                                   uint16_t(lf.lfOrientation), uint16_t(lf.lfWeight)};
        // Four more WORDs make room for the eight one-byte fields behind the five numbers, so they
        // start at WORD 5 and the face name at WORD 9.
        v.resize(v.size() + 4);
        std::memcpy(v.data() + 5, flags, 8);
        v = Join(v, CharWords(lf.lfFaceName, LF_FACESIZE));
        r.Write(META_CREATEFONTINDIRECT, v);
        return true;
    }
    default:
        return false;
    }
}

// The index into KRecorder::selected, or -1 for a kind that SelectObject refuses to record.
int SelectedIndex(DWORD type) {
    return type == OBJ_PEN ? 0 : type == OBJ_BRUSH ? 1 : type == OBJ_FONT ? 2 : -1;
}

// Writes a record with the parameters in file order, answering TRUE for a live metafile DC.
BOOL WriteOn(HDC hdc, uint16_t function, std::initializer_list<int> params) {
    KRecorder* r = Find(hdc);
    if (!r)
        return FALSE;
    r->Write(function, params);
    return TRUE;
}

BOOL WriteArc(HDC hdc, uint16_t function, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    // Windows metafiles store the arguments of a call last to first, so the list is the parameter
    // list reversed.
    return WriteOn(hdc, function, {ye, xe, ys, xs, b, r, t, l});
}

} // namespace

bool IsMetaFileDC(HDC hdc) {
    return Find(hdc) != nullptr;
}

HDC CreateMetaFileA(LPCSTR file) {
    // Disk metafiles are not needed by the player; drawings are kept in memory.
    if (file)
        return HDC();
    auto recorder = std::make_unique<KRecorder>();
    // The first selection of a kind has to return what a new DC holds. These three get no slot
    // yet: choosing the stock pen explicitly writes a creation record like any other pen.
    recorder->selected[0] = GetStockObject(BLACK_PEN);
    recorder->selected[1] = GetStockObject(WHITE_BRUSH);
    recorder->selected[2] = GetStockObject(SYSTEM_FONT);
    const uint32_t id = kMetaDcBit | Recorders().next++;
    Recorders().live.emplace(id, std::move(recorder));
    return HDC(id);
}

HMETAFILE CloseMetaFile(HDC hdc) {
    KRecorder* r = Find(hdc);
    if (!r)
        return HMETAFILE();
    // The end record has to be added before the totals are taken, as it counts in both the size
    // and the longest record.
    r->Write(META_EOF, {});
    // In WORDs, with 9 for the header: a drawing of one LineTo has 5 + 3 WORDs of records, so the
    // total is 17 and the metafile 34 bytes.
    const uint32_t total = uint32_t(9 + r->words.size());
    // The fields stand in the order ReadWmfLayout reads them: type, header size, version, total
    // size low WORD first, and slots; the longest record and a zero WORD follow.
    const std::vector<uint16_t> header = {1,
                                          9,
                                          0x300,
                                          uint16_t(total),
                                          uint16_t(total >> 16),
                                          uint16_t(r->slots.size()),
                                          uint16_t(r->maxRecord),
                                          uint16_t(r->maxRecord >> 16),
                                          0};
    std::vector<uint8_t> bytes(size_t(total) * 2);
    std::memcpy(bytes.data(), header.data(), header.size() * 2);
    std::memcpy(bytes.data() + header.size() * 2, r->words.data(), r->words.size() * 2);
    // Destroys the recorder r points to, so it must come after the copies. From here the handle no
    // longer counts as a metafile DC.
    Recorders().live.erase(hdc.id);
    return AddWindowsMetaFile(std::move(bytes));
}

namespace KMetaDc {

// The recorder does not track modes, so a recorded call answers TRUE and not the previous mode.
int SetMapMode(HDC hdc, int mode) {
    return WriteOn(hdc, META_SETMAPMODE, {mode});
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y) {
    // y goes before x, by the reversed argument order of the format; the player unpacks the pair
    // the same way.
    return WriteOn(hdc, META_SETWINDOWORG, {y, x});
}
BOOL SetWindowExtEx(HDC hdc, int x, int y) {
    return WriteOn(hdc, META_SETWINDOWEXT, {y, x});
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y) {
    return WriteOn(hdc, META_SETVIEWPORTORG, {y, x});
}
BOOL SetViewportExtEx(HDC hdc, int x, int y) {
    return WriteOn(hdc, META_SETVIEWPORTEXT, {y, x});
}
int SetBkMode(HDC hdc, int mode) {
    return WriteOn(hdc, META_SETBKMODE, {mode});
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    // The colour is split low WORD first. Success answers 0, as no previous colour is kept.
    return WriteOn(hdc, META_SETBKCOLOR, {int(color & 0xFFFF), int(color >> 16)}) ? 0 : CLR_INVALID;
}
COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return WriteOn(hdc, META_SETTEXTCOLOR, {int(color & 0xFFFF), int(color >> 16)}) ? 0 : CLR_INVALID;
}
UINT SetTextAlign(HDC hdc, UINT align) {
    return WriteOn(hdc, META_SETTEXTALIGN, {int(align)}) ? 0 : GDI_ERROR;
}
int SetTextCharacterExtra(HDC hdc, int extra) {
    return WriteOn(hdc, META_SETTEXTCHAREXTRA, {extra}) ? 0 : 0x80000000;
}
int SetPolyFillMode(HDC hdc, int mode) {
    return WriteOn(hdc, META_SETPOLYFILLMODE, {mode});
}
int SetROP2(HDC hdc, int rop2) {
    return WriteOn(hdc, META_SETROP2, {rop2});
}
int SaveDC(HDC hdc) {
    return WriteOn(hdc, META_SAVEDC, {});
}
BOOL RestoreDC(HDC hdc, int saved) {
    return WriteOn(hdc, META_RESTOREDC, {saved});
}
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    // No clip is worked out while recording; the region kind is a fixed answer that differs from
    // ERROR.
    return WriteOn(hdc, META_INTERSECTCLIPRECT, {bottom, right, top, left}) ? SIMPLEREGION : ERROR;
}
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return WriteOn(hdc, META_EXCLUDECLIPRECT, {bottom, right, top, left}) ? COMPLEXREGION : ERROR;
}

// Writes the creation record if the object has no slot yet, then the selection by slot, and
// returns the object of that kind selected before. An object selected twice is created once.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    KRecorder* r = Find(hdc);
    const int kind = SelectedIndex(GetObjectType(object));
    if (!r || kind < 0)
        return HGDIOBJ();
    int slot = r->SlotOf(object);
    if (slot < 0) {
        // The creation record must come before the selection that names its slot, and the slot is
        // taken only once the record is written.
        if (!WriteCreation(*r, object))
            return HGDIOBJ();
        slot = r->AddObject(object);
    }
    r->Write(META_SELECTOBJECT, {slot});
    const HGDIOBJ previous = r->selected[kind];
    r->selected[kind] = object;
    return previous;
}

void ObjectDeleted(HGDIOBJ object) {
    for (auto& [id, r] : Recorders().live) {
        const int slot = r->SlotOf(object);
        if (slot < 0)
            continue;
        // Playing frees the slot at this record, so it is freed here too and the next new object
        // reuses it. Other open recorders holding the object get their own record.
        r->Write(META_DELETEOBJECT, {slot});
        r->slots[size_t(slot)] = HGDIOBJ();
    }
}

BOOL MoveToEx(HDC hdc, int x, int y) {
    return WriteOn(hdc, META_MOVETO, {y, x});
}
BOOL LineTo(HDC hdc, int x, int y) {
    return WriteOn(hdc, META_LINETO, {y, x});
}

namespace {

BOOL WritePoly(HDC hdc, uint16_t function, const POINT* points, int count) {
    KRecorder* r = Find(hdc);
    // 0x3FFF points make 0x7FFE coordinate WORDs, so the count fits its WORD with room to spare.
    // Zero points still give a record.
    if (!r || !points || count < 0 || count > 0x3FFF)
        return FALSE;
    r->Write(function, Join({uint16_t(count)}, PointWords(points, count)));
    return TRUE;
}

} // namespace

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    return WritePoly(hdc, META_POLYLINE, points, count);
}
BOOL Polygon(HDC hdc, const POINT* points, int count) {
    return WritePoly(hdc, META_POLYGON, points, count);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
    KRecorder* r = Find(hdc);
    if (!r || !points || !counts || polygons <= 0 || polygons > 0x3FFF)
        return FALSE;
    // Gathered locally, so a bad count further on leaves the recording as it was.
    std::vector<uint16_t> v = {uint16_t(polygons)};
    int total = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0 || total + counts[i] > 0x3FFF)
            return FALSE;
        v.push_back(uint16_t(counts[i]));
        total += counts[i];
    }
    // The layout is the number of polygons, their counts, then the points of all of them in one
    // run: two triangles give 2, 3, 3 and six points.
    r->Write(META_POLYPOLYGON, Join(v, PointWords(points, total)));
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return WriteOn(hdc, META_RECTANGLE, {bottom, right, top, left});
}
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return WriteOn(hdc, META_ELLIPSE, {bottom, right, top, left});
}
BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return WriteArc(hdc, META_ARC, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return WriteArc(hdc, META_CHORD, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return WriteArc(hdc, META_PIE, l, t, r, b, xs, ys, xe, ye);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    KRecorder* r = Find(hdc);
    if (!r || !text || count < 0 || count > 0x7FFF)
        return FALSE;
    // The text lies between the count and the position: "abc" at (10, 20) gives 3, two WORDs of
    // characters, 20, 10, a record of 8 WORDs.
    r->Write(META_TEXTOUT,
             Join(Join({uint16_t(count)}, CharWords(text, size_t(count))), {uint16_t(y), uint16_t(x)}));
    return TRUE;
}

} // namespace KMetaDc
