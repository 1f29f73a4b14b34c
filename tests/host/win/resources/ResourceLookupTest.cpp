// Lookup in the registered tables: the language fallback, LoadStringW and the raw resource calls.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <winuser_res.h>

#include "host/testing/Resources.h"

namespace {

// One row: the languages a resource exists in, the language asked for and the one that must be
// found.
struct FallbackCase {
    const char* name;
    std::vector<LANGID> available;  // in registration order
    LANGID ui;
    LANGID expected;
};

class LanguageFallback : public testing::TestWithParam<FallbackCase> {};

// Registers a string, a dialog, a menu and a blob in each available language, then checks that the
// four lookups settle on the same one.
TEST_P(LanguageFallback, PicksTheBestLanguageForStringsDialogsMenusAndBlobs) {
    const FallbackCase& c = GetParam();
    KrTestResources res;
    for (LANGID lang : c.available) {
        const std::wstring tag = std::to_wstring(lang);
        res.String(100, tag, lang);
        res.Dialog({.id = 200, .caption = tag, .lang = lang});
        res.Menu(300, {{.text = tag}}, lang);
        res.Blob(L"VERSION", 1, "v", lang);
    }
    // Fixes the UI language until the end of the test, so the result does not depend on the
    // environment.
    KrUILanguageScope pinned(c.ui);
    // Stops here when nothing is found, because the next line reads through the pointer.
    ASSERT_NE(KrFindString(res.Instance(), 100), nullptr);
    EXPECT_EQ(KrFindString(res.Instance(), 100)->lang, c.expected);
    EXPECT_EQ(KrFindDialog(res.Instance(), 200)->lang, c.expected);
    EXPECT_EQ(KrFindMenu(res.Instance(), 300)->lang, c.expected);
    // Registered as "VERSION" and asked for in lower case: blob type names match whatever their
    // case.
    EXPECT_EQ(KrFindBlob(res.Instance(), L"version", 1)->lang, c.expected);
}

// The rows run from the closest match to the loosest. 0x0807 takes 0x0407 because both have the
// primary language 0x07. 0x0C04 shares its primary language with 0x0804 and 0x0404, and takes
// 0x0404 although 0x0804 was registered first. 0x0411 has no relative here: it takes neutral
// 0x0000, without that 0x0409, and without either the first one registered, 0x0804.
INSTANTIATE_TEST_SUITE_P(
    Resources, LanguageFallback,
    testing::Values(FallbackCase{"Exact", {0x0409, 0x0804, 0x0404}, 0x0804, 0x0804},
                    FallbackCase{"ExactTraditional", {0x0409, 0x0804, 0x0404}, 0x0404, 0x0404},
                    FallbackCase{"SamePrimaryLanguage", {0x0409, 0x0407, 0x0804}, 0x0807, 0x0407},
                    FallbackCase{"HongKongReadsTraditional", {0x0804, 0x0404}, 0x0C04, 0x0404},
                    FallbackCase{"SingaporeReadsSimplified", {0x0404, 0x0804}, 0x1004, 0x0804},
                    FallbackCase{"NeutralBeforeEnglish", {0x0804, 0x0409, 0x0000}, 0x0411, 0x0000},
                    FallbackCase{"EnglishUS", {0x0804, 0x0409}, 0x0411, 0x0409},
                    FallbackCase{"AnyWhenNothingFits", {0x0804, 0x0404}, 0x0411, 0x0804}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST(ResourceLookup, TablesBelongToTheirInstanceAndLeaveWithIt) {
    KrTestResources a;
    HINSTANCE gone = nullptr;
    {
        KrTestResources b;
        a.String(100, L"from a");
        b.String(100, L"from b");
        // Kept to ask again once b is destroyed; from then on the handle serves only as a key that
        // must find nothing.
        gone = b.Instance();
        EXPECT_STREQ(KrFindString(a.Instance(), 100)->text, L"from a");
        EXPECT_STREQ(KrFindString(b.Instance(), 100)->text, L"from b");
        EXPECT_EQ(KrFindString(a.Instance(), 101), nullptr);
    }
    EXPECT_EQ(KrFindString(gone, 100), nullptr);
    EXPECT_STREQ(KrFindString(a.Instance(), 100)->text, L"from a");
}

TEST(ResourceLookup, InstanceHandlesAreTheBaseAddressesOfBinaries) {
    // A static variable lies in the program's own image, which a stack or heap address would not.
    static int inTheProgram;
    EXPECT_EQ(KrInstanceOfAddress(&inTheProgram), KrMainProgramInstance());
    // KrFindString lives in another binary than this test, so its address must give a different
    // handle. The bit_cast is there because static_cast does not turn a function pointer into a
    // const void*.
    const HINSTANCE core = KrInstanceOfAddress(std::bit_cast<const void*>(&KrFindString));
    EXPECT_NE(core, nullptr);
    EXPECT_NE(core, KrMainProgramInstance());
    EXPECT_EQ(KrInstanceOfAddress(nullptr), nullptr);
}

// KR_UI_LANGUAGE sets the language a process starts in; this program runs itself to see it.
TEST(UILanguage, ComesFromTheEnvironmentAtStart) {
    // Set only in the child started below. The child compares and returns; without the return it
    // would start children of its own.
    if (const char* expected = std::getenv("KR_TEST_EXPECTED_LANGUAGE")) {
        // Base 0 lets strtoul read the 0x prefix of the expected value.
        EXPECT_EQ(KrGetUILanguage(), std::strtoul(expected, nullptr, 0));
        return;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Case {
        const char* value;
        const char* expected;
    };
    // The value may be hexadecimal or decimal: 1028 is 0x0404. A language name such as zh-CN is
    // not a number and leaves the default, 0x0409.
    for (const Case& c :
         {Case{"0x0804", "0x0804"}, Case{"1028", "0x0404"}, Case{"zh-CN", "0x0409"}, Case{"", "0x0409"}}) {
        // The filter keeps the child to this one test. Its output is thrown away, so the exit
        // status, which is not zero when a test fails, is all that comes back.
        const std::string command =
            std::string("KR_UI_LANGUAGE='") + c.value + "' KR_TEST_EXPECTED_LANGUAGE=" + c.expected + " '" +
            self + "' --gtest_filter=UILanguage.ComesFromTheEnvironmentAtStart >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "KR_UI_LANGUAGE=" << c.value;
    }
}

// The size counts the terminator and the result does not: with 5, "Hello" is cut to "Hell" and 4
// is returned; with 1 there is room for the terminator alone.
TEST(LoadStringW, CopiesTruncatesAndTerminates) {
    KrTestResources res;
    res.String(7, L"Hello");
    struct Case {
        int max;
        int result;
        const wchar_t* text;
    };
    for (const Case& c :
         {Case{16, 5, L"Hello"}, Case{6, 5, L"Hello"}, Case{5, 4, L"Hell"}, Case{1, 0, L""}}) {
        wchar_t buffer[20];
        // The fill makes a write past the limit visible at buffer[c.max]. The buffer has 20
        // elements, so that index is valid for the largest size, 16.
        std::wmemset(buffer, L'#', 20);
        EXPECT_EQ(LoadStringW(res.Instance(), 7, buffer, c.max), c.result) << "max " << c.max;
        EXPECT_STREQ(buffer, c.text) << "max " << c.max;
        EXPECT_EQ(buffer[c.max], L'#') << "wrote past max " << c.max;
    }
}

// With size 0 the buffer argument is taken as the address of a pointer, hence the cast. The
// pointer received leads into the registered table, so it is valid only as long as the table is
// and must not be freed.
TEST(LoadStringW, WithoutBufferSizeHandsOutTheStringItself) {
    KrTestResources res;
    res.String(7, L"Hello");
    const wchar_t* text = nullptr;
    EXPECT_EQ(LoadStringW(res.Instance(), 7, reinterpret_cast<LPWSTR>(&text), 0), 5);
    EXPECT_EQ(text, KrFindString(res.Instance(), 7)->text);
}

TEST(LoadStringW, MissingOrEmptyStringsGiveZeroAndAnEmptyBuffer) {
    KrTestResources res;
    res.String(8, L"");
    // Id 8 is registered with an empty text and 9 not at all; the result does not tell them apart.
    // The old content shows that the buffer is really cleared.
    for (UINT id : {8u, 9u}) {
        wchar_t buffer[4] = L"old";
        EXPECT_EQ(LoadStringW(res.Instance(), id, buffer, 4), 0);
        EXPECT_STREQ(buffer, L"");
    }
    EXPECT_EQ(LoadStringW(res.Instance(), 8, nullptr, 4), 0);
}

TEST(LoadStringW, NullModuleIsTheMainProgram) {
    // Adds to the main program's own handle, which also carries the compiled resources. 0xDE00
    // stays below the sample ids, which begin at 0xDF00.
    KrTestResources res(KrMainProgramInstance());
    res.String(0xDE00, L"main");
    wchar_t buffer[8];
    EXPECT_EQ(LoadStringW(nullptr, 0xDE00, buffer, 8), 4);
    EXPECT_STREQ(buffer, L"main");
}

// Takes the length from SizeofResource, so zero bytes inside a blob are kept.
std::string Bytes(HMODULE module, HRSRC found) {
    const void* data = LockResource(LoadResource(module, found));
    return std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

TEST(FindResourceW, FindsBlobsByTypeNumberNameOrHashForm) {
    KrTestResources res;
    // The length 6 is given because the data has a zero byte in it; a plain literal would end
    // after four bytes.
    res.Blob(L"MANIFEST", 2, "<assembly/>").Blob(L"PNG", 5, std::string("\x89PNG\0x", 6));
    const HMODULE h = res.Instance();
    // RT_MANIFEST is type 24, so "#2" and "#24" name the same resource as the two numbers.
    for (HRSRC found : {FindResourceW(h, MAKEINTRESOURCE(2), RT_MANIFEST), FindResourceW(h, L"#2", L"#24")}) {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(Bytes(h, found), "<assembly/>");
    }
    HRSRC png = FindResourceW(h, MAKEINTRESOURCE(5), L"png");
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(Bytes(h, png), std::string("\x89PNG\0x", 6));
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCE(3), RT_MANIFEST), nullptr);
    EXPECT_EQ(FindResourceW(h, L"NAMED", RT_MANIFEST), nullptr);
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCE(2), RT_BITMAP), nullptr);
}

TEST(FindResourceW, StringBlocksHoldSixteenCountedStrings) {
    KrTestResources res;
    res.String(33, L"thirty-three").String(35, L"x");
    const HMODULE h = res.Instance();
    // Strings are stored in blocks of sixteen. Id 33 is in block 33 / 16 + 1 = 3, at position 33 %
    // 16 = 1, and id 35 is at position 3 of the same block.
    HRSRC block = FindResourceW(h, MAKEINTRESOURCE(33 / 16 + 1), RT_STRING);
    ASSERT_NE(block, nullptr);
    const wchar_t* p = static_cast<const wchar_t*>(LockResource(LoadResource(h, block)));
    std::vector<std::wstring> strings;
    // Each string is a count followed by that many characters, with no terminator. An id without a
    // string still has its count, 0, so the positions hold.
    for (int i = 0; i < 16; ++i) {
        strings.emplace_back(p + 1, p + 1 + *p);
        p += 1 + *p;
    }
    EXPECT_EQ(strings[1], L"thirty-three");
    EXPECT_EQ(strings[3], L"x");
    EXPECT_EQ(strings[2], L"");
    // Sixteen counts, twelve characters of "thirty-three" and one of "x": 29 elements.
    EXPECT_EQ(SizeofResource(h, block), (16 + 12 + 1) * sizeof(wchar_t));
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCE(1), RT_STRING), nullptr);
}

TEST(FindResourceW, DialogsAndMenusGiveTheirCompiledTemplates) {
    KrTestResources res;
    res.Dialog({.id = 200, .caption = L"Options"}).Menu(300, {{.text = L"File"}});
    const HMODULE h = res.Instance();
    HRSRC dialog = FindResourceW(h, MAKEINTRESOURCE(200), RT_DIALOG);
    ASSERT_NE(dialog, nullptr);
    // The locked pointer is the registered template itself, not a copy.
    EXPECT_EQ(LockResource(LoadResource(h, dialog)), KrFindDialog(h, 200));
    HRSRC menu = FindResourceW(h, MAKEINTRESOURCE(300), RT_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(LockResource(LoadResource(h, menu)), KrFindMenu(h, 300));
    // Id 300 exists as a menu only, and the type is part of the lookup.
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCE(300), RT_DIALOG), nullptr);
}

}  // namespace
