// What both metafile players share: checked DIB copies, DIB pattern brushes, the meta-region, the run of a
// play and the font fields both kinds store alike.
#pragma once

#include "platform/WinGdi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A DIB taken out of a record into aligned memory, after checking that the header, colour table and
// pixels are all within the bytes the record gives.
class KDibCopy {
public:
    // The header and table from info, the pixels from bits; false when they do not fit or cannot be drawn.
    bool Assign(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize, UINT usage);
    // A packed DIB: header, colour table and pixels one after the other.
    bool AssignPacked(const uint8_t* data, size_t size, UINT usage);
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(storage_.data()); }
    const void* Bits() const { return storage_.data() + infoWords_; }
    int Width() const { return Info()->bmiHeader.biWidth; }
    int Height() const;
    UINT Usage() const { return usage_; }
    // The header's height changed to rows (its sign kept), for records that carry only a band of scans.
    void LimitRows(int rows);

private:
    std::vector<uint32_t> storage_;
    size_t infoWords_ = 0;
    UINT usage_ = DIB_RGB_COLORS;
};

// Bytes of the header and colour table a DIB header asks for; 0 when the header cannot be drawn.
size_t DibInfoBytes(const uint8_t* info, size_t available, UINT usage);

// A pattern brush showing the DIB in its own colours (a 1-bit DIB too), drawn through the DC's palette.
HBRUSH CreateBrushFromDib(HDC hdc, const KDibCopy& dib);

// The clip a DC has when play starts limits everything the picture draws, whatever clip it selects.
class KMetaRegion {
public:
    explicit KMetaRegion(HDC hdc);
    ~KMetaRegion();
    KMetaRegion(const KMetaRegion&) = delete;
    KMetaRegion& operator=(const KMetaRegion&) = delete;
    // Narrows the DC's clip to the meta-region again (after a clip change that may have widened it).
    void Limit(HDC hdc) const;
    // Makes the DC's present clip the meta-region (EMR_SETMETARGN).
    void Adopt(HDC hdc);

private:
    HRGN region_; // device coordinates; null: the whole device
};

// The part of a play every metafile kind keeps: the object table the hook sees, and what keeps the picture
// inside the DC's clip and its own saved states.
struct KMetaPlay {
    std::vector<HGDIOBJ> objects;
    KMetaRegion* metaRegion = nullptr;
    int baseLevel = 0; // the DC's save level before the picture's first SaveDC
    bool broken = false;
    HANDLETABLE* Table() { return reinterpret_cast<HANDLETABLE*>(objects.data()); }
};

// One run of a picture: registers its play, so that the per-record call made from a hook finds the play
// the hook is part of, and puts the DC and its objects back when it ends.
template <class T> class KMetaSession {
public:
    KMetaSession(HDC hdc, int objects) : hdc_(hdc), metaRegion_(hdc) {
        play_.objects.assign(static_cast<size_t>(std::max(objects, 1)), HGDIOBJ());
        play_.metaRegion = &metaRegion_;
        saved_ = SaveDC(hdc);
        play_.baseLevel = saved_;
        Running().push_back(&play_);
    }
    ~KMetaSession() {
        Running().erase(std::find(Running().begin(), Running().end(), &play_));
        if (saved_)
            RestoreDC(hdc_, saved_);
        for (HGDIOBJ object : play_.objects)
            if (object)
                DeleteObject(object);
    }
    KMetaSession(const KMetaSession&) = delete;
    KMetaSession& operator=(const KMetaSession&) = delete;
    T& Play() { return play_; }
    bool Started() const { return saved_ != 0; }

    // The play in progress on this thread whose object table is `table`; null when there is none.
    static T* Find(HANDLETABLE* table) {
        for (T* play : Running())
            if (play->Table() == table)
                return play;
        return nullptr;
    }

private:
    // Plays in progress on this thread, innermost last.
    static std::vector<T*>& Running() {
        thread_local std::vector<T*> plays;
        return plays;
    }

    HDC hdc_;
    KMetaRegion metaRegion_;
    T play_;
    int saved_ = 0;
};

// The eight one-byte fields of a logical font, italic to pitch and family, in the order both metafile
// kinds store them.
void SetLogFontFlags(LOGFONTA& lf, const uint8_t* flags);
