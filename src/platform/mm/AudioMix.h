// The process's own mix: every device plays into it at 44100 Hz stereo, each through the gain of its
// mixer line. Devices consume on the backend's clock; the mix is rendered only while it is recorded
// (QRV_AUDIO=FILE, or a test) or heard (a backend with an audio output), else only counted.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr uint32_t kMixRate = 44100;
constexpr uint32_t kMixChannels = 2;

// The lines of our one mixer, in the order of their component types 0x1008, 0x1004, 0x1005.
enum class KMixLine { Wave = 0, Synthesizer = 1, CompactDisc = 2 };
constexpr int kMixLineCount = 3;

// Levels 0..0xFFFF per side; every line starts at full level.
void SetMixLineLevel(KMixLine line, DWORD left, DWORD right);
void GetMixLineLevel(KMixLine line, DWORD& left, DWORD& right);

// The backend's clock, read without counting as a program's read.
DWORD MixNow();
// The mix frame that a clock time falls on, counted from the start of the run.
uint64_t MixFrameAtClock(DWORD clock);
// Whether devices render their sound into the mix (it is recorded or heard).
bool IsMixRendering();
// Adds stereo 16-bit frames at a frame index through the line's gain (nothing when not recording).
void AddToMix(KMixLine line, uint64_t frame, const int16_t* stereo, size_t frames);

// A device that plays into the mix renders what is due up to a clock time; the mix calls every renderer
// before a line's level changes, so each stretch of sound takes the gain it was heard with.
using KMixRenderer = std::function<void(DWORD upTo)>;
uint64_t AddMixRenderer(KMixRenderer renderer);
void RemoveMixRenderer(uint64_t id);
void RenderMixUpTo(DWORD clock);

// Called as a device opens: reads QRV_AUDIO once (a file path starts recording, written as a WAV file
// when the program exits) and opens the backend's audio output once.
void PrepareMix();

// Tests: start recording (dropping what was recorded), read the mix clipped to 16 bits (interleaved), and
// write it as a WAV file.
void StartMixRecording();
std::vector<int16_t> RecordedMix();
bool WriteRecordedMix(const std::string& path);
// Tests: drops every device, renderer, level and recording (ResetWindowSystem does this too).
void ResetAudioForTesting();

// Test hooks: while set, the named call fails with MMSYSERR_ERROR.
enum class KWaveCall { None, Open, Prepare, Unprepare, Write, Reset };
void SetWaveOutFailureForTesting(KWaveCall call);
bool WaveCallFails(KWaveCall call);
