// qrvdemo OUT: writes the demo publication to OUT.
#include "qrvdemo/PublicationRootWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrvdemo OUT\n");
        return 2;
    }
    qrvbuild::PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, qrvdemo::PublicationRootFields());
    if (!builder.WriteFile(argv[1])) {
        std::fprintf(stderr, "qrvdemo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
