// UTF-8 at the host's edges and the kernel32 conversion calls.
#include <gtest/gtest.h>
#include <stringapiset.h>
#include <winbase.h>

#include <string>

#include "host/win/kernel/Utf.h"

namespace {

// Conversions between UTF-8 and wide text are checked first through the host's own Kr functions,
// then through the kernel32 calls with their size queries and error codes. A wchar_t here holds a
// whole code point, yet surrogate pairs from UTF-16 text must still be accepted. Invalid input
// turns into U+FFFD and is reported through a flag or return value, unless the caller asks
// kernel32 to refuse it.
TEST(Utf8, RoundTripsEveryPlane) {
    // One character for each UTF-8 length, from one to four bytes, ten bytes in all.
    const std::wstring wide = L"a\u00E9\u4E2D\U0001F600";
    const std::string utf8 = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    EXPECT_EQ(KrToUtf8(wide), utf8);
    EXPECT_EQ(KrFromUtf8(utf8), wide);
}

TEST(Utf8, BrokenInputBecomesReplacementCharacters) {
    // A sequence that began correctly and was cut off gives one replacement: E4 B8 is a valid
    // start. Where the first bytes can't belong together, as in C0 AF or ED A0 80, every byte gets
    // its own.
    const struct {
        std::string input;
        std::wstring expected;
    } cases[] = {
        {"a\x80z", L"a\uFFFDz"},                             // stray continuation byte
        {"a\xC3", L"a\uFFFD"},                               // cut off at the end
        {"\xE4\xB8z", L"\uFFFDz"},                           // one replacement for a cut-off sequence
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                       // overlong form
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},             // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},   // beyond U+10FFFF
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},  // embedded 0 kept
    };
    for (const auto& c : cases) {
        // Reset for each case, so the flag tested below comes from this call. No input holds a
        // genuine U+FFFD, so finding one in the expected text means that something was replaced.
        bool replaced = false;
        EXPECT_EQ(KrFromUtf8(c.input, replaced), c.expected) << testing::PrintToString(c.input);
        EXPECT_EQ(replaced, c.expected.find(L'\uFFFD') != std::wstring::npos);
    }
}

TEST(Utf8, InvalidWideTextBecomesReplacementCharacters) {
    EXPECT_EQ(KrToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(KrToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    EXPECT_EQ(KrToUtf8(std::wstring(1, static_cast<wchar_t>(-1))), "\xEF\xBF\xBD");
    // A surrogate pair (text built for UTF-16) is joined into its code point.
    const wchar_t pair[] = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), 0};
    // D83D DE00 joins as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, hence four bytes and not two
    // replacements.
    EXPECT_EQ(KrToUtf8(pair), "\xF0\x9F\x98\x80");
}

TEST(Utf8, AppendingKeepsWhatTheBufferHoldsAndTellsAReplacement) {
    // The workbook's cells reuse one buffer; a pair from UTF-16 text is one character there too.
    std::string out = "x";
    const wchar_t pair[] = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), 0};
    EXPECT_FALSE(KrAppendUtf8(out, pair));
    EXPECT_EQ(out, "x\xF0\x9F\x98\x80");
    // The return value tells about this call's text: a lone low surrogate is replaced and appended
    // after the earlier character.
    EXPECT_TRUE(KrAppendUtf8(out, std::wstring(1, static_cast<wchar_t>(0xDC00))));
    EXPECT_EQ(out, "x\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(Utf8, CaseAndSpaceAreUnicodeAware) {
    EXPECT_EQ(KrToUpper(L'\u00E4'), L'\u00C4');
    EXPECT_EQ(KrToLower(L'\u0414'), L'\u0434');
    EXPECT_EQ(KrToUpper(L'\u4E2D'), L'\u4E2D');
    EXPECT_TRUE(KrIsSpace(L'\u3000'));
    EXPECT_TRUE(KrIsSpace(L'\t'));
    EXPECT_FALSE(KrIsSpace(L'x'));
}

TEST(MultiByteToWideChar, SizeQueryAndBufferRules) {
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xAD escape.
    const char* text =
        "\xE4\xB8\xAD"
        "b";                                                              // two characters
    // A length of -1 includes the terminator in the count; the explicit 4 below covers just the
    // text's bytes.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 3);  // with the 0
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 4, nullptr, 0), 2);   // without
    wchar_t buffer[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, 3), 3);
    EXPECT_EQ(std::wstring(buffer), L"\u4E2Db");

    // Clearing the error first makes sure that the code read below was set by the failing call.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A source length of 0 is an error, not an empty conversion.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 0, buffer, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(936, 0, text, -1, buffer, 3), 0);  // other code pages are refused
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The same bad byte fails under the strict flag and becomes U+FFFD without it.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, buffer, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, buffer, 3), 2);
    EXPECT_EQ(buffer[1], L'\uFFFD');
}

TEST(WideCharToMultiByte, SizeQueryAndBufferRules) {
    // Three bytes for the first character, one for b and one for the terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2Db", -1, nullptr, 0, nullptr, nullptr), 5);
    char buffer[5];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2Db", -1, buffer, 5, nullptr, nullptr), 5);
    EXPECT_STREQ(buffer,
                 "\xE4\xB8\xAD"
                 "b");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2Db", -1, buffer, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xDC00), 0};
    BOOL usedDefault = FALSE;
    // The lone surrogate becomes the three bytes of U+FFFD, so a, replacement and terminator fill
    // the buffer exactly. usedDefault is set although no default character was passed.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, buffer, 5, nullptr, &usedDefault), 5);
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, buffer, 5, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

}  // namespace
