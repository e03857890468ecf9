/*
 * Checks how the string class stores, compares, joins and copies text. One rule runs through the
 * tests: an empty string has no buffer at all, so GetBuffer answers null and its length is 0,
 * however it became empty. Other tests pass a string its own buffer as the source, and check that
 * copies share no memory.
 */
#include "foundation/KXString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An empty string's buffer is null, which std::string may not be built from.
std::string TextOf(const KXString& s) {
    return s.GetBuffer() ? std::string(s.GetBuffer()) : std::string();
}

TEST(KXStringTest, EveryEmptyFormHasNoBufferAndCompareEqual) {
    // A typed null pointer, so that the overloads for const char* are chosen.
    const char* nothing = nullptr;
    KXString byDefault;
    KXString fromNull(nothing);
    KXString fromEmpty("");
    KXString fromZeroLength("abc", 0);
    for (const KXString* s : {&byDefault, &fromNull, &fromEmpty, &fromZeroLength}) {
        EXPECT_EQ(s->GetBuffer(), nullptr);
        EXPECT_EQ(s->GetLength(), 0);
        EXPECT_TRUE(*s == byDefault);
        EXPECT_TRUE(*s == "");
        EXPECT_TRUE(*s == nothing);
    }
}

TEST(KXStringTest, AssignCutsAtTheFirstZeroByte) {
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    KXString s;
    // Five bytes are offered, but the zero at index 2 ends the text, so the length is 2 and 'c'
    // and 'd' are dropped.
    s.Assign(bytes, 5);
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(TextOf(s), "ab");
    s.Assign(bytes, 0);
    EXPECT_EQ(s.GetBuffer(), nullptr);
}

TEST(KXStringTest, ComparisonIsCaseSensitiveAndByLength) {
    KXString abc("abc");
    EXPECT_FALSE(abc == KXString("ABC"));
    EXPECT_TRUE(abc != KXString("ABC"));
    // The shorter text is a prefix of the longer one, so comparing only the common part would call
    // them equal.
    EXPECT_FALSE(abc == KXString("ab"));
    EXPECT_FALSE(abc == KXString());
    EXPECT_TRUE(abc == KXString("abc"));
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc == "ABC");
    EXPECT_FALSE(abc == "");
    EXPECT_FALSE(KXString() == "abc");
}

TEST(KXStringTest, AppendingBuildsTheSumAndEmptyAppendsChangeNothing) {
    KXString s("abc");
    s += KXString("def");
    EXPECT_EQ(TextOf(s), "abcdef");
    EXPECT_EQ(s.GetLength(), 6);
    s += "";
    s += KXString();
    // The cast picks the overload for characters; a null there counts as empty text.
    s += static_cast<const char*>(nullptr);
    EXPECT_EQ(TextOf(s), "abcdef");
    KXString empty;
    empty += "xy";
    EXPECT_EQ(TextOf(empty), "xy");
    EXPECT_EQ(empty.GetLength(), 2);
}

TEST(KXStringTest, SelfAssignmentAndSelfAppendKeepTheText) {
    KXString s("hello");
    const KXString& alias = s;
    s = alias;
    EXPECT_EQ(TextOf(s), "hello");
    // The source lies in the buffer that is being replaced, so the text must be copied before that
    // buffer is freed or overwritten.
    s = s.GetBuffer();
    EXPECT_EQ(TextOf(s), "hello");
    // Starts inside the own buffer: skipping two characters of "hello" leaves "llo".
    s = s.GetBuffer() + 2;
    EXPECT_EQ(TextOf(s), "llo");
    s.Assign(s.GetBuffer(), s.GetLength());
    EXPECT_EQ(TextOf(s), "llo");
    // The right side is the string itself, so its length and text must be taken from before the
    // change: 3 + 3 = 6 characters.
    s += alias;
    EXPECT_EQ(TextOf(s), "llollo");
    EXPECT_EQ(s.GetLength(), 6);
}

TEST(KXStringTest, CopiesAreIndependent) {
    KXString original("abc");
    KXString copy(original);
    KXString assigned;
    assigned = original;
    // Changes and then empties the original. A shared buffer would show in the copies.
    original += "d";
    original.Empty();
    EXPECT_EQ(original.GetBuffer(), nullptr);
    EXPECT_EQ(TextOf(copy), "abc");
    EXPECT_EQ(TextOf(assigned), "abc");
    EXPECT_NE(copy.GetBuffer(), assigned.GetBuffer());
}

} // namespace

namespace {

// Readers fill a prepared buffer in place.
struct FilledString : KXString {
    using KXString::operator=;
    char* Prepare(int32_t length) { return PrepareBuffer(length); }
};

TEST(KXStringTest, PreparedBufferIsZeroedAndTerminated) {
    FilledString s;
    // Works because of the using declaration: the assignment operators that a derived class gets
    // by itself hide those of its base.
    s = "old";
    char* buffer = s.Prepare(4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(s.GetLength(), 4);
    // Five bytes for a length of four: the terminator is checked too, and nothing of "old" may be
    // left.
    EXPECT_EQ(std::string(buffer, 5), std::string(5, '\0'));
    // Preparing no bytes at all leads back to the empty form without a buffer, and drops the one
    // prepared before.
    EXPECT_EQ(s.Prepare(0), nullptr);
    EXPECT_EQ(s.GetBuffer(), nullptr);
}

} // namespace
