// ListCodec: what L2S writes S2L reads back; other text is read leniently.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <ListCodec.h>

namespace {

// Sends numbers through L2S and back through S2L, with the limits of int included, then gives S2L
// text that L2S would not write and expects a number every time.
TEST(ListCodecTest, NumbersRoundTripAsDecimalText) {
    for (LONG n : {0, 1, -1, 3, -32768, 32767, 65535, INT_MAX, INT_MIN}) {
        CString text = L2S(n);
        EXPECT_EQ(n, S2L(text)) << n;
    }
    EXPECT_EQ(std::wstring(L"-12"), std::wstring(L2S(-12).GetString()));
}

TEST(ListCodecTest, OtherTextIsReadLeniently) {
    struct Case {
        const wchar_t* text;
        LONG value;
    };
    // Blanks before the number are skipped and reading stops at the first character that does not
    // fit, so "0x10" gives 0. No digits also give 0, and values out of range stop at INT_MAX or
    // INT_MIN.
    const Case cases[] = {{L"  42", 42},
                          {L"+7", 7},
                          {L"12abc", 12},
                          {L"abc", 0},
                          {L"", 0},
                          {nullptr, 0},
                          {L"-", 0},
                          {L"99999999999", INT_MAX},
                          {L"-99999999999", INT_MIN},
                          {L"0x10", 0},
                          {L"\t-3 ", -3}};
    for (const Case& c : cases) EXPECT_EQ(c.value, S2L(c.text)) << (c.text ? c.text : L"(null)");
}

}  // namespace
