// Cursor files: .cur pictures with their masks and hot spots, .ani animations with their rates and
// sequences, malformed files refused whole, and file cursors shown and animated on the clock.
#include "platform/WinUser.h"
#include "platform/winsys/CursorFiles.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Little-endian, low byte first. The casts drop anything above 16 bits without a word, so 0x12345
// is written as 45 23.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Copies exactly four characters and no terminator, so a three-letter tag has to carry its padding
// space, as "seq " does below.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}
// Overwrites four bytes in place, low byte first, and moves nothing, so every other offset in the
// file stays valid. There is no bounds check: at + 4 must not exceed the size.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// One image of a cursor file: its pixels given top-down as 0x00RRGGBB colours (or palette indices for
// 1 bit), and its AND mask as 0/1 per pixel.
struct KImageSpec {
    int width = 2;
    int height = 2;
    int bits = 24;
    // Must hold width * height entries, and so must the mask: MaskedBitmap indexes both without
    // checking.
    std::vector<uint32_t> pixels;
    std::vector<int> mask;
    std::vector<uint32_t> palette; // 1-bit images
    int hotX = 0;
    int hotY = 0;
};

// Lays out the body of one image: a 40-byte header, the palette, the colour rows, then the mask
// rows. A 4 x 4 image at 24 bits takes 40 + 4 * 12 + 4 * 4 = 104 bytes.
std::vector<uint8_t> MaskedBitmap(const KImageSpec& s) {
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(s.width));
    // The stored height covers the colour rows and the mask rows together, so a 4-pixel image says
    // 8. That is why an odd height is malformed.
    Put32(out, static_cast<uint32_t>(s.height * 2));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(s.bits));
    // Compression, image size, two resolutions, colours used and colours important. Zero
    // compression means plain rows, and zero colours used means as many as the bit depth allows.
    for (int i = 0; i < 6; ++i) {
        Put32(out, 0);
    }
    for (uint32_t c : s.palette) {
        Put32(out, c);
    }
    // Rows are padded to whole 32-bit words. Two pixels at 24 bits need 48 bits, which round up to
    // 64, so a row takes 8 bytes; its mask row needs 2 bits and takes 4 bytes.
    const size_t xorRow = ((s.width * s.bits + 31) / 32) * 4;
    const size_t andRow = ((s.width + 31) / 32) * 4;
    // A positive height means the bottom row comes first, while the spec is top-down, so both
    // loops run from the last row to the first.
    for (int y = s.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(xorRow, 0);
        for (int x = 0; x < s.width; ++x) {
            const uint32_t p = s.pixels[static_cast<size_t>(y) * s.width + x];
            if (s.bits == 1) {
                // The leftmost pixel sits in the highest bit: x = 0 sets 0x80, x = 1 sets 0x40.
                // The mask rows below use the same order.
                row[x / 8] |= static_cast<uint8_t>((p & 1u) << (7 - x % 8));
            } else {
                // Low byte first puts blue before green before red: 0x112233 is stored as 33 22
                // 11. At 32 bits the fourth byte is the alpha.
                for (int b = 0; b < s.bits / 8; ++b) {
                    row[static_cast<size_t>(x) * (s.bits / 8) + b] = static_cast<uint8_t>(p >> (8 * b));
                }
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = s.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(andRow, 0);
        for (int x = 0; x < s.width; ++x) {
            if (s.mask[static_cast<size_t>(y) * s.width + x]) {
                row[x / 8] |= static_cast<uint8_t>(1u << (7 - x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Writes the 6-byte header, one 16-byte directory entry per image, and then the bodies. The
// entries need the size and offset of bodies that come after them, so the bodies are built first
// and appended in a second pass, in the same order.
std::vector<uint8_t> CursorFile(const std::vector<KImageSpec>& images) {
    std::vector<uint8_t> out;
    Put16(out, 0);
    // Type 2 marks cursors; icons, which share the layout, have type 1.
    Put16(out, 2);
    Put16(out, static_cast<uint32_t>(images.size()));
    std::vector<std::vector<uint8_t>> bodies;
    // The first body follows the whole directory: at 22 with one image, at 54 with three.
    size_t offset = 6 + 16 * images.size();
    for (const KImageSpec& s : images) {
        bodies.push_back(MaskedBitmap(s));
        out.push_back(static_cast<uint8_t>(s.width));
        out.push_back(static_cast<uint8_t>(s.height));
        out.push_back(0);
        out.push_back(0);
        // A cursor's entry keeps its hot spot in the two words where an icon's entry has planes
        // and bit count.
        Put16(out, static_cast<uint32_t>(s.hotX));
        Put16(out, static_cast<uint32_t>(s.hotY));
        Put32(out, static_cast<uint32_t>(bodies.back().size()));
        Put32(out, static_cast<uint32_t>(offset));
        offset += bodies.back().size();
    }
    for (const auto& body : bodies) {
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// A square 24-bit image of one colour. The mask is all zero, so every pixel is shown; tests change
// single fields afterwards.
KImageSpec Solid(int side, uint32_t colour) {
    KImageSpec s;
    s.width = s.height = side;
    s.pixels.assign(static_cast<size_t>(side) * side, colour);
    s.mask.assign(static_cast<size_t>(side) * side, 0);
    return s;
}

// The size field counts the body without its padding, and a body of odd length is followed by one
// zero byte so that the next chunk starts at an even offset. A 5-byte body records 5 and takes 4 +
// 4 + 5 + 1 = 14 bytes.
void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body) {
    PutTag(out, tag);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2) {
        out.push_back(0);
    }
}

// An animation of `frames` cursor files, with the rates and sequence given (none when empty).
std::vector<uint8_t> AniFile(const std::vector<std::vector<uint8_t>>& frames, uint32_t steps,
                             const std::vector<uint32_t>& rates, const std::vector<uint32_t>& sequence,
                             uint32_t defaultRate = 10) {
    std::vector<uint8_t> header;
    // The header is nine 32-bit fields and starts with its own size, 36. The frame count follows
    // at offset 4, which a broken case below patches.
    Put32(header, 36);
    Put32(header, static_cast<uint32_t>(frames.size()));
    Put32(header, steps);
    for (int i = 0; i < 4; ++i) {
        Put32(header, 0);
    }
    // Rates count jiffies, sixtieths of a second. This one holds for the steps when there is no
    // rate chunk.
    Put32(header, defaultRate);
    // Bit 0 says that the frames are whole icon or cursor files, bit 1 that a sequence chunk is
    // present.
    Put32(header, 1u | (sequence.empty() ? 0u : 2u));
    std::vector<uint8_t> body;
    PutTag(body, "ACON");
    PutChunk(body, "anih", header);
    auto list = [](const std::vector<uint32_t>& values) {
        std::vector<uint8_t> out;
        for (uint32_t v : values) {
            Put32(out, v);
        }
        return out;
    };
    if (!rates.empty()) {
        PutChunk(body, "rate", list(rates));
    }
    if (!sequence.empty()) {
        PutChunk(body, "seq ", list(sequence));
    }
    // The list's type tag is part of its body, so it is counted in the size that PutChunk writes
    // for LIST.
    std::vector<uint8_t> fram;
    PutTag(fram, "fram");
    for (const auto& frame : frames) {
        PutChunk(fram, "icon", frame);
    }
    PutChunk(body, "LIST", fram);
    std::vector<uint8_t> out;
    PutChunk(out, "RIFF", body);
    return out;
}

bool Read(const std::vector<uint8_t>& bytes, KCursorFile& cursor) {
    return ReadCursorFile(bytes.data(), bytes.size(), cursor);
}

TEST(CursorFileTest, MonochromeMaskGivesOpaqueTransparentAndInvertedPixels) {
    // Top-down: (0,0) black shown, (1,0) white shown, (0,1) transparent, (1,1) inverted.
    KImageSpec s;
    s.bits = 1;
    s.palette = {0x000000, 0xFFFFFF};
    // Palette indices, not colours. Together with the mask they give the four combinations: 0 with
    // 0 is black, 1 with 0 white, 0 with 1 transparent and 1 with 1 inverted.
    s.pixels = {0, 1, 0, 1};
    s.mask = {0, 0, 1, 1};
    s.hotX = 1;
    s.hotY = 1;
    KCursorFile cursor;
    ASSERT_TRUE(Read(CursorFile({s}), cursor));
    ASSERT_EQ(cursor.frames.size(), 1u);
    EXPECT_TRUE(cursor.steps.empty());
    const KCursorImage& image = cursor.frames[0];
    EXPECT_EQ(image.hotX, 1);
    EXPECT_EQ(image.hotY, 1);
    // ARGB cannot express inverting the screen, so the inverted pixel is expected as opaque black.
    EXPECT_EQ(image.argb, (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu, 0x00000000u, 0xFF000000u}));
}

TEST(CursorFileTest, ColourRowsAreStoredBottomUpAndAlphaWinsOverTheMask) {
    KImageSpec colour = Solid(2, 0);
    // Four different colours, so that a missed row flip or swapped colour bytes would show. With
    // no alpha in the file, the zero mask has to turn into an alpha of 0xFF.
    colour.pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    KCursorFile cursor;
    ASSERT_TRUE(Read(CursorFile({colour}), cursor));
    EXPECT_EQ(cursor.frames[0].argb,
              (std::vector<uint32_t>{0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu}));

    KImageSpec alpha = Solid(2, 0x80FF0000u);
    alpha.bits = 32;
    alpha.pixels[3] = 0x00000000u;
    alpha.mask = {1, 1, 1, 1}; // ignored: the alpha channel says it all
    ASSERT_TRUE(Read(CursorFile({alpha}), cursor));
    // The colour comes back as it was stored, not multiplied by its alpha; that would have given
    // 0x80800000.
    EXPECT_EQ(cursor.frames[0].argb[0], 0x80FF0000u);
    EXPECT_EQ(cursor.frames[0].argb[3], 0u);
}

TEST(CursorFileTest, TheImageNearestTheCursorSizeIsTaken) {
    KCursorFile cursor;
    // Each size has its own colour, so the second check proves that the pixels came from the same
    // entry as the width.
    ASSERT_TRUE(Read(CursorFile({Solid(16, 0x0000FF), Solid(32, 0x00FF00), Solid(48, 0xFF0000)}), cursor));
    EXPECT_EQ(cursor.frames[0].width, 32);
    EXPECT_EQ(cursor.frames[0].argb[0], 0xFF00FF00u);
}

TEST(CursorFileTest, AnAnimationStepsThroughItsSequenceAtItsRates) {
    const auto red = CursorFile({Solid(2, 0xFF0000)});
    const auto blue = CursorFile({Solid(2, 0x0000FF)});
    KCursorFile cursor;
    // Three steps over two frames: frame 1 is shown twice, and the rates belong to the steps, not
    // to the frames.
    ASSERT_TRUE(Read(AniFile({red, blue}, 3, {6, 12, 30}, {1, 0, 1}), cursor));
    ASSERT_EQ(cursor.frames.size(), 2u);
    ASSERT_EQ(cursor.steps.size(), 3u);
    EXPECT_EQ(cursor.steps[0].frame, 1u);
    EXPECT_EQ(cursor.steps[1].frame, 0u);
    EXPECT_EQ(cursor.steps[2].jiffies, 30u);

    // Reads into the cursor filled above, so the old steps have to be replaced: step 1 showed
    // frame 0 before and must now show frame 1. Without a sequence, step i shows frame i at the
    // default rate.
    ASSERT_TRUE(Read(AniFile({red, blue}, 2, {}, {}, 7), cursor)) << "no sequence, no rates";
    EXPECT_EQ(cursor.steps[1].frame, 1u);
    EXPECT_EQ(cursor.steps[1].jiffies, 7u);
}

// The bytes come from a callable that runs inside the test, so a case itself holds just its name
// and the recipe.
struct KBrokenCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const KBrokenCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenCursorFileTest : public ::testing::TestWithParam<KBrokenCase> {};

// A refused file must leave nothing half read. In AniBrokenFrame the first frame is good and only
// the second is bad, yet no frame may remain.
TEST_P(BrokenCursorFileTest, IsRefusedWhole) {
    KCursorFile cursor;
    EXPECT_FALSE(Read(GetParam().make(), cursor));
    EXPECT_TRUE(cursor.frames.empty());
    EXPECT_TRUE(cursor.steps.empty());
}

// Takes its bytes by value, so the shared good files stay as they are for the other cases.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    Set32(bytes, at, value);
    return bytes;
}

// 126 bytes: 22 of header and directory and 104 of image. It must stay defined above kGoodAni,
// which copies it while the globals are initialised in order.
const std::vector<uint8_t> kGood = CursorFile({Solid(4, 0x123456)});
constexpr size_t kImage = 6 + 16; // where the only image's header starts
// The tag RIFF, the size and ACON fill 12 bytes, so the anih chunk starts at 12: its size field is
// at 12 + 4 and its frame count at 12 + 8 + 4.
const std::vector<uint8_t> kGoodAni = AniFile({kGood, kGood}, 2, {}, {0, 1});

// Each case patches one 32-bit word, which may span two 16-bit fields. At offset 2 lie the type
// and the image count, so 0xFFFF0002 keeps type 2 and claims 65535 images. In the entry at 6, the
// size is at + 8 and the offset at + 12. In the image header, the width is at + 4, the doubled
// height at + 8, and planes with bit count at + 12, where 0x00100001 means one plane of 16 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenCursorFileTest,
    ::testing::Values(
        KBrokenCase{"Empty", [] { return std::vector<uint8_t>(); }},
        KBrokenCase{"NotACursor", [] { return Patched(kGood, 0, 0x00030000u); }},
        KBrokenCase{"NoImages", [] { return Patched(kGood, 2, 0x00000002u); }},
        KBrokenCase{"EntriesPastTheEnd", [] { return Patched(kGood, 2, 0xFFFF0002u); }},
        KBrokenCase{"ImagePastTheEnd", [] { return Patched(kGood, 6 + 12, 0xFFFFFFF0u); }},
        KBrokenCase{"ImageLongerThanTheFile", [] { return Patched(kGood, 6 + 8, 0x7FFFFFFFu); }},
        KBrokenCase{"ZeroWidth", [] { return Patched(kGood, kImage + 4, 0); }},
        KBrokenCase{"HugeWidth", [] { return Patched(kGood, kImage + 4, 0x40000000u); }},
        KBrokenCase{"OddHeight", [] { return Patched(kGood, kImage + 8, 7); }},
        KBrokenCase{"NegativeHeight", [] { return Patched(kGood, kImage + 8, 0xFFFFFFF8u); }},
        KBrokenCase{"SixteenBits", [] { return Patched(kGood, kImage + 12, 0x00100001u); }},
        KBrokenCase{"Compressed", [] { return Patched(kGood, kImage + 16, 1); }},
        KBrokenCase{"HeaderLargerThanTheImage", [] { return Patched(kGood, kImage, 0x10000u); }},
        KBrokenCase{"MaskCutShort", [] { return std::vector<uint8_t>(kGood.begin(), kGood.end() - 1); }},
        KBrokenCase{"PngImage",
                    [] {
                        auto bytes = kGood;
                        const uint8_t png[4] = {0x89, 'P', 'N', 'G'};
                        // Overwrites the header's size field with the start of a PNG signature,
                        // which is how an image stored as PNG begins.
                        std::copy(png, png + 4, bytes.begin() + kImage);
                        return bytes;
                    }},
        KBrokenCase{"PaletteLargerThanItsBits",
                    [] {
                        KImageSpec s = Solid(2, 0);
                        s.bits = 1;
                        s.palette = {0, 0xFFFFFF};
                        auto bytes = CursorFile({s});
                        // Offset 32 of the image header is the number of colours used. One bit can
                        // index two colours, so three is impossible.
                        Set32(bytes, kImage + 32, 3);
                        return bytes;
                    }},
        KBrokenCase{"AniWithoutHeader", [] { return AniFile({}, 0, {}, {}); }},
        KBrokenCase{"AniSequenceNamesAMissingFrame",
                    [] {
                        // With two frames the valid indices are 0 and 1.
                        return AniFile({kGood, kGood}, 2, {}, {0, 2});
                    }},
        KBrokenCase{"AniFewerRatesThanSteps", [] { return AniFile({kGood}, 3, {5}, {}); }},
        KBrokenCase{"AniMoreFramesThanGiven", [] { return Patched(kGoodAni, 12 + 8 + 4, 3); }},
        KBrokenCase{"AniChunkPastTheEnd", [] { return Patched(kGoodAni, 12 + 4, 0x7FFFFFFFu); }},
        KBrokenCase{"AniBrokenFrame",
                    [] {
                        return AniFile({kGood, Patched(kGood, kImage + 4, 0)}, 2, {}, {});
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CursorFileTest, EveryCutOfAGoodFileIsRefused) {
    for (const auto* good : {&kGood, &kGoodAni}) {
        KCursorFile cursor;
        // Proves first that the whole file is accepted; otherwise the loop would pass for a reader
        // that refuses everything.
        ASSERT_TRUE(Read(*good, cursor));
        for (size_t length = 0; length < good->size(); ++length) {
            std::vector<uint8_t> cut(good->begin(), good->begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_FALSE(Read(cut, cursor)) << length;
        }
    }
}

class FileCursorTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto path = std::filesystem::path(::testing::TempDir()) / name;
        // The stream is a temporary that ends with this statement, so the file is flushed and
        // closed before its path is handed to a loader. Binary mode keeps bytes of value 10 from
        // being translated.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::vector<std::string> CursorLines() const { return harness.LogLinesOf("cursor"); }
    // Moves the clock to `ms` after `start` (a peek that finds nothing moves it 1 ms more) and runs what fell
    // due.
    void RunUntil(DWORD start, DWORD ms) {
        // Targets are measured from the start, so the extra milliseconds of idle peeks do not add
        // up from call to call. The comparison guards the subtraction, which is unsigned and would
        // wrap once the target has passed.
        const DWORD elapsed = harness.Now() - start;
        if (elapsed < ms) {
            harness.Advance(ms - elapsed);
        }
        MSG msg;
        PeekMessageA(&msg, HWND(), 0, 0, PM_NOREMOVE);
    }
    KHeadlessHarness harness;
};

TEST_F(FileCursorTest, AFileCursorIsShownAndAnAnimationStepsOnTheClock) {
    const auto red = CursorFile({Solid(2, 0xFF0000)});
    const auto blue = CursorFile({Solid(2, 0x0000FF)});
    // Three jiffies (50 ms) on frame 0, then six (100 ms) on frame 1.
    HCURSOR animated = LoadCursorFromFileA(Write("walk.ani", AniFile({red, blue}, 2, {3, 6}, {})).c_str());
    ASSERT_TRUE(animated);
    // Taken before the cursor is set, so that step times count from the moment the animation
    // starts.
    const DWORD start = harness.Now();
    SetCursor(animated);
    ASSERT_EQ(CursorLines().size(), 1u);
    EXPECT_NE(CursorLines()[0].find("\"frame\":0"), std::string::npos);
    RunUntil(start, 50);
    ASSERT_EQ(CursorLines().size(), 2u);
    EXPECT_NE(CursorLines()[1].find("\"frame\":1"), std::string::npos);
    // Frame 1 runs from 50 to 150 ms, so 149 is the last millisecond without a change, and at 150
    // the two steps start over.
    RunUntil(start, 149);
    EXPECT_EQ(CursorLines().size(), 2u) << "frame 1 lasts 100 ms";
    RunUntil(start, 150);
    EXPECT_EQ(CursorLines().size(), 3u);

    // A system cursor stops the animation.
    SetCursor(LoadCursorA(HINSTANCE(), IDC_ARROW));
    // Counted after the switch, so a line logged for the arrow itself is not mistaken for an
    // animation step.
    const size_t lines = CursorLines().size();
    RunUntil(start, 2000);
    EXPECT_EQ(CursorLines().size(), lines);
    EXPECT_TRUE(DestroyCursor(animated));
    // The first call used the handle up, so a second one must fail.
    EXPECT_FALSE(DestroyCursor(animated));
    EXPECT_FALSE(DestroyCursor(LoadCursorA(HINSTANCE(), IDC_ARROW))) << "system cursors stay";
}

TEST_F(FileCursorTest, LoadImageLoadsCursorFilesOnlyAndBadFilesGiveNone) {
    const std::string good = Write("point.cur", kGood);
    EXPECT_TRUE(LoadImageA(HINSTANCE(), good.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
    EXPECT_FALSE(LoadImageA(HINSTANCE(), good.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    EXPECT_FALSE(LoadImageA(HINSTANCE(), good.c_str(), IMAGE_CURSOR, 0, 0, 0)) << "resources are not files";
    // The width is patched to zero, so the file exists and opens but is refused by the reader; the
    // next check covers a file that does not exist.
    EXPECT_FALSE(LoadCursorFromFileA(Write("bad.cur", Patched(kGood, kImage + 4, 0)).c_str()));
    EXPECT_FALSE(
        LoadCursorFromFileA((std::filesystem::path(::testing::TempDir()) / "none.cur").string().c_str()));
    HCURSOR a = LoadCursorFromFileA(good.c_str());
    HCURSOR b = LoadCursorFromFileA(good.c_str());
    EXPECT_NE(a, b) << "each load its own handle";
}

} // namespace
