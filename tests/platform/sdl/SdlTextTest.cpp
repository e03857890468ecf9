#include "platform/backends/sdl/SdlText.h"
#include "platform/WinUser.h"
#include "platform/backends/sdl/SdlMessageBox.h"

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
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.cp1252;
}

TEST(SdlText, TitlesKeepToOneLine) {
    EXPECT_EQ(TitleFromCp1252("First line\r\nsecond\tthird"), "First line second third");
    EXPECT_EQ(TitleFromCp1252("Ends with a break\n"), "Ends with a break");
}

TEST(SdlMessageBox, EscapeTakesCancelWhenThereIsOneElseTheDefault) {
    const struct {
        UINT type;
        int defaultAnswer;
        int escape;
    } cases[] = {
        {MB_OK, IDOK, IDOK},
        {MB_OKCANCEL, IDOK, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT, IDABORT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxEscapeAnswer(c.type, c.defaultAnswer), c.escape) << std::hex << c.type;
}

TEST(SdlMessageBox, TitleNamesTheKeysAnswers) {
    KMessageBoxNotice box;
    box.text = "Save changes?";
    box.caption = "Notes";
    box.type = MB_YESNOCANCEL;
    box.defaultAnswer = IDYES;
    EXPECT_EQ(MessageBoxTitle(box), "Notes: Save changes?   [Enter: Yes, Esc: Cancel]");
    box.type = MB_OK;
    box.defaultAnswer = IDOK;
    box.caption.clear();
    EXPECT_EQ(MessageBoxTitle(box), "Save changes?   [Enter: OK]");
}

} // namespace
