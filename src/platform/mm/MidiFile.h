// Our reader of Standard MIDI Files (also inside a RIFF RMID file): the channel events of every track on
// one time line in milliseconds, through the file's tempo map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KMidiEvent {
    double ms = 0;      // from the start of the file
    uint8_t status = 0; // 0x80..0xEF
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

struct KMidiFile {
    std::vector<KMidiEvent> events; // in time order
    double lengthMs = 0;            // to the last track's end
};

// False (with a reason) for anything that is not a readable file; a track that ends early ends there.
bool ReadMidiFile(const uint8_t* bytes, size_t size, KMidiFile& file, std::string& error);
