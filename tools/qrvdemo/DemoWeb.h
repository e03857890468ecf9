// The web pane of the demo's Services chapter: a browser pane on about.htm beside the publication, with
// Back, Forward and Home buttons.
#pragma once

#include "support/builder/FolderBuilder.h"
#include "support/builder/PublicationBuilder.h"

#include <string>

namespace qrvdemo {

// The chapter's page with the pane (page 70), after the Services page.
constexpr int32_t kDemoWebPage = 70;

// Writes about.htm into the directory (that of the publication); false when it cannot be written.
bool WriteDemoWebFiles(const std::string& directory);
// The pane and its buttons into the page's folder.
void AddDemoWebPane(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page);

} // namespace qrvdemo
