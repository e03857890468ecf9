// One mixer device with the wave-out, synthesizer and compact-disc lines, one two-channel volume each.
// The levels are the gains of our own mix; the system's mixer is never touched.
#include "platform/WinMM.h"
#include "platform/mm/AudioMix.h"
#include "platform/winsys/EventLog.h"

#include <cstring>

namespace {

// Line and control identifiers are a base plus the same line index, so either one leads back to
// the line by subtraction.
constexpr DWORD kLineIdBase = 0xFFFF0000u;
constexpr DWORD kControlIdBase = 0x100u;
// The position in this table is the index that is later cast to KMixLine, so the order here must
// agree with that enum and with kLineNames.
constexpr DWORD kComponentTypes[kMixLineCount] = {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                                                  MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,
                                                  MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC};
constexpr const char* kLineNames[kMixLineCount] = {"Wave", "Synthesizer", "CD Audio"};

bool IsOurMixer(HMIXEROBJ mixer) {
    return mixer.id == 0;
}

int LineOfControl(DWORD controlId) {
    // An identifier below the base wraps to a huge unsigned number, so the one comparison rejects
    // both sides of the range: 0xFF - 0x100 becomes 0xFFFFFFFF.
    const DWORD index = controlId - kControlIdBase;
    return index < kMixLineCount ? static_cast<int>(index) : -1;
}

} // namespace

UINT mixerGetNumDevs() {
    return 1;
}

MMRESULT mixerGetDevCapsA(UINT_PTR deviceId, MIXERCAPSA* caps, UINT size) {
    if (deviceId != 0)
        return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(MIXERCAPSA))
        return MMSYSERR_INVALPARAM;
    std::memset(caps, 0, sizeof(MIXERCAPSA));
    // One character less than the field holds; the zeroed structure supplies the terminator.
    std::strncpy(caps->szPname, "Mixer", MAXPNAMELEN - 1);
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

// The structure is both question and answer: the caller sets its size and component type, and the
// matching line overwrites the rest.
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
    if (!IsOurMixer(mixer))
        return MMSYSERR_INVALHANDLE;
    if (!line || line->cbStruct < sizeof(MIXERLINEA))
        return MMSYSERR_INVALPARAM;
    // Only the query kind in the low four bits is compared, and lookup by component type is the
    // one kind answered.
    if ((flags & 0xFu) != MIXER_GETLINEINFOF_COMPONENTTYPE)
        return MMSYSERR_INVALFLAG;
    for (int index = 0; index < kMixLineCount; ++index) {
        if (kComponentTypes[index] != line->dwComponentType)
            continue;
        // Saved because the memset below wipes the caller's request.
        const DWORD type = line->dwComponentType;
        std::memset(line, 0, sizeof(MIXERLINEA));
        line->cbStruct = sizeof(MIXERLINEA);
        line->dwComponentType = type;
        // The caller passes this identifier to mixerGetLineControlsA to find the line's volume
        // control.
        line->dwLineID = kLineIdBase + static_cast<DWORD>(index);
        line->cChannels = 2;
        line->cControls = 1;
        std::strncpy(line->szShortName, kLineNames[index], MIXER_SHORT_NAME_CHARS - 1);
        std::strncpy(line->szName, kLineNames[index], MIXER_LONG_NAME_CHARS - 1);
        return MMSYSERR_NOERROR;
    }
    return MIXERR_INVALLINE;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
    if (!IsOurMixer(mixer))
        return MMSYSERR_INVALHANDLE;
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || flags != MIXER_GETLINECONTROLSF_ALL)
        return MMSYSERR_INVALPARAM;
    // Unsigned, so an identifier below the base wraps to a large index and fails the next test as
    // well.
    const DWORD index = controls->dwLineID - kLineIdBase;
    if (index >= kMixLineCount)
        return MIXERR_INVALLINE;
    // The caller supplies the array and states its element size; only the first element is
    // written, so room for one is enough.
    if (controls->cControls < 1 || controls->cbmxctrl < sizeof(MIXERCONTROLA) || !controls->pamxctrl)
        return MMSYSERR_INVALPARAM;
    MIXERCONTROLA& control = controls->pamxctrl[0];
    std::memset(&control, 0, sizeof(MIXERCONTROLA));
    control.cbStruct = sizeof(MIXERCONTROLA);
    control.dwControlID = kControlIdBase + index;
    control.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    // The minimum stays 0 from the memset, giving the range 0 to 65535 to which
    // mixerSetControlDetails cuts its values.
    control.dwMaximum = 0xFFFF;
    std::strncpy(control.szShortName, "Volume", MIXER_SHORT_NAME_CHARS - 1);
    std::strncpy(control.szName, "Volume", MIXER_LONG_NAME_CHARS - 1);
    return MMSYSERR_NOERROR;
}

namespace {

// The shared gate of reading and setting a volume: it checks the handle first, then the structure
// and its value buffer, and only then turns the control identifier into a line index. The callers
// use the line only when the result is MMSYSERR_NOERROR, as it is -1 for an unknown control.
MMRESULT CheckDetails(HMIXEROBJ mixer, const MIXERCONTROLDETAILS* details, int& line) {
    if (!IsOurMixer(mixer))
        return MMSYSERR_INVALHANDLE;
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) || details->cChannels < 1 ||
        details->cMultipleItems != 0)
        return MMSYSERR_INVALPARAM;
    line = LineOfControl(details->dwControlID);
    return line < 0 ? MIXERR_INVALCONTROL : MMSYSERR_NOERROR;
}

auto* Values(MIXERCONTROLDETAILS* details) {
    return static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
}

} // namespace

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    int line = -1;
    if (const MMRESULT failure = CheckDetails(mixer, details, line))
        return failure;
    DWORD left = 0;
    DWORD right = 0;
    GetMixLineLevel(static_cast<KMixLine>(line), left, right);
    // A caller that asks for one channel gets the louder side: left 0x4000 and right 0xC000 read
    // as 0xC000.
    Values(details)[0].dwValue = details->cChannels == 1 ? (left > right ? left : right) : left;
    if (details->cChannels > 1)
        Values(details)[1].dwValue = right;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    int line = -1;
    if (const MMRESULT failure = CheckDetails(mixer, details, line))
        return failure;
    const DWORD left = Values(details)[0].dwValue & 0xFFFF;
    // A single value sets both sides, so the balance between them is lost.
    const DWORD right = details->cChannels > 1 ? Values(details)[1].dwValue & 0xFFFF : left;
    SetMixLineLevel(static_cast<KMixLine>(line), left, right);
    // The log names the line by its component type, not by its index.
    LogEvent(KLogRecord("mixer").Int("line", kComponentTypes[line]).Int("left", left).Int("right", right));
    return MMSYSERR_NOERROR;
}
