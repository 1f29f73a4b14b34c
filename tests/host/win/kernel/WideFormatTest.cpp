// The wide printf formatter: Windows rules for strings, characters and length modifiers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/win/kernel/WideFormat.h"

namespace {

// The formatter's output is compared with the text that Windows rules demand. CASE formats its
// arguments while the table is built, so each row already holds the actual text and the loop just
// compares. Further tests cover %n, a null format and the KrFormat wrapper, which must turn string
// objects into pointers before they reach the variable argument list.
struct FormatCase {
    const wchar_t* format;
    std::wstring actual;
    const wchar_t* expected;
};

// At least one value must follow the format, or the call would end in a stray comma; the last row
// therefore passes an unused 0.
#define CASE(expected, format, ...) \
    FormatCase { format, KrFormatList(format, __VA_ARGS__), expected }

TEST(WideFormat, ConversionsFollowTheWindowsRules) {
    const char unterminated[3] = {'a', 'b', 'c'};
    // Short modifiers cut the value down: 70000 as %hd is 70000 - 65536 = 4464, and 300 as %hhd is
    // 44. A negative width given through * aligns left, so -4 with 1 prints 1 and three blanks. %s
    // takes wide text and %S narrow text.
    const FormatCase cases[] = {
        CASE(L"42|-7|3000000000", L"%d|%i|%u", 42, -7, 3000000000u),
        CASE(L"ff|FF|10|0xff|0XFF|010", L"%x|%X|%o|%#x|%#X|%#o", 255, 255, 8, 255, 255, 8),
        CASE(L"   42|42   |00042|+42| 42|007", L"%5d|%-5d|%05d|%+d|% d|%.3d", 42, 42, 42, 42, 42, 7),
        CASE(L"   42|1   |3.14|1   ", L"%*d|%-*d|%.*f|%*d", 5, 42, 4, 1, 2, 3.14159, -4, 1),
        // "l" is 32 bits as on Windows: a LONG of -1 must not be read as a 64-bit long.
        CASE(L"-1|4294967295|deadbeef|7", L"%ld|%lu|%lx|%d", -1, 4294967295u, 0xdeadbeefu, 7),
        CASE(L"-9223372036854775808|1099511627776|18446744073709551615|ffffffffff", L"%lld|%I64d|%I64u|%llx",
             INT64_MIN, int64_t{1} << 40, UINT64_MAX, 0xffffffffffull),
        CASE(L"12345678901|-5|5", L"%zu|%Id|%I32d", size_t{12345678901}, ptrdiff_t{-5}, 5),
        CASE(L"4464|1|44|1", L"%hd|%hu|%hhd|%hhu", 70000, 65537, 300, 257),
        CASE(L"wide|ls|ws", L"%s|%ls|%ws", L"wide", L"ls", L"ws"),
        CASE(L"narrow|hs|\x4E2D\x6587", L"%S|%hs|%S", "narrow", "hs", "\xE4\xB8\xAD\xE6\x96\x87"),
        CASE(L"(null)|(null)", L"%s|%S", static_cast<const wchar_t*>(nullptr),
             static_cast<const char*>(nullptr)),
        CASE(L"ab|   ab|ab   |", L"%.2s|%5s|%-5s|", L"abcdef", L"ab", L"ab"),
        CASE(L"abc", L"%.3S", unterminated),  // the precision bounds what is read
        CASE(L"Wnlh\U0001F600", L"%c%C%lc%hc%c", L'W', 'n', L'l', 'h', L'\U0001F600'),
        CASE(L"1.500000|3.14|1.234568e+04|1.234568E+04", L"%f|%.2f|%e|%E", 1.5, 3.14159, 12345.678,
             12345.678),
        CASE(L"0.0001|1E+20|100000|1e+06|1.250000", L"%g|%G|%g|%g|%lf", 0.0001, 1e20, 100000.0, 1e6, 1.25),
        CASE(L"0000000000001234|  0000000000001234", L"%p|%18p", reinterpret_cast<void*>(0x1234),
             reinterpret_cast<void*>(0x1234)),
        CASE(L"100%|%y|end %", L"100%%|%y|end %", 0),
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << "format: " << testing::PrintToString(c.format);
}

TEST(WideFormat, PercentNNeverWrites) {
    int target = 7;
    // The pointer must still be taken from the arguments, or %d would read it instead of 3.
    // Standard C would have stored 1 in target.
    EXPECT_EQ(KrFormatList(L"a%nb%d", &target, 3), L"ab3");
    EXPECT_EQ(target, 7);
}

TEST(WideFormat, NullFormatGivesEmptyText) { EXPECT_EQ(KrFormatList(nullptr), L""); }

// Objects that stand for strings reach the formatter as their character pointers.
TEST(WideFormat, TemplateWrapperPassesStringObjectsAsPointers) {
    // The destructor is what makes the type not trivially copyable; such an object can't portably
    // pass through a C variable argument list.
    struct Text {  // not trivially copyable, like CString
        const wchar_t* p;
        ~Text() {}
        operator const wchar_t*() const { return p; }
    };
    Text text{L"object"};
    wchar_t buffer[8] = L"array";
    // The float is expected to print as a double would, and the array as its text.
    EXPECT_EQ(KrFormat(L"%s|%s|%d|%.1f", text, buffer, 5, 2.5f), L"object|array|5|2.5");
}

}  // namespace
