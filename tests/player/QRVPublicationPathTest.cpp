/*
 * Checks how the publication's path and base directory are derived, either from the program's file
 * name or from the command line. The cases compare strings, and the test creates none of the files
 * they name. The base directory keeps its closing separator, so a file name can be appended to it
 * directly.
 */
#include "player/QRVPublicationPath.h"

#include <gtest/gtest.h>

namespace {

struct BesideProgramCase {
    const char* moduleFileName;
    const char* path;
    const char* baseDirectory;
};

TEST(QRVPublicationPathTest, BesideTheProgramTakesItsNameWithTheExtensionQrv) {
    // Only the last extension is replaced, and a dot in a folder name does not count as one. An
    // empty name stays empty instead of becoming ".qrv".
    const BesideProgramCase cases[] = {
        {"/opt/p/show", "/opt/p/show.qrv", "/opt/p/"},
        {"/opt/p/show.exe", "/opt/p/show.qrv", "/opt/p/"},
        {"/opt/p/show.tar.gz", "/opt/p/show.tar.qrv", "/opt/p/"},
        {"/opt/p.d/show", "/opt/p.d/show.qrv", "/opt/p.d/"},
        {"C:\\P\\SHOW.EXE", "C:\\P\\SHOW.qrv", "C:\\P\\"},
        {"show", "show.qrv", ""},
        {"/show", "/show.qrv", "/"},
        {"", "", ""},
    };
    for (const BesideProgramCase& c : cases) {
        QRVPublicationLocation location = LocatePublicationBesideProgram(c.moduleFileName);
        EXPECT_EQ(location.path, c.path) << c.moduleFileName;
        EXPECT_EQ(location.baseDirectory, c.baseDirectory) << c.moduleFileName;
    }
}

TEST(QRVPublicationPathTest, CommandLineIsThePathAsGivenWithItsDirectoryAsBase) {
    QRVPublicationLocation spaced = LocatePublicationFromCommandLine("/srv/my pubs/a b.qrv");
    EXPECT_EQ(spaced.path, "/srv/my pubs/a b.qrv");
    EXPECT_EQ(spaced.baseDirectory, "/srv/my pubs/");

    // Quotes are part of the path, as the command line gave them.
    QRVPublicationLocation quoted = LocatePublicationFromCommandLine("\"/srv/a.qrv\"");
    EXPECT_EQ(quoted.path, "\"/srv/a.qrv\"");
    EXPECT_EQ(quoted.baseDirectory, "\"/srv/");

    EXPECT_EQ(LocatePublicationFromCommandLine("a.qrv").baseDirectory, "");
    // With no slash or backslash, the colon after the drive letter ends the directory part.
    EXPECT_EQ(LocatePublicationFromCommandLine("D:a.qrv").baseDirectory, "D:");
}

} // namespace
