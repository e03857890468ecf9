// qrvdemo OUT: writes the demo publication to OUT.
#include "qrvdemo/PublicationRootWriter.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrvdemo OUT\n");
        return 2;
    }
    qrvbuild::PublicationBuilder builder;
    qrvdemo::PublicationRootFields fields;
    // Two chapters in the main view, one in a window of its own and a short quiz in the main view. Every
    // page moves on by itself after three seconds, each chapter's last page to the next chapter's first,
    // so the whole demo plays without input: Welcome, Tour, Notes (in its own window), then Score.
    fields.chapters = {{1, {1, 2}, false, "Welcome", 3000, 3},
                       {2, {3, 4, 5}, false, "Tour", 3000, 6},
                       {3, {6}, true, "Notes", 3000, 7},
                       {4, {7}, false, "Score"}};
    // The quiz's score goes into score.txt beside the publication.
    fields.chapters[3].firstPage = qrvdemo::ScoreReport("score.txt", builder.Version());
    // Pages smaller than the window, so that each page's colour shows around it.
    const std::vector<std::vector<uint32_t>> colours = {
        {0x00C08040, 0x004080C0}, {0x000000C0, 0x0000C000, 0x00C00000}, {0x0080C0C0}, {0x0040C080}};
    for (size_t i = 0; i < fields.chapters.size(); ++i) {
        fields.chapters[i].pageColours = colours[i];
        fields.chapters[i].pageWidth = 400;
        fields.chapters[i].pageHeight = 300;
    }
    qrvdemo::AddPublicationRoot(builder, fields);
    if (!builder.WriteFile(argv[1])) {
        std::fprintf(stderr, "qrvdemo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
