// Wave-out and the mixer: the multimedia calls the player makes, over our own in-process mix.
#pragma once

#include "platform/WinTime.h"
#include "platform/WinTypes.h"

#include <cstdint>

#define MAXPNAMELEN 32

// Zero is the only success value. Wave codes start at 32 and mixer codes at 1024, clear of the
// general ones, so a single MMRESULT names its error without saying which family it came from.
#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_ALLOCATED 4u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u
#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u
#define MIXERR_INVALLINE 1024u
#define MIXERR_INVALCONTROL 1025u

// All 32 bits set, so it cannot be mistaken for a device index counted up from 0. Where an id is
// passed as UINT_PTR, a 64-bit build widens this to 0x00000000FFFFFFFF, which is not UINT_PTR(-1);
// compare it as a UINT.
#define WAVE_MAPPER (static_cast<UINT>(-1))
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u

#define WAVE_FORMAT_PCM 1
#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD

// Separate bits that combine: a prepared header waiting in the queue carries 0x12. Change one with
// a mask, never by assigning the whole field.
#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

#define TIME_MS 0x0001u
#define TIME_SAMPLES 0x0002u
#define TIME_BYTES 0x0004u

QRV_DECLARE_HANDLE(HMIXEROBJ);

#pragma pack(push, 1)
// The stored format record: 18 bytes, extra bytes of a compressed format follow it.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    // For PCM this is nSamplesPerSec times nBlockAlign: 22050 Hz, 16-bit stereo has a block of 2 *
    // 16 / 8 = 4 bytes and so 88200 bytes a second.
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
// The members add up to 18 bytes. Without the packing, the DWORD alignment would round the size up
// to 20, and the extra bytes of a compressed format would be looked for 2 bytes too late.
static_assert(sizeof(WAVEFORMATEX) == 18);

// Not packed, and it holds pointers, so its size follows the build: 48 bytes with 8-byte pointers.
// It lives in memory only and is no image of stored data.
struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    // Playback reports back through this field, so the header must stay alive and in place until
    // WHDR_DONE is set, even though the sample bytes were copied when it was written.
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;

struct WAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};

struct MMTIME {
    UINT wType;
    // The three members share the same four bytes; wType tells which one is meant, so check it
    // before reading. A byte count at 88200 bytes a second wraps after about 13.5 hours.
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
    } u;
};
using LPMMTIME = MMTIME*;

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, WAVEOUTCAPSA* caps, UINT size);
// CALLBACK_WINDOW posts MM_WOM_DONE (wParam the device, lParam the header) to `callback`'s window.
MMRESULT waveOutOpen(HWAVEOUT* out, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// The order of use is open, prepare, write, wait for WHDR_DONE, unprepare, close.
// WAVERR_UNPREPARED and WAVERR_STILLPLAYING are the codes for breaking it.
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// The bytes are copied at once; the header is done when the device has played them.
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Every queued header is marked done (and its MM_WOM_DONE posted); the position starts again at 0.
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);

// ---- Mixer: one device, three lines (wave-out, synthesizer, compact disc), one volume each ----

#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_OBJECTF_HMIXER 0x80000000u
// A value, not two independent bits: compare it whole. The mixer flags equal to 0 are defaults,
// which a bit test can never detect.
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u
#define MIXER_GETLINECONTROLSF_ALL 0x00000000u
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER 0x1004u
#define MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC 0x1005u
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT 0x1008u
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64

struct MIXERCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};

// The first step to a volume: a component type finds the line, its dwLineID goes into
// MIXERLINECONTROLSA to find the control, and that control's dwControlID goes into
// MIXERCONTROLDETAILS to read or set the value.
struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD_PTR dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
};

struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    DWORD dwMinimum;
    DWORD dwMaximum;
    DWORD reserved[10];
};

struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    DWORD dwControl; // or dwControlType
    DWORD cControls;
    // The size of one element of pamxctrl, not of the array; the caller provides room for
    // cControls of them.
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    // The size of one value, 4 bytes for MIXERCONTROLDETAILS_UNSIGNED, while paDetails points at
    // the whole array of them.
    DWORD cbDetails;
    LPVOID paDetails;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(UINT_PTR deviceId, MIXERCAPSA* caps, UINT size);
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

// ---- MCI: the command messages over one device table and one notice engine ----

using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

#define MM_MCINOTIFY 0x3B9
#define MCI_NOTIFY_SUCCESSFUL 0x0001u
#define MCI_NOTIFY_SUPERSEDED 0x0002u
#define MCI_NOTIFY_ABORTED 0x0004u
#define MCI_NOTIFY_FAILURE 0x0008u

#define MCI_OPEN 0x0803u
#define MCI_CLOSE 0x0804u
#define MCI_PLAY 0x0806u
#define MCI_SEEK 0x0807u
#define MCI_STOP 0x0808u
#define MCI_PAUSE 0x0809u
#define MCI_SET 0x080Du
#define MCI_STATUS 0x0814u

