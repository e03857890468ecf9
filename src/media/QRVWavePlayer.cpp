/*
 * Streams a wave source through a ring of wave-out buffers. Open checks the range, opens the
 * device and fills the ring without writing it; Start writes what is filled and asks for the first
 * tick. From then on done messages and ticks both lead to ServiceRing, which releases finished
 * buffers, refills and writes them in ring order, and stops once none is held. A header's nonzero
 * dwBufferLength marks a slot that holds a source block, and the filling, releasing and finishing
 * steps all go by it. Stop closes the device but leaves the source open, so Close has to follow
 * before the source is let go.
 */
#include "media/QRVWavePlayer.h"

#include "interfaces/QRVApp.h"
#include "media/QRVPlayerWindow.h"
#include "media/QRVSoundManager.h"
#include "media/QRVWaveSource.h"
#include "platform/WinCrt.h"

#include <cstring>

namespace {

QRVSoundManager* SoundManager() {
    return g_pQRVApp ? g_pQRVApp->GetSoundManager() : nullptr;
}

// Keeps positions on whole sample blocks: 1003 with an align of 4 gives 1000. An align of 0
// returns the value as it is, which avoids a division by zero.
uint32_t RoundDown(uint32_t value, uint32_t align) {
    return align ? value - value % align : value;
}

// The product is taken in 64 bits because 60000 ms at 176400 bytes a second already passes 32 bits
// before the division.
uint32_t BytesOfMs(uint32_t ms, const WAVEFORMATEX& format) {
    return static_cast<uint32_t>(uint64_t(ms) * format.nAvgBytesPerSec / 1000);
}

} // namespace

QRVWavePlayer::QRVWavePlayer() {
    m_deviceCount = waveOutGetNumDevs();
    // A mapper that cannot describe itself counts as no device at all, and then no window is made
    // either.
    if (m_deviceCount != 0 && waveOutGetDevCapsA(WAVE_MAPPER, &m_deviceCaps, sizeof(m_deviceCaps)) != 0)
        m_deviceCount = 0;
    if (m_deviceCount != 0)
        m_window = CreatePlayerWindow(
            kWindowClass, &PlayerWindowProc<QRVWavePlayer, MM_WOM_DONE, &QRVWavePlayer::OnBufferDone>, 0,
            this);
}

QRVWavePlayer::~QRVWavePlayer() {
    // An exception leaving a destructor would end the program, so errors raised by Close are
    // swallowed here.
    try {
        if (m_isOpen)
            Close();
        else if (m_source)
            m_source->Close();
    } catch (...) {
        // A device that fails while the player goes away changes nothing more.
    }
    // The window goes last, since Stop, reached through Close, still drains messages from it.
    DestroyPlayerWindow(m_window);
}

void QRVWavePlayer::WaveError(uint32_t code) {
    if (g_pQRVApp)
        g_pQRVApp->ThrowWaveError(code);
}

