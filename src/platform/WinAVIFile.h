// The AVI file library: files and their streams, stream formats and samples, and whole frames decoded to
// plain DIBs. Files are read by our own RIFF reader; compressed frames are decoded by libavcodec.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

#ifndef mmioFOURCC
#define mmioFOURCC(a, b, c, d)                                                                             \
    (DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24))
#endif

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')

#ifndef OF_READ
#define OF_READ 0x0000u
#endif

#define AVIERR_OK 0
#define MAKE_AVIERR(error) HRESULT(0x80044000u + (error))
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_ERROR MAKE_AVIERR(199)

// Stream and file flags and capabilities.
#define AVIFILEINFO_HASINDEX 0x00000010u
#define AVIFILEINFO_ISINTERLEAVED 0x00000100u
#define AVIFILECAPS_CANREAD 0x00000001u
#define AVIFILECAPS_ALLKEYFRAMES 0x00000010u

// A sample count that reads what is convenient (one chunk) in AVIStreamRead.
#define AVISTREAMREAD_CONVENIENT (-1L)

struct KAviFile;
struct KAviStream;
struct KAviGetFrame;
using PAVIFILE = KAviFile*;
using PAVISTREAM = KAviStream*;
using PGETFRAME = KAviGetFrame*;

struct AVIFILEINFOA {
    DWORD dwMaxBytesPerSec;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwStreams;
    DWORD dwSuggestedBufferSize;
    DWORD dwWidth;
    DWORD dwHeight;
    // The file's time unit: dwRate is 1000000 and dwScale the microseconds of one frame.
    DWORD dwScale;
    DWORD dwRate;
    // The video stream's frame count; without video, the sound's duration in frames.
    DWORD dwLength;
    DWORD dwEditCount;
    char szFileType[64];
};
static_assert(sizeof(AVIFILEINFOA) == 108);

struct AVISTREAMINFOA {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    // Samples in the stream: frames for video; for sound, units of dwSampleSize bytes (chunks when 0).
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};
static_assert(sizeof(AVISTREAMINFOA) == 140);

using AVIFILEINFO = AVIFILEINFOA;
using AVISTREAMINFO = AVISTREAMINFOA;

void AVIFileInit();
void AVIFileExit();

// Opens an AVI file for reading (the mode must be OF_READ; the handler is ignored and may be null).
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR fileName, UINT mode, const void* handler);
HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size);
// The index-th stream of a type (0: any type); the stream keeps the file open until it is released.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
ULONG AVIFileAddRef(PAVIFILE file);
ULONG AVIFileRelease(PAVIFILE file);

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
// The stream's format as stored (a sound format has at least the 18 bytes of WAVEFORMATEX). With a null
// buffer *size becomes the format's size; otherwise up to *size bytes are copied and *size is what was.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
// Reads `samples` samples from `start` (one chunk for video and for streams of varying sample sizes).
// With a null buffer only the sizes are reported. A buffer too small for one sample fails with
// AVIERR_BUFFERTOOSMALL; otherwise as many whole samples as fit are read.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize,
                      LONG* bytes, LONG* samplesRead);
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);

// A frame decompressor to `wanted` (a BI_RGB header of 8, 16, 24 or 32 bits, 8 bits with its colour table
// following it; null: 24 bits). Null when the stream is not video, its frames break the size caps, or no
// decoder exists for its compression.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// The packed, bottom-up DIB of a frame (header, colour table, bits), valid until the next call or the
// close; null when the frame cannot be had.
LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME frames);
