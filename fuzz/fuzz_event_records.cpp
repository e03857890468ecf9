// Reads any bytes as a compiled file whose root folder holds an event list and an event map, then fires
// every trigger kind, evaluates every condition, and clones and binds what was read.
#include "events/QRVEvent.h"
#include "events/QRVEventList.h"
#include "events/QRVEventMap.h"
#include "qrvfile/KXFile.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// The fuzzer's bytes as a file, so no run touches the disk.
class MemoryFile : public KXFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : KXFile("memory"), m_Data(data), m_Size(size) {}

    bool Open(uint32_t mode) override {
        ++m_OpenCount;
        m_Mode = mode;
        return true;
    }
    void Close() override {
        if (m_OpenCount > 0) {
            --m_OpenCount;
        }
    }
    bool Read(void* buffer, uint32_t n, uint32_t& got) override {
        const size_t left = m_Position < m_Size ? m_Size - m_Position : 0;
        got = static_cast<uint32_t>(std::min<size_t>(n, left));
        if (got > 0) {
            std::memcpy(buffer, m_Data + m_Position, got);
        }
        m_Position += got;
        return true;
    }
    bool Write(const void*, uint32_t, uint32_t& written) override {
        written = 0;
        return false;
    }
    bool Seek(int32_t offset, int32_t origin) override {
        int64_t base = origin == kFromStart     ? 0
                       : origin == kFromCurrent ? static_cast<int64_t>(m_Position)
                                                : static_cast<int64_t>(m_Size);
        if (origin < kFromStart || origin > kFromEnd || base + offset < 0) {
            return false;
        }
        m_Position = static_cast<size_t>(base + offset);
        return true;
    }
    bool GetSizeAndTime(uint32_t& size, uint32_t& time) override {
        size = static_cast<uint32_t>(m_Size);
        time = 0;
        return true;
    }
    bool Exists() override { return true; }
    uint32_t Tell() override { return static_cast<uint32_t>(m_Position); }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

void OpenRoot(QRVCompiledFile& file) {
    const uint8_t key[4] = {0, 0, 0, 0};
    file.OpenFolder(key, 4, false, false, true);
}

void Exercise(const QRVEventList& events, const QRVEventMap& map) {
    const QRVObjectCode source(2, 0, 1);
    const QRVAutoStartTrigger autoStart;
    const QRVMouseTrigger mouse(1);
    const QRVKeyboardTrigger key('a');
    const QRVDropTrigger drop(source);
    const QRVSynchronizationTrigger sync(700, source);
    for (const QRVTrigger* trigger :
         {static_cast<const QRVTrigger*>(&autoStart), static_cast<const QRVTrigger*>(&mouse),
          static_cast<const QRVTrigger*>(&key), static_cast<const QRVTrigger*>(&drop),
          static_cast<const QRVTrigger*>(&sync)}) {
        // Without an application nothing is posted; the walk over the map and the list still runs.
        map.Fire(*trigger, events);
        for (int32_t n = 0; n < map.GetCount(); ++n) {
            map.FindEvent(*trigger, n);
        }
    }
    QRVEventList eventsCopy;
    eventsCopy.CopyFrom(events);
    eventsCopy.Bind(QRVObjectCode(0, 3, 1), QRVObjectCode(0, 4, 1));
    QRVEventMap mapCopy;
    mapCopy.CopyFrom(map);
    for (int32_t i = 0; i < eventsCopy.GetCount(); ++i) {
        if (const QRVEventCondition* condition = eventsCopy.GetAt(i)->GetCondition()) {
            condition->Evaluate();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QRVCompiledFile file(new MemoryFile(data, size));
    if (!file.Open(false, false)) {
        return 0;
    }
    QRVEventList events;
    QRVEventMap map;
    try {
        OpenRoot(file);
        events.Read(file);
        map.Read(file);
    } catch (const QRVFileException&) {
        // A broken file ends the read; what was read so far is still used.
    }
    Exercise(events, map);
    file.Close();
    return 0;
}
