// Test helper: an application with a file manager, an optional publication file and resource manager, a
// clock the test sets, and a record of the missing-file questions and resource errors.
#pragma once

#include "events/RecordingApp.h"
#include "qrvfile/QRVCompiledFileOpener.h"
#include "resources/QRVFileManager.h"
#include "resources/QRVResourceManager.h"

#include <memory>
#include <string>
#include <vector>

class ResourceTestApp : public RecordingApp {
public:
    QRVPlayerFileManager* GetFileManager() override { return &fileManager; }
    QRVCompiledFileOpener* GetCompiledFileOpener() override { return opener.get(); }
    QRVResourceManager* GetResourceManager() override { return resourceManager.get(); }
    DWORD GetLastTickTime() override { return now; }
    int ReportErrorText(const char* text, int32_t number) override {
        questions.emplace_back(text);
        questionFlags.push_back(number);
        return answer;
    }
    void ReportResourceError(int32_t code) override { resourceErrors.push_back(code); }
    QRVPalette* GetPalette() override { return palette; }

    QRVPlayerFileManager fileManager;
    std::unique_ptr<QRVCompiledFileOpener> opener;
    std::unique_ptr<QRVResourceManager> resourceManager;
    QRVPalette* palette = nullptr;
    DWORD now = 1000;
    int answer = 1;
    std::vector<std::string> questions;
    std::vector<int32_t> questionFlags;
    std::vector<int32_t> resourceErrors;
};
