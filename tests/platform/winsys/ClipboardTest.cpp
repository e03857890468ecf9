/*
 * Tests the clipboard calls and the handover of memory blocks, then how typed characters and key
 * presses combine into WM_CHAR messages. A block given to SetClipboardData belongs to the
 * clipboard if the call succeeds and stays with the caller if it fails. Blocks from
 * GetClipboardData are valid until the clipboard is closed, while the text itself outlasts the
 * close.
 */
#include "WinsysFixture.h"

#include "platform/WinMemory.h"

#include <cstring>

namespace {

class ClipboardTest : public WinsysTest {
protected:
    // Copies exactly size bytes, so the ending zero is included only if size counts it: "x" with 2
    // has one, "abc" with 3 has none.
    static HGLOBAL Block(const char* text, size_t size) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
        std::memcpy(GlobalLock(block), text, size);
        GlobalUnlock(block);
        return block;
    }
    static std::string Read(HGLOBAL block) {
        const auto* bytes = static_cast<const char*>(GlobalLock(block));
        std::string text = bytes ? bytes : "<null>";
        GlobalUnlock(block);
        return text;
    }
};

TEST_F(ClipboardTest, TextGoesThroughTheOpenClipboardAndItsBlocksLiveUntilClosed) {
    HWND top = TopLevel(0, 0, 50, 50);
    EXPECT_FALSE(EmptyClipboard()) << "closed";
    HGLOBAL refused = Block("x", 2);
    EXPECT_FALSE(SetClipboardData(CF_TEXT, refused)) << "closed: the caller keeps the block";
    ASSERT_TRUE(OpenClipboard(top));
    EXPECT_FALSE(OpenClipboard(top)) << "already open";
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(GetClipboardData(CF_TEXT)) << "emptied";
    HGLOBAL given = Block("two\nlines\0tail", 15);
    EXPECT_EQ(SetClipboardData(CF_TEXT, given), given);
    EXPECT_FALSE(SetClipboardData(2u, refused)) << "text only";
    // Both refusals left the block with the test, which therefore frees it; a null result means
    // success.
    EXPECT_EQ(GlobalFree(refused), HGLOBAL());
    HGLOBAL got = GetClipboardData(CF_TEXT);
    EXPECT_EQ(Read(got), "two\nlines") << "up to the zero, line end kept";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GlobalFlags(got), GMEM_INVALID_HANDLE) << "the clipboard's block went with the close";
    EXPECT_EQ(GlobalFlags(given), GMEM_INVALID_HANDLE) << "the clipboard took the given block";

    // A block without a zero gives its whole size; the text stays after closing.
    ASSERT_TRUE(OpenClipboard(HWND()));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "two\nlines");
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block("abc", 3));
    // Read stops at a zero, which the given block lacks, so the clipboard has to hand back
    // terminated text.
    EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "abc");
    CloseClipboard();
}

TEST_F(ClipboardTest, AClipboardHeldElsewhereCannotBeOpened) {
    SetClipboardOpenFailsForTesting(true);
    EXPECT_FALSE(OpenClipboard(HWND()));
    EXPECT_FALSE(GetClipboardData(CF_TEXT));
    SetClipboardOpenFailsForTesting(false);
    EXPECT_TRUE(OpenClipboard(HWND()));
    CloseClipboard();
}

// A backend that types characters itself (SDL's text input) gives the printable ones; the key table then
// adds only control characters, so no character comes twice.
TEST_F(ClipboardTest, ABackendThatTypesGetsNoSecondCharacterFromTheKeyTable) {
    KHarnessOptions options;
    options.typesCharacters = true;
    // Key A alone must give no character, since the typed line supplies the 'a'. RETURN gives '\r'
    // and CONTROL with C gives 3, the control characters expected below.
    options.script = "10 key A\n10 type a\n10 key RETURN\n10 keydown CONTROL\n10 key C\n10 keyup CONTROL\n";
    Start(options);
    HWND top = TopLevel(0, 0, 100, 100);
    SetFocus(top);
    harness->Advance(10);
    std::vector<WPARAM> chars;
    for (const MSG& m : Drain())
        if (m.message == WM_CHAR)
            chars.push_back(m.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', '\r', 3}));
}

} // namespace