#define MCI_NOTIFY 0x00000001u
#define MCI_WAIT 0x00000002u
#define MCI_FROM 0x00000004u
#define MCI_TO 0x00000008u
// Bits above this one are reused from command to command: 0x100 is MCI_STATUS_ITEM or
// MCI_SEEK_TO_START, and 0x200 is MCI_OPEN_ELEMENT or MCI_SEEK_TO_END. Read them only once the
// command is known.
#define MCI_TRACK 0x00000010u
#define MCI_OPEN_ELEMENT 0x00000200u
#define MCI_OPEN_TYPE 0x00002000u
#define MCI_STATUS_ITEM 0x00000100u
#define MCI_SET_TIME_FORMAT 0x00000400u
#define MCI_SEEK_TO_START 0x00000100u
#define MCI_SEEK_TO_END 0x00000200u

#define MCI_STATUS_LENGTH 0x00000001u
#define MCI_STATUS_POSITION 0x00000002u
#define MCI_STATUS_NUMBER_OF_TRACKS 0x00000003u
#define MCI_STATUS_MODE 0x00000004u
#define MCI_STATUS_READY 0x00000007u
#define MCI_STATUS_TIME_FORMAT 0x00000006u
#define MCI_SEQ_STATUS_PORT 0x00004003u

#define MCI_FORMAT_MILLISECONDS 0u
#define MCI_FORMAT_MSF 2u
#define MCI_FORMAT_FRAMES 3u
// Packed from the low byte up as track, minute, second, frame: track 2 at 1:30 is 0x001E0102. MSF
// packs the same way without the track, so packed positions do not sort as numbers: 1:00 is 1, but
// 0:30 is 0x1E00.
#define MCI_FORMAT_TMSF 10u
#define MCI_MODE_STOP 525u
#define MCI_MODE_PLAY 526u
#define MCI_MODE_PAUSE 529u

#define MCIERR_BASE 256u
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)

// Each MCI parameter record here starts with this same field, so the window to notify can be read
// through this type whatever the command. Keep dwCallback first in a new record.
struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};
struct MCI_OPEN_PARMSA {
    DWORD_PTR dwCallback;
    // Filled in by the open; later commands pass it as their device.
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};
struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    // Counts only when MCI_FROM is among the flags, as dwTo does with MCI_TO. Position 0 is valid,
    // so the value itself cannot show whether it was given.
    DWORD dwFrom;
    DWORD dwTo;
};
struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
};
struct MCI_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};
struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    // The answer to the status query, as wide as a pointer, unlike the DWORD fields that carry the
    // question.
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};

// ---- MCI video: the digital-video and animation devices ----
#define MCI_WINDOW 0x0841u
#define MCI_PUT 0x0842u
#define MCI_WHERE 0x0843u
#define MCI_UPDATE 0x0854u
#define MCI_SETVIDEO 0x0876u
#define MCI_ANIM_OPEN_WS 0x00010000u
#define MCI_ANIM_OPEN_PARENT 0x00020000u
#define MCI_DGV_WINDOW_HWND 0x00010000u
#define MCI_DGV_WINDOW_STATE 0x00040000u
#define MCI_DGV_WHERE_SOURCE 0x00020000u
#define MCI_DGV_WHERE_DESTINATION 0x00040000u
#define MCI_DGV_PUT_SOURCE 0x00020000u
#define MCI_DGV_PUT_DESTINATION 0x00040000u
#define MCI_DGV_UPDATE_HDC 0x00020000u
#define MCI_DGV_SETVIDEO_ITEM 0x00100000u
#define MCI_DGV_SETVIDEO_VALUE 0x01000000u
#define MCI_DGV_SETVIDEO_PALHANDLE 0x00004007u

// The open of an animation device: the parent and style of the window it draws into.
struct MCI_ANIM_OPEN_PARMSA {
    // The members up to lpstrAlias match MCI_OPEN_PARMSA in type and order, so the common part
    // lies at the same offsets in both. dwStyle goes with MCI_ANIM_OPEN_WS and hWndParent with
    // MCI_ANIM_OPEN_PARENT.
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
    DWORD dwStyle;
    HWND hWndParent;
};
struct MCI_DGV_WINDOW_PARMSA {
    DWORD_PTR dwCallback;
    HWND hWnd;
    UINT nCmdShow;
    LPCSTR lpstrText;
};
// MCI rectangles hold the width and height in right and bottom.
struct MCI_DGV_RECT_PARMS {
    DWORD_PTR dwCallback;
    // A 320 by 240 area at (10, 20) is stored as 10, 20, 320, 240, not 10, 20, 330, 260; convert
    // before handing it to code that expects edges.
    RECT rc;
};
// A repaint of the current frame into a device context, as a window's WM_PAINT asks for it.
struct MCI_DGV_UPDATE_PARMS {
    DWORD_PTR dwCallback;
    RECT rc;
    HDC hDC;
};
struct MCI_DGV_SETVIDEO_PARMSA {
    DWORD_PTR dwCallback;
    DWORD dwItem;
    // With MCI_DGV_SETVIDEO_PALHANDLE as the item this carries a palette handle, which therefore
    // has to fit in 32 bits.
    DWORD dwValue;
    DWORD dwOver;
    LPCSTR lpstrAlgorithm;
    LPCSTR lpstrQuality;
};

// A notice goes to the window in dwCallback as MM_MCINOTIFY (wParam the notice, lParam the device).
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);

// The same all-ones UINT as WAVE_MAPPER, with the same care needed when it is widened to the
// UINT_PTR id of midiOutGetDevCapsA.
#define MIDI_MAPPER (static_cast<UINT>(-1))
struct MIDIOUTCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};
UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCapsA(UINT_PTR deviceId, MIDIOUTCAPSA* caps, UINT size);
