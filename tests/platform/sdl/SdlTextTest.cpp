#include "platform/WinCrt.h"
#include "platform/backends/sdl/SdlText.h"

#include <gtest/gtest.h>

namespace {

TEST(SdlText, ConvertsCodePage1252ToUtf8) {
    const struct {
        std::string cp1252;
        std::string utf8;
    } cases[] = {
        {"Plain", "Plain"},       {"caf\xE9", "caf\xC3\xA9"},
        {"\x80", "\xE2\x82\xAC"}, // the euro sign, where Latin-1 has a control
        {"\x9F", "\xC5\xB8"},     // Y with diaeresis
        {"\x81", "\xC2\x81"},     // unassigned: kept as the control of the same number
        {"\x99", "\xE2\x84\xA2"}, // trade mark
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8FromCp1252(c.cp1252), c.utf8) << c.cp1252;
}

TEST(SdlText, TitlesKeepToOneLine) {
    EXPECT_EQ(TitleFromCp1252("First line\r\nsecond\tthird"), "First line second third");
    EXPECT_EQ(TitleFromCp1252("Ends with a break\n"), "Ends with a break");
}

} // namespace
