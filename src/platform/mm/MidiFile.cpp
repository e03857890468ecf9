/*
 * Turns the bytes of a MIDI file into one time-ordered list of channel events stamped in
 * milliseconds. ReadMidiFile unwraps a RIFF container if there is one, checks the header and hands
 * each track chunk to ReadTrack, which steps through it with a TrackReader. The tracks share one
 * event list, one tempo map and one order counter. Ticks become milliseconds only after the track
 * loop has ended, because a tempo change found in a later track also moves the events of earlier
 * ones.
 */
#include "platform/mm/MidiFile.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// The cap counts the events of all tracks together, since they share one list; once it is reached,
// ReadTrack stops and keeps what it has.
constexpr size_t kMaxEvents = 2'000'000;
constexpr uint32_t kDefaultTempo = 500000; // microseconds a quarter note

// Takes at most four bytes, the most significant first: 07 A1 20 gives 500000.
uint32_t BigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

uint32_t LittleEndian32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// An event still at its tick. The order number settles ties between events of one tick, and
// event.ms stays 0 until the tempo map is complete.
struct TrackEvent {
    uint64_t tick;
    uint32_t order;
    KMidiEvent event;
};

// A bounded cursor over one track. m_at never passes m_size, so the subtraction in Skip cannot
// wrap.
class TrackReader {
public:
    TrackReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    bool Byte(uint8_t& value) {
        if (m_at >= m_size)
            return false;
        value = m_data[m_at++];
        return true;
    }
    // Reads a variable-length number, seven bits a byte, where a set high bit means that another
    // byte follows: 81 48 gives 1 * 128 + 72 = 200. It fails when the data runs out or the fourth
    // byte still asks for more.
    bool Quantity(uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!Byte(b))
                return false;
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Skip(uint32_t count) {
        // Compared with what is left rather than by adding to m_at, so a huge count cannot
        // overflow.
        if (count > m_size - m_at)
            return false;
        m_at += count;
        return true;
    }
    const uint8_t* Here() const { return m_data + m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Reads one track into events and tempo changes; answers the tick of its end.
uint64_t ReadTrack(const uint8_t* data, size_t size, std::vector<TrackEvent>& events,
                   std::map<uint64_t, uint32_t>& tempos, uint32_t& order) {
    TrackReader reader(data, size);
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!reader.AtEnd() && events.size() < kMaxEvents) {
        uint32_t delta = 0;
        uint8_t status = 0;
        if (!reader.Quantity(delta) || !reader.Byte(status))
            break;
        // The delta counts before the kind of event is known, so events that are skipped still
        // move the time on.
        tick += delta;
        if (status == 0xFF) {
            uint8_t type = 0;
            uint32_t length = 0;
            if (!reader.Byte(type) || !reader.Quantity(length))
                break;
            // End of track: its own delta is already in the tick, and whatever follows in the
            // chunk is ignored.
            if (type == 0x2F)
                return tick;
            if (type == 0x51 && length == 3 && length <= size)
                if (const uint8_t* p = reader.Here(); reader.Skip(3)) {
                    // Zero is raised to 1 so that time still advances. A second change at the same
                    // tick, even from another track, replaces the first.
                    tempos[tick] = std::max<uint32_t>(BigEndian(p, 3), 1);
                    continue;
                }
            if (!reader.Skip(length))
                break;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!reader.Quantity(length) || !reader.Skip(length))
                break;
            continue;
        }
        uint8_t first = 0;
        if (status < 0x80) {
            // Running status: the byte read is the first data byte.
            if (!running)
                break;
            first = status;
            status = running;
        } else {
            if (status >= 0xF0)
                break; // no other system message belongs in a file
            running = status;
            if (!reader.Byte(first))
                break;
        }
        uint8_t second = 0;
        const uint8_t kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; for them the
        // second stays 0.
        if (kind != 0xC0 && kind != 0xD0 && !reader.Byte(second))
            break;
        events.push_back(
            TrackEvent{tick, order++, KMidiEvent{0, status, uint8_t(first & 0x7F), uint8_t(second & 0x7F)}});
    }
    return tick;
}

} // namespace

