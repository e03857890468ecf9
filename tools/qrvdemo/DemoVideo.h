// The demo's Video chapter: an AVI film (Cinepak pictures, IMA ADPCM sound) decoded by the player and
// clocked by its sound, and an FLC animation played by the MCI animation device; the media are written
// beside the publication.
#pragma once

#include "support/builder/FolderBuilder.h"
#include "support/builder/PublicationBuilder.h"

#include <string>

namespace qrvdemo {

// False when a file cannot be written (or an encoder is missing).
bool WriteDemoVideoFiles(const std::string& directory);
// The video object of the chapter's page index (0: the AVI, 1: the FLC); each moves on when it ends.
void AddDemoVideo(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page, size_t index);
constexpr size_t kDemoVideoPages = 2;
constexpr int32_t kDemoVideoFirstPage = 50;

} // namespace qrvdemo
