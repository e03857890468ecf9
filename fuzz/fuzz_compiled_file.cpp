// Opens any bytes as a compiled publication file and walks every folder, record and enumeration in it.
#include "FuzzMemoryFile.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVString.h"

#include <cstdint>
#include <vector>

namespace {

// Walk reads the current folder's record, gathers child keys and hands each child to Visit, which
// opens it, calls Walk one level deeper and closes it. The file object's open folder is the shared
// position, so each successful open needs its close before a sibling is tried. The limits bound
// depth and breadth.
constexpr int kMaxDepth = 8;
constexpr int kMaxChildren = 16;
constexpr uint32_t kMaxTopLevel = 8;

void ReadRecord(QRVCompiledFile& file) {
    uint32_t size = 0;
    file.GetDataSize(size);
    uint8_t chunk[4096];
    uint32_t got = 0;
    do {
        file.ReadSome(chunk, sizeof chunk, got);
    } while (got > 0);
    for (int32_t origin = 0; origin < 4; ++origin) {
        file.SeekData(origin == 2 ? -4 : 4, origin);
    }
    file.SeekData(0, 0);
    QRVString text;
    text.Read(file);
}

void Walk(QRVCompiledFile& file, int depth);

// Opens one sub-folder, walks it and closes it again, whatever the walk throws.
bool Visit(QRVCompiledFile& file, const uint8_t* key, uint32_t keyLength, bool readAhead, int depth) {
    try {
        file.OpenFolder(key, keyLength, false, readAhead, true);
    } catch (const QRVFileException&) {
        return false;
    }
    // The folder is open from here on, so a throw from Walk is swallowed to reach CloseFolder and
    // restore the parent.
    try {
        Walk(file, depth + 1);
    } catch (const QRVFileException&) {
    }
    file.CloseFolder();
    return true;
}

void Walk(QRVCompiledFile& file, int depth) {
    try {
        ReadRecord(file);
    } catch (const QRVFileException&) {
    }
    if (depth >= kMaxDepth) {
        return;
    }
    // Keys are copied out of the reused buffer, and both enumerations finish before a child
    // changes the open folder.
    std::vector<std::vector<uint8_t>> keys;
    for (uint32_t n : {8u, 4u}) {
        uint8_t key[8];
        bool more = file.GetFirstEntryKey(key, n);
        for (int i = 0; more && i < kMaxChildren; ++i) {
            if (n == 8) {
                keys.emplace_back(key, key + 8);
            }
            more = file.GetNextEntryKey(key, n);
        }
    }
    // Keyless opens run until one fails or 16 succeed; the keyed loop uses the opposite
    // read-ahead, so depth 2 gets true here and false there.
    for (int i = 0; i < kMaxChildren && Visit(file, nullptr, 0, depth % 2 == 0, depth); ++i) {
    }
    for (const auto& key : keys) {
        Visit(file, key.data(), 8, depth % 2 == 1, depth);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QRVCompiledFile file(new FuzzMemoryFile(data, size));
    if (!file.Open(false, false)) {
        return 0;
    }
    // Keys are little-endian: 1 becomes 1, 0, 0, 0.
    for (uint32_t number : {0u, 1u, 2u, 3u, 4u, 5u, 6u, kMaxTopLevel - 1, 0xFFFFFFFFu}) {
        const uint8_t key[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                                static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
        for (bool readAhead : {false, true}) {
            Visit(file, key, 4, readAhead, 0);
        }
    }
    file.Close();
    return 0;
}
