// The demo's Pictures chapter: picture files written beside the publication with the tests' writers, and
// the page objects that show them in every placement mode.
#pragma once

#include "support/builder/FolderBuilder.h"
#include "support/builder/PublicationBuilder.h"

#include <string>

namespace qrvdemo {

// Writes the chapter's picture files into the directory (that of the publication); false when one cannot
// be written.
bool WriteDemoPictureFiles(const std::string& directory);
// The objects of the chapter's page index (0 to 2) into its folder, with the internal picture stored in the
// publication.
void AddDemoPictures(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page, size_t index);
constexpr size_t kDemoPicturePages = 3;

} // namespace qrvdemo
