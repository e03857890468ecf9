// The demo's page of a long text with a scroll bar: arrow buttons with pictures stored in the
// publication, a track and a thumb that follows the text as it scrolls.
#pragma once

#include "support/builder/FolderBuilder.h"
#include "support/builder/PublicationBuilder.h"

namespace qrvdemo {

// The heading, the text and its scroll bar into the page's folder; the arrows' pictures go into the
// publication as internal media.
void AddScrollingText(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page);

} // namespace qrvdemo
