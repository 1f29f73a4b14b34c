// BSTR layout and allocation.
#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Checks BSTR allocation by looking at the memory around the characters as well as at the API's
// answers. Prefix reads the four bytes in front of the pointer, where the byte count lies. The
// tests then cover zeros, null sources, reallocation from the string itself, reuse of freed blocks
// and lengths too large to allocate.
uint32_t Prefix(BSTR b) {
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(b) - sizeof(uint32_t), sizeof(bytes));
    return bytes;
}

TEST(Bstr, LengthPrefixHoldsTheByteCountAndAZeroFollows) {
    BSTR b = SysAllocString(L"abc");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Prefix(b), 3 * sizeof(WCHAR));
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(SysStringByteLen(b), 3 * sizeof(WCHAR));
    EXPECT_EQ(b[3], L'\0');
    SysFreeString(b);
}

TEST(Bstr, EmbeddedZerosCountAsCharacters) {
    BSTR b = SysAllocStringLen(L"a\0b", 3);
    EXPECT_EQ(SysStringLen(b), 3u);
    // Both sides are built with an explicit length, since a comparison of C strings would stop at
    // the embedded zero.
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), std::wstring(L"a\0b", 3));
    EXPECT_EQ(b[3], L'\0');
    SysFreeString(b);
}

TEST(Bstr, NullSourcesGiveZeroedContent) {
    BSTR chars = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(chars), 4u);
    // The bound is inclusive: index 4 is the terminator after the four characters.
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(chars[i], L'\0');
    SysFreeString(chars);

    // A byte length that is no multiple of a character still ends in a whole zero character.
    BSTR bytes = SysAllocStringByteLen("abcde", 5);
    EXPECT_EQ(SysStringByteLen(bytes), 5u);
    // Five bytes hold one whole character when WCHAR has four bytes (5 / 4 = 1); with two-byte
    // characters this would be 2.
    EXPECT_EQ(SysStringLen(bytes), 1u);
    EXPECT_EQ(std::memcmp(bytes, "abcde", 5), 0);
    EXPECT_EQ(reinterpret_cast<const char*>(bytes)[5], '\0');
    SysFreeString(bytes);
}

TEST(Bstr, NullIsTheEmptyString) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
}

TEST(Bstr, ReallocationMayReadFromTheOldString) {
    BSTR b = SysAllocString(L"abcdef");
    // The source points into the string being replaced, so its text must be copied before the old
    // block is freed.
    ASSERT_TRUE(SysReAllocString(&b, b + 2));
    EXPECT_STREQ(b, L"cdef");
    ASSERT_TRUE(SysReAllocStringLen(&b, b, 2));
    EXPECT_EQ(std::wstring(b, SysStringLen(b)), L"cd");
    ASSERT_TRUE(SysReAllocStringLen(&b, nullptr, 3));
    EXPECT_EQ(SysStringLen(b), 3u);
    SysFreeString(b);
}

// Freed blocks of short strings serve later strings: nothing of the former string may show, at
// any length of a block's class, and strings made and freed on another thread stay sound.
TEST(Bstr, ReusedBlocksShowNothingOfTheirFormerString) {
    // Must be at least as long as the largest `before`, 65, because that many characters are read
    // from it.
    const std::wstring text(70, L'x');
    for (UINT before : {1u, 7u, 8u, 9u, 31u, 64u, 65u}) {
        for (UINT after : {0u, 1u, 6u, 8u, 9u, 33u, 64u}) {
            SysFreeString(SysAllocStringLen(text.c_str(), before));
            BSTR zeroed = SysAllocStringLen(nullptr, after);
            ASSERT_NE(zeroed, nullptr);
            EXPECT_EQ(SysStringLen(zeroed), after);
            for (UINT i = 0; i <= after; ++i) EXPECT_EQ(zeroed[i], L'\0') << before << " " << after << " " << i;
            SysFreeString(zeroed);

            // Frees a string full of x again, so that the byte allocation may also get a used
            // block.
            SysFreeString(SysAllocStringLen(text.c_str(), before));
            BSTR bytes = SysAllocStringByteLen("abcdefghij", after % 10);
            // The remainder keeps the length within the ten-letter literal: 33 gives 3 and 64
            // gives 4.
            EXPECT_EQ(SysStringByteLen(bytes), after % 10);
            EXPECT_EQ(std::memcmp(bytes, "abcdefghij", after % 10), 0);
            EXPECT_EQ(reinterpret_cast<const char*>(bytes)[after % 10], '\0');
            SysFreeString(bytes);
        }
    }
    BSTR mine = SysAllocString(L"made here");
    BSTR theirs = nullptr;
    // Blocks cross threads both ways: `mine` is freed there and `theirs` is freed here. The join
    // comes before `theirs` is read.
    std::thread([&] {
        SysFreeString(SysAllocString(L"made and freed there"));
        theirs = SysAllocString(L"made there");
        SysFreeString(mine);
    }).join();
    EXPECT_STREQ(theirs, L"made there");
    SysFreeString(theirs);
}

TEST(Bstr, ImpossibleLengthsFail) {
    // Adding room for prefix and terminator to such a length must not wrap round to a small
    // allocation that succeeds.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

}  // namespace
