// Reads any bytes as a publication root with its chapters, then asks every page look-up of it.
#include "FuzzMemoryFile.h"
#include "model/QRVChapter.h"
#include "model/QRVPage.h"
#include "model/QRVPlayerPublication.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"
#include "support/headless/Harness.h"

#include <cstdint>
#include <memory>

namespace {

// Caps the look-ups for each chapter: four calls a page make at most 256, however many pages a
// damaged chapter claims. The number of chapters is not capped.
constexpr int32_t kMaxPagesAsked = 64;

std::unique_ptr<QRVPlayerPublication> ReadRoot(QRVCompiledFile& file) {
    QRVFileFolderGuard root(file);
    root.Open(QRVObjectCode(0, 0, 0), QRVObjectCode::kClassKeyLength, false, true, true);
    QRVObjectCode classCode;
    // The stored class code picks the class to create, so it has to be read first. Without one the
    // result is null and no look-up is asked.
    if (!file.ReadFirstClassCode(classCode, QRVObjectCode::kClassKeyLength) || classCode.IsUnset())
        return nullptr;
    // Owned before the folder is closed, so an exception from Close still deletes the publication.
    std::unique_ptr<QRVPlayerPublication> publication(
        QRVClassRegistry::GetInstance().CreateAndRead<QRVPlayerPublication>(file, classCode));
    root.Close();
    return publication;
}

void AskLookUps(QRVPlayerPublication& publication) {
    publication.GetFirstPageCode();
    publication.GetWindowPlacement();
    for (int32_t c = 0; c < publication.GetChildCount(); ++c) {
        QRVChapter* chapter = publication.GetChapterAt(c);
        if (!chapter)
            continue;
        QRVWindowPlacement placement;
        chapter->GetWindowPlacement(placement);
        for (int32_t p = 0; p < chapter->GetPageCount() && p < kMaxPagesAsked; ++p) {
            // Each look-up starts from the code of a page the chapter really holds.
            const QRVObjectCode code = chapter->GetPageAt(p)->GetCode();
            publication.FindNextPage(code);
            publication.FindPreviousPage(code);
            QRVPage* page = nullptr;
            chapter->PickRandomPage(code, page);
            chapter->NextShuffledPage(code, page);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept for all later ones in the process.
    static KHeadlessHarness harness;
    QRVCompiledFile file(new FuzzMemoryFile(data, size));
    if (!file.Open(false, false))
        return 0;
    try {
        // The publication lives only inside this statement, so it is deleted before the file it
        // was read from.
        if (std::unique_ptr<QRVPlayerPublication> publication = ReadRoot(file))
            AskLookUps(*publication);
    } catch (const QRVFileException&) {
        // A damaged root is refused as the player refuses it.
    }
    return 0;
}