bool QRVWavePlayer::Open(QRVWaveSource* source, int32_t loops, uint32_t from, uint32_t to) {
    if (m_isOpen)
        Close();
    m_finished = 0;
    // The range is tested before the source is opened, so a refused range leaves nothing to close.
    // A `to` of 0xFFFFFFFF skips the test.
    if (!source || (to != 0xFFFFFFFFu && from >= to) || !source->Open())
        return false;
    const WAVEFORMATEX* format = source->GetFormat();
    m_endByte = source->GetDataLength();
    if (!format || BytesOfMs(from, *format) > m_endByte ||
        waveOutOpen(&m_waveOut, WAVE_MAPPER, format, static_cast<DWORD_PTR>(m_window.id), 0,
                    CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
        // A device that refuses the format leaves nothing open.
        m_waveOut = HWAVEOUT();
        source->Close();
        return false;
    }
    m_source = source;
    m_isOpen = 1;
    // At 176400 bytes a second and a block of 4, a `from` of 333 ms gives byte 58741, rounded down
    // to 58740; starting inside a block would mix up channels and sample bytes.
    m_startByte = RoundDown(BytesOfMs(from, *format), format->nBlockAlign);
    m_nextByte = m_startByte;
    // An end beyond the data is cut to the data length before it is rounded.
    if (to != 0xFFFFFFFFu)
        m_endByte = RoundDown(std::min(BytesOfMs(to, *format), m_endByte), format->nBlockAlign);
    m_ringIndex = 0;
    m_loops = loops;
    source->GetBufferLayout(m_bufferCount, m_bufferBytes);
    m_bufferBytes = RoundDown(m_bufferBytes, format->nBlockAlign);
    // The device keeps pointers to these headers while they play, so the vector is sized here and
    // must not be resized during a play.
    m_headers.assign(m_bufferCount, WAVEHDR{});
    m_cookies.assign(m_bufferCount, 0);
    PrepareBuffers();
    return true;
}

void QRVWavePlayer::PrepareBuffers() {
    // A free slot is one flagged done with length 0. New headers carry no flag, so without this
    // QueueBuffers would stop at the first one.
    for (WAVEHDR& header : m_headers)
        header.dwFlags = WHDR_DONE;
    QueueBuffers();
}

// Fills from m_ringIndex for at most one lap and stops at the first slot that is busy or cannot be
// filled. Skipping ahead instead would break the order in which the sound is heard.
void QRVWavePlayer::QueueBuffers() {
    for (uint32_t turn = 0; turn < m_bufferCount; ++turn) {
        const uint32_t index = m_ringIndex;
        if (!(m_headers[index].dwFlags & WHDR_DONE) || m_headers[index].dwBufferLength != 0 ||
            !FillBuffer(index))
            return;
        // Before Start the buffers are only filled; Start writes them itself.
        if (m_isPlaying)
            WriteBuffer(index);
        m_ringIndex = (m_ringIndex + 1) % m_bufferCount;
    }
}

bool QRVWavePlayer::FillBuffer(uint32_t index) {
    // The loop count is of repeats, not passes: 2 plays the range three times, and -1 repeats
    // without end because it is not counted down.
    if (m_nextByte >= m_endByte && m_loops != 0) {
        if (m_loops != -1)
            --m_loops;
        m_nextByte = m_startByte;
    }
    uint32_t size = m_bufferBytes;
    if (m_nextByte >= m_endByte)
        return false;
    // The last buffer of a pass is shorter: a range of 100000 bytes in buffers of 32768 gives
    // three full ones and one of 1696.
    if (size > m_endByte - m_nextByte)
        size = m_endByte - m_nextByte;
    if (size == 0)
        return false;
    const uint8_t* pointer = nullptr;
    // The source may lower `size`; what follows uses the lowered value.
    const int32_t cookie = m_source->GetBlock(m_nextByte, pointer, size);
    if (cookie == QRVWaveSource::kNoBlock)
        return false;
    if (size == 0 || !pointer) {
        // A source that gives nothing gives no block.
        m_source->ReleaseBlock(cookie);
        return false;
    }
    m_cookies[index] = cookie;
    WAVEHDR& header = m_headers[index];
    header.lpData = const_cast<LPSTR>(reinterpret_cast<const char*>(pointer));
    header.dwBufferLength = size;
    // On failure the block is returned and the slot emptied before the error is told, because
    // WaveError may throw.
    if (waveOutPrepareHeader(m_waveOut, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        m_source->ReleaseBlock(cookie);
        header.lpData = nullptr;
        header.dwBufferLength = 0;
        WaveError(kPrepareError);
        return false;
    }
    // Moves on by what the source really gave, so a short block leaves no gap in the sound.
    m_nextByte += size;
    return true;
}

void QRVWavePlayer::WriteBuffer(uint32_t index) {
    if (waveOutWrite(m_waveOut, &m_headers[index], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
        WaveError(kWriteError);
}

// Does nothing for an empty slot, so callers may pass over the whole ring. The done flag stays as
// it is, which lets QueueBuffers fill the slot again.
void QRVWavePlayer::ReleaseBuffer(uint32_t index) {
    WAVEHDR& header = m_headers[index];
    if (header.dwBufferLength == 0)
        return;
    // The header must be unprepared while its memory is still valid, so this comes before the
    // block's release.
    const MMRESULT result = waveOutUnprepareHeader(m_waveOut, &header, sizeof(WAVEHDR));
    // The block goes back whatever the device said, so that no lock is left behind.
    m_source->ReleaseBlock(m_cookies[index]);
    header.dwBufferLength = 0;
    header.lpData = nullptr;
    if (result != MMSYSERR_NOERROR)
        WaveError(kUnprepareError);
}

bool QRVWavePlayer::AnyBufferHeld() const {
    for (const WAVEHDR& header : m_headers)
        if (header.dwBufferLength != 0)
            return true;
    return false;
}

void QRVWavePlayer::Start() {
    if (!m_isOpen || m_isPlaying)
        return;
    if (QRVSoundManager* manager = SoundManager())
        manager->NotifyWaveStarted();
    // Set before the writes because Stop returns at once when nothing is playing, and the failure
    // path below relies on it.
    m_isPlaying = 1;
    // Index order is play order here, since Open starts filling at slot 0. A short sound may leave
    // later slots empty.
    for (uint32_t index = 0; index < m_bufferCount; ++index) {
        if (m_headers[index].dwBufferLength == 0)
            continue;
        if (waveOutWrite(m_waveOut, &m_headers[index], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            // The ring goes back before the error is told: the play ends here.
            Stop();
            WaveError(kWriteError);
            return;
        }
    }
    // The first tick also ends a play whose range gave no buffers, through CheckFinished.
    ScheduleIn(0);
}

void QRVWavePlayer::ServiceRing() {
    if (!m_isOpen)
        return;
    // Finished slots are released first so that the same pass can fill them again.
    for (uint32_t index = 0; index < m_bufferCount; ++index)
        if ((m_headers[index].dwFlags & WHDR_DONE) && m_headers[index].dwBufferLength != 0)
            ReleaseBuffer(index);
    if (m_isPlaying) {
        QueueBuffers();
        if (m_isPlaying)
            CheckFinished();
    }
}

void QRVWavePlayer::OnBufferDone() {
    ServiceRing();
}

void QRVWavePlayer::Tick(DWORD& nextDue) {
    ServiceRing();
    const WAVEFORMATEX* format = m_isOpen && m_source ? m_source->GetFormat() : nullptr;
    // The next tick is due one buffer's length later: 32768 bytes at 176400 a second make 185 ms.
    // ServiceRing may have ended the play just before, and then no tick is wanted.
    if (m_isOpen && m_isPlaying && format)
        nextDue =
            timeGetTime() + static_cast<DWORD>(uint64_t(m_bufferBytes) * 1000 / format->nAvgBytesPerSec);
    else
        nextDue = kNoFurtherTick;
}

void QRVWavePlayer::CheckFinished() {
    if (AnyBufferHeld())
        return;
    // The range queued to its end, or a block that could not be had with nothing left playing: either
    // way nothing more will be heard.
    Stop();
    // Stop does not set this, so HasFinished tells a play that ran out from one that was cut
    // short.
    m_finished = 1;
}

void QRVWavePlayer::Stop() {
    if (!m_isOpen || !m_isPlaying)
        return;
    // The reset makes the device hand back its queued buffers, which could not be unprepared while
    // still queued. A failure is kept and told only after the cleanup.
    const bool resetFailed = waveOutReset(m_waveOut) != MMSYSERR_NOERROR;
    if (QRVSoundManager* manager = SoundManager())
        manager->NotifyWaveEnded();
    m_isPlaying = 0;
    bool unprepareFailed = false;
    for (uint32_t index = 0; index < m_bufferCount; ++index) {
        // One slot's error must not keep the remaining blocks locked, so it is noted and the loop
        // goes on.
        try {
            ReleaseBuffer(index);
        } catch (...) {
            unprepareFailed = true;
            continue;
        }
    }
    waveOutClose(m_waveOut);
    MSG pending;
    // Done messages still waiting are dropped; a late one would otherwise run ServiceRing on the
    // ring of the next play.
    while (m_window && PeekMessageA(&pending, m_window, MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE)) {
    }
    m_waveOut = HWAVEOUT();
    if (resetFailed)
        WaveError(kResetError);
    if (unprepareFailed)
        WaveError(kUnprepareError);
}

void QRVWavePlayer::Close() {
    if (m_isPlaying)
        Stop();
    // Comes after Stop, which still returns blocks to the source.
    if (m_source)
        m_source->Close();
    m_source = nullptr;
    m_headers.clear();
    m_cookies.clear();
    m_bufferCount = 0;
    m_isOpen = 0;
    // Stop clears the handle after a play, so one still set here belongs to a player that was
    // opened but not started.
    if (m_waveOut) {
        waveOutClose(m_waveOut);
        m_waveOut = HWAVEOUT();
    }
}

uint32_t QRVWavePlayer::GetPosition() {
    if (!m_isOpen || !m_isPlaying || !m_source)
        return 0;
    MMTIME time{};
    time.wType = TIME_MS;
    if (waveOutGetPosition(m_waveOut, &time, sizeof(MMTIME)) != MMSYSERR_NOERROR)
        return 0;
    const WAVEFORMATEX* format = m_source->GetFormat();
    // The device may answer in another unit than the one asked for and says so in wType. With
    // 44100 samples a second, 66150 samples become 1500 ms.
    switch (time.wType) {
    case TIME_MS:
        return time.u.ms;
    case TIME_SAMPLES:
        return static_cast<uint32_t>(MulDiv(static_cast<int>(time.u.sample), 1000, format->nSamplesPerSec));
    case TIME_BYTES:
        return static_cast<uint32_t>(MulDiv(static_cast<int>(time.u.cb), 1000, format->nAvgBytesPerSec));
    default:
        return 0;
    }
}
