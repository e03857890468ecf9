// A headless run of a small publication for the player services: pages (0,4,1) to (0,4,n) titled
// "Page n" in one chapter, a private data directory, and the player application loaded up to its views.
#pragma once

#include "events/QRVActionKinds.h"
#include "model/QRVPlayerPublication.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/player/LoadedPlayerApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ServicesApp : public LoadedPlayerApp {
public:
    using QRVPlayerApp::LoadSearchLibrary;
    // The number of the page the main view shows; 0 without one.
    int32_t ShownPage() const { return ShownPageCode().m_Number; }
};

struct ServicesPublication {
    int32_t pages = 3;
    uint32_t flags = 0x30;
    std::string exitPassword{};
    std::string searchDictionary{};
};

// Writes the publication into the test's directory as NAME.qrv and answers its path.
inline std::string WriteServicesPublication(const std::string& name, const ServicesPublication& spec) {
    qrvbuild::PublicationPropertiesFields properties;
    properties.flags = spec.flags | (spec.exitPassword.empty() ? 0u : 0x40u);
    properties.exitPassword = spec.exitPassword;
    qrvbuild::PublicationBuilder builder;
    qrvbuild::FolderBuilder& publication =
        qrvbuild::AddPublicationFolder(builder.Root(), 24, {}, spec.searchDictionary);
    qrvbuild::AddPublicationProperties(publication, properties,
                                       qrvbuild::PublicationPropertiesData(properties));
    qrvbuild::FolderBuilder& chapter = qrvbuild::AddChapter(
        publication, 1, qrvbuild::ChapterPropertiesData(qrvbuild::ChapterPropertiesFields()), {});
    for (int32_t page = 1; page <= spec.pages; ++page) {
        qrvbuild::PageFields fields;
        fields.title = "Page " + std::to_string(page);
        qrvbuild::AddPage(chapter, page, qrvbuild::PageData(fields), qrvbuild::PageFolderParts());
    }
    const auto directory = std::filesystem::path(::testing::TempDir()) / "qrv_services_runs";
    std::filesystem::create_directories(directory);
    const std::string path = (directory / (name + ".qrv")).string();
    EXPECT_TRUE(builder.WriteFile(path));
    return path;
}

// An action for one of the publication's receivers, as an event of page (0,4,page) in the main view
// would deliver it.
template <class Action> Action ServiceAction(int32_t receiver, uint32_t code, int32_t page) {
    Action action;
    action.SetTarget(QRVObjectCode(0, 0, receiver));
    action.SetActionCode(code);
    action.SetViewCode(QRVObjectCode(0, 3, 1));
    action.SetPageCode(QRVObjectCode(0, 4, page));
    return action;
}
