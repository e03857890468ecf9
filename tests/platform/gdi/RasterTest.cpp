/*
 * Compares the ternary raster operations with a slow reference that evaluates their truth tables
 * one bit at a time. The other tests check which operands an operation reads and how the
 * two-operand pen modes map to ternary codes.
 */
#include "platform/gdi/Raster.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Bit by bit from the truth table: bit (p << 2 | s << 1 | d) of the operation gives the result.
uint8_t TruthTableRop(uint8_t rop, uint8_t p, uint8_t s, uint8_t d) {
    uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // With p = 1, s = 0 and d = 1 the index is 5; bit 5 of 0xCC is 0, so that code follows the
        // source.
        const int index = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        out |= uint8_t(((rop >> index) & 1) << bit);
    }
    return out;
}

} // namespace

// Every operation, the fast ones included, over lengths that leave vector tails.
TEST(RasterRop, AllOperationsMatchTheirTruthTables) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    for (size_t length : {1u, 15u, 16u, 33u, 100u, 300u}) {
        std::vector<uint8_t> p(length), s(length), d(length);
        for (size_t i = 0; i < length; ++i) {
            p[i] = uint8_t(random());
            s[i] = uint8_t(random());
            d[i] = uint8_t(random());
        }
        for (int rop = 0; rop < 256; ++rop) {
            // ApplyRop3 overwrites its destination, so each operation starts from a new copy and d
            // stays intact for the reference.
            std::vector<uint8_t> out = d;
            ApplyRop3(uint8_t(rop), out.data(), s.data(), p.data(), length);
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(out[i], TruthTableRop(uint8_t(rop), p[i], s[i], d[i]))
                    << "rop " << rop << " len " << length;
        }
    }
}

TEST(RasterRop, OperandUseFollowsTheTruthTable) {
    // The truth table sits in bits 16 to 23 of the operation code; SRCCOPY gives 0xCC.
    EXPECT_TRUE(RopUsesSource(SRCCOPY >> 16));
    EXPECT_FALSE(RopUsesPattern(SRCCOPY >> 16));
    EXPECT_FALSE(RopUsesSource(PATINVERT >> 16));
    EXPECT_TRUE(RopUsesPattern(PATINVERT >> 16));
    EXPECT_FALSE(RopUsesSource(DSTINVERT >> 16));
    EXPECT_FALSE(RopUsesPattern(DSTINVERT >> 16));
    EXPECT_TRUE(RopUsesSource(MERGECOPY >> 16));
    EXPECT_TRUE(RopUsesPattern(MERGECOPY >> 16));
}

TEST(RasterRop, BinaryPenOperationsBecomeTernaryOnes) {
    // The pen acts as the pattern, whose truth table is 0xF0, and the destination's is 0xAA.
    // R2_MASKPEN is therefore 0xF0 & 0xAA = 0xA0, and R2_XORPEN is 0xF0 ^ 0xAA = 0x5A.
    struct Case {
        int rop2;
        uint8_t rop3;
    } cases[] = {{R2_BLACK, 0x00},  {R2_COPYPEN, 0xF0}, {R2_NOTCOPYPEN, 0x0F},
                 {R2_XORPEN, 0x5A}, {R2_NOT, 0x55},     {R2_NOP, 0xAA},
                 {R2_WHITE, 0xFF},  {R2_MASKPEN, 0xA0}, {R2_MERGEPEN, 0xFA}};
    for (const Case& c : cases)
        EXPECT_EQ(Rop3FromRop2(c.rop2), c.rop3) << c.rop2;
}