bool ReadMidiFile(const uint8_t* bytes, size_t size, KMidiFile& file, std::string& error) {
    // Cleared first, so a failed read leaves an empty file rather than old contents.
    file = KMidiFile();
    // A RIFF RMID file carries the MIDI file in its data chunk.
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "RMID", 4) == 0) {
        size_t at = 12;
        while (at + 8 <= size) {
            const uint32_t length = LittleEndian32(bytes + at + 4);
            if (std::memcmp(bytes + at, "data", 4) == 0) {
                // A chunk that claims more than the buffer holds is cut to what is there.
                return ReadMidiFile(bytes + at + 8, std::min<size_t>(length, size - at - 8), file, error);
            }
            // RIFF chunks are padded to an even length: a chunk of 5 bytes takes 8 + 5 + 1 = 14.
            at += 8 + uint64_t(length) + (length & 1);
        }
        error = "RMID without data";
        return false;
    }
    if (size < 14 || std::memcmp(bytes, "MThd", 4) != 0 || BigEndian(bytes + 4, 4) < 6) {
        error = "not a MIDI file";
        return false;
    }
    const uint32_t headerLength = BigEndian(bytes + 4, 4);
    const uint16_t trackCount = static_cast<uint16_t>(BigEndian(bytes + 10, 2));
    const uint16_t division = static_cast<uint16_t>(BigEndian(bytes + 12, 2));
    // Both refused values would make toMs divide by zero: no ticks in a quarter note, or no ticks
    // in an SMPTE frame.
    if (division == 0 || (division & 0x8000 && (division & 0xFF) == 0)) {
        error = "bad division";
        return false;
    }
    std::vector<TrackEvent> events;
    std::map<uint64_t, uint32_t> tempos;
    uint64_t endTick = 0;
    uint32_t order = 0;
    // The stated header length is skipped, not a fixed 6, so a longer header still leads to the
    // first chunk.
    uint64_t at = 8 + uint64_t(headerLength);
    for (uint16_t track = 0; track < trackCount && at + 8 <= size; ++track) {
        const uint32_t length = static_cast<uint32_t>(BigEndian(bytes + at + 4, 4));
        const bool isTrack = std::memcmp(bytes + at, "MTrk", 4) == 0;
        const size_t available = static_cast<size_t>(std::min<uint64_t>(length, size - at - 8));
        // For an unknown chunk the decrement cancels the loop's increment. At track 0 the unsigned
        // counter wraps to 65535 and back to 0, and the loop still ends because the position grows
        // by at least 8 each time.
        if (isTrack)
            endTick = std::max(endTick, ReadTrack(bytes + at + 8, available, events, tempos, order));
        else
            --track; // an unknown chunk is no track
        at += 8 + uint64_t(length);
    }
    std::stable_sort(events.begin(), events.end(), [](const TrackEvent& a, const TrackEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    // Ticks to milliseconds: SMPTE divisions count frames and ticks a frame; others follow the tempo map,
    // kept as segments (start tick, its time, its tempo) so that each tick is found by halving.
    struct Segment {
        uint64_t tick;
        double ms;
        uint32_t tempo;
    };
    std::vector<Segment> segments{{0, 0.0, kDefaultTempo}};
    for (const auto& [changeTick, changeTempo] : tempos) {
        const Segment& last = segments.back();
        // Computed before the push_back below, which may move the vector and leave the reference
        // dangling. With division 480 and a change at tick 960, the new segment starts at 960 *
        // 500000 / 1000 / 480 = 1000 ms.
        const double ms = last.ms + double(changeTick - last.tick) * last.tempo / 1000.0 / division;
        if (changeTick == last.tick)
            segments.back().tempo = changeTempo;
        else
            segments.push_back(Segment{changeTick, ms, changeTempo});
    }
    auto toMs = [&](uint64_t tick) {
        if (division & 0x8000) {
            // The high byte is the negated frame rate and the low byte the ticks in a frame:
            // 0xE728 means 25 frames of 40 ticks, so one tick lasts 1 ms.
            const int fps = -static_cast<int8_t>(division >> 8);
            const double frames = fps == 29 ? 29.97 : (fps > 0 ? fps : 25);
            return double(tick) * 1000.0 / (frames * (division & 0xFF));
        }
        // Finds the first segment that starts after the tick; the one before it applies. There is
        // always one before, since the first segment starts at tick 0.
        auto after = std::upper_bound(segments.begin(), segments.end(), tick,
                                      [](uint64_t t, const Segment& s) { return t < s.tick; });
        const Segment& segment = *(after - 1);
        return segment.ms + double(tick - segment.tick) * segment.tempo / 1000.0 / division;
    };
    file.events.reserve(events.size());
    for (TrackEvent& event : events) {
        event.event.ms = toMs(event.tick);
        file.events.push_back(event.event);
    }
    file.lengthMs = toMs(endTick);
    return true;
}
