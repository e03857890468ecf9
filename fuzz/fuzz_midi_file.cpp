// Standard MIDI Files and RMID files as the sequencer reads them.
#include "platform/mm/MidiFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KMidiFile file;
    std::string error;
    if (ReadMidiFile(data, size, file, error)) {
        for (size_t i = 1; i < file.events.size(); ++i)
            if (file.events[i].ms < file.events[i - 1].ms)
                __builtin_trap();
    }
    return 0;
}
