// qrvdemo OUT: writes the demo publication to OUT.
#include "qrvdemo/PublicationRootWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrvdemo OUT\n");
        return 2;
    }
    qrvbuild::PublicationBuilder builder;
    qrvdemo::PublicationRootFields fields;
    // Two chapters in the main view and one in a window of its own.
    // The tour's pages move on by themselves every three seconds.
    fields.chapters = {
        {1, {1, 2}, false, "Welcome"}, {2, {3, 4, 5}, false, "Tour", 3000}, {3, {6}, true, "Notes"}};
    qrvdemo::AddPublicationRoot(builder, fields);
    if (!builder.WriteFile(argv[1])) {
        std::fprintf(stderr, "qrvdemo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
