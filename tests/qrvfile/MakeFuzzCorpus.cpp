// Writes the seed files of the compiled-file fuzz target into the directory named on the command line.
#include "support/builder/PublicationBuilder.h"

#include <cstdio>
#include <string>

using qrvbuild::FieldWriter;
using qrvbuild::FolderBuilder;
using qrvbuild::PublicationBuilder;

namespace {

// The builder is returned by value, so changing one result, as CutTo does, leaves the publication
// made by the next call whole.
PublicationBuilder SmallPublication() {
    PublicationBuilder builder(0x04000001);
    auto& root = builder.Root();
    root.ClassRecord(0, 1, FieldWriter().U32(1).String("Title"));
    auto& chapter = root.NamedCode(0, 2, 1);
    chapter.AnonymousRecord(FieldWriter().U32(7).Rect(0, 0, 640, 480));
    auto& page = chapter.NamedCode(0, 4, 1);
    page.Data(FieldWriter().Code(0, 4, 1).U8(1));
    page.Record(1, 2, 5, FieldWriter().U16(3).String("button"));
    page.NamedClass(3, 1).Data(FieldWriter().Code(0, 0, 1).U32(101));
    builder.TopLevel(1).Data(FieldWriter().Bytes("media bytes"));
    builder.ReserveFolders(3);
    return builder;
}

} // namespace

int main(int argc, char** argv) {
    // The exit status is 2 for a wrong argument count and 1 when some write failed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_compiled_file_corpus DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = SmallPublication().WriteFile(dir + "/publication.qrv");
    PublicationBuilder empty;
    empty.Root();
    // The write stands left of &&, so an earlier failure does not keep this file from being
    // written, while ok still remembers that failure.
    ok = empty.WriteFile(dir + "/empty-root.qrv") && ok;
    ok = SmallPublication().AdjustFolderLength(1, 9).WriteFile(dir + "/length-past-end.qrv") && ok;
    ok = SmallPublication().CutTo(60).WriteFile(dir + "/cut-short.qrv") && ok;
    PublicationBuilder deep;
    FolderBuilder* folder = &deep.Root();
    for (int i = 0; i < 6; ++i) {
        folder->Data(FieldWriter().U32(static_cast<uint32_t>(i)));
        // Steps into the child just added: named with key number i for even i, anonymous for odd
        // i. The records 0 to 5 tell the depth, and the child added in the last round stays empty.
        folder = i % 2 ? &folder->Anonymous() : &folder->NamedCode(1, 1, i);
    }
    ok = deep.WriteFile(dir + "/deep.qrv") && ok;
    return ok ? 0 : 1;
}
