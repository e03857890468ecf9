// Shots compared with small golden images in tests/e2e/golden, each reviewed once by eye. For the test
// programs, which know the source folder (QRV_SOURCE_DIR).
#pragma once

#include "platform/Surface.h"
#include "platform/backends/headless/PngWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {

// The shot equals the golden image tests/e2e/golden/NAME pixel for pixel; otherwise the failure names both
// files.
inline void ExpectShotMatchesGolden(const std::string& shotPath, const std::string& goldenName) {
    SCOPED_TRACE(goldenName);
    KSurface actual, expected;
    ASSERT_TRUE(ReadSurfacePng(shotPath, actual)) << "no shot " << shotPath;
    const std::string golden = std::string(QRV_SOURCE_DIR) + "/tests/e2e/golden/" + goldenName;
    const bool same = ReadSurfacePng(golden, expected) && expected.width == actual.width &&
                      expected.height == actual.height && expected.pixels == actual.pixels;
    EXPECT_TRUE(same) << "differs from " << golden << "; the shot is " << shotPath;
}

} // namespace e2e
