// The wave channel's player: streams a wave source through a ring of wave-out buffers that point into
// the source's blocks. Buffer-done messages reach it through a hidden window; the update controller ticks
// it one buffer's duration apart so that the ring is refilled even when no message comes.
#pragma once

#include "platform/WinMM.h"
#include "platform/WinUser.h"
#include "player/QRVUpdateTarget.h"

#include <cstdint>
#include <vector>

class QRVWaveSource;

class QRVWavePlayer : public QRVUpdateTarget {
public:
    static constexpr const char* kWindowClass = "QRVWAVE";
    // Wave errors: the device refused a write, a prepare, an unprepare or a reset.
    static constexpr uint32_t kWriteError = 1;
    static constexpr uint32_t kPrepareError = 2;
    static constexpr uint32_t kUnprepareError = 3;
    static constexpr uint32_t kResetError = 4;

    QRVWavePlayer();
    ~QRVWavePlayer() override;

    // Opens the source over the range (`to` -1: to the end of the data) and fills the ring.
    bool Open(QRVWaveSource* source, int32_t loops, uint32_t from, uint32_t to);
    void Close();
    void Start();
    void Stop();
    // Milliseconds since the start of the current play, across loops; 0 when not playing.
    uint32_t GetPosition();
    void Tick(DWORD& nextDue) override;
    void OnBufferDone();

    bool IsOpen() const { return m_isOpen != 0; }
    bool IsPlaying() const { return m_isPlaying != 0; }
    bool HasFinished() const { return m_finished != 0; }
    QRVWaveSource* GetSource() const { return m_source; }
    uint32_t GetStartByte() const { return m_startByte; }
    uint32_t GetEndByte() const { return m_endByte; }
    uint32_t GetDeviceCount() const { return m_deviceCount; }

private:
    void PrepareBuffers();
    void QueueBuffers();
    bool FillBuffer(uint32_t index);
    void ReleaseBuffer(uint32_t index);
    void WriteBuffer(uint32_t index);
    void CheckFinished();
    void ServiceRing();
    bool AnyBufferHeld() const;
    void WaveError(uint32_t code);

    QRVWaveSource* m_source = nullptr;
    WAVEOUTCAPSA m_deviceCaps{};
    uint32_t m_deviceCount = 0;
    HWAVEOUT m_waveOut;
    int32_t m_isOpen = 0;
    int32_t m_isPlaying = 0;
    int32_t m_loops = 0;
    std::vector<WAVEHDR> m_headers;
    std::vector<int32_t> m_cookies;
    uint32_t m_bufferCount = 0;
    uint32_t m_bufferBytes = 0;
    uint32_t m_ringIndex = 0;
    HWND m_window;
    uint32_t m_startByte = 0;
    uint32_t m_nextByte = 0;
    uint32_t m_endByte = 0;
    uint8_t m_finished = 0;
};
