// Reads any bytes as a compiled file whose root folder holds an event list and an event map, then fires
// every trigger kind, evaluates every condition, and clones and binds what was read.
#include "FuzzMemoryFile.h"
#include "events/QRVEvent.h"
#include "events/QRVEventList.h"
#include "events/QRVEventMap.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"

#include <cstdint>
#include <memory>

namespace {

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
    QRVCompiledFile file(new FuzzMemoryFile(data, size));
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
