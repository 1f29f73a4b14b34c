// StringAid: the three compares as tables, split and trim, and UTF-8 conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <StringAid.h>

namespace {

// Copies by the stored length instead of stopping at a zero character, and gives the standard
// strings that the checks below compare.
std::wstring Str(const CString& s) { return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength())); }

// One row of a compare table. `expected` is the exact result, -1, 0 or 1, not just a sign, and `a`
// may be null.
struct Compare {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
};

// The third argument chooses the mode: 0 compares exactly, 1 ignores case. Digits get no special
// treatment, so "1.03.1000" comes before "1.03.999" because '1' is less than '9' at the first
// difference. The emoji row fixes the order by code point: U+1F600 is above U+FFFD, although its
// first UTF-16 unit, 0xD83D, would be below it.
TEST(StringAidTest, BSTRCompareComparesCharacterByCharacter) {
    const std::vector<Compare> exact = {
        {L"Part", L"Part", 0}, {L"Part", L"part", -1},        {nullptr, L"", 0},
        {L"", L"a", -1},       {L"1.03.010", L"1.03.009", 1}, {L"1.03.1000", L"1.03.999", -1},
        {L"1.03.002", L"", 1}, {L"ab", L"abc", -1},           {L"\U0001F600", L"\uFFFD", 1},
    };
    for (const Compare& c : exact) {
        EXPECT_EQ(c.expected, CStringHelper::BSTRCompare(c.a, c.b, 0))
            << (c.a ? c.a : L"(null)") << " " << c.b;
        // Swapping the arguments must turn the result round exactly, so each row also tests the
        // null or the shorter text on the other side.
        EXPECT_EQ(-c.expected, CStringHelper::BSTRCompare(c.b, c.a, 0));
    }
    EXPECT_EQ(0, CStringHelper::BSTRCompare(L"CappDocument", L"cappdocument", 1));
    // Ignoring case has to reach beyond ASCII, here from Ä to ä.
    EXPECT_EQ(0, CStringHelper::BSTRCompare(L"ÄRGER", L"ärger", 1));
    // With case ignored, c against D decides and gives -1. An exact compare would already stop at
    // 'a' against 'A' and give 1.
    EXPECT_EQ(-1, CStringHelper::BSTRCompare(L"abc", L"ABD", 1));
}

TEST(StringAidTest, PinyinCompareOrdersByPinyinAndNumbers) {
    const std::vector<Compare> cases = {
        {L"阿", L"白", -1},      // a before bai
        {L"张三", L"李四", 1},   // zhang after li
        {L"安装", L"Bolt", -1},  // an before b: Chinese and Latin interleave by sound
        {L"件2", L"件10", -1},   // numbers by value
        {L"Part_9", L"Part_10", -1}, {L"A-100", L"a-100", 1},  // case decides last
        {L"零件", L"零件", 0},       {L"", L"a", -1},         {nullptr, L"", 0},
    };
    for (const Compare& c : cases) {
        EXPECT_EQ(c.expected, CStringHelper::PinyinCompare(c.a, c.b))
            << (c.a ? c.a : L"(null)") << " " << c.b;
        EXPECT_EQ(-c.expected, CStringHelper::PinyinCompare(c.b, c.a));
    }
    // Texts the collation cannot tell apart are still different keys, in a stable order.
    int r = CStringHelper::PinyinCompare(L"Part_012", L"Part_12");
    // Both numbers are worth 12, so only a last tie-break can separate the two texts. The test
    // demands a difference and its exact opposite when swapped, but leaves open which text comes
    // first.
    EXPECT_NE(0, r);
    EXPECT_EQ(-r, CStringHelper::PinyinCompare(L"Part_12", L"Part_012"));
}

// std::sort needs a strict weak ordering. The list therefore mixes near-equal keys (leading zero,
// case, full-width letter) with one true duplicate, 零件_3.
TEST(StringAidTest, PinyinCompareIsAStrictOrderForSorting) {
    std::vector<std::wstring> keys = {L"Part_12", L"Part_012", L"part_12", L"零件_3", L"零件_30", L"螺栓_1",
                                      L"Bolt_1",  L"bolt_1",   L"Ｂolt_1", L"",       L"零件_3"};
    auto less = [](const std::wstring& a, const std::wstring& b) {
        return CStringHelper::PinyinCompare(a.c_str(), b.c_str()) < 0;
    };
    std::sort(keys.begin(), keys.end(), less);
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        EXPECT_FALSE(less(keys[i + 1], keys[i])) << i;
        // For identical neighbours `less` must be false, for different ones true. A compare that
        // gave 0 for two different keys would fail here even though the sorted order looked right.
        EXPECT_EQ(keys[i] == keys[i + 1], !less(keys[i], keys[i + 1])) << i;  // equal only when identical
    }
    // Gives the position of the first match. A key that is not in the list would give keys.size(),
    // which can let an EXPECT_LT pass wrongly when it stands on the right.
    auto at = [&keys](const wchar_t* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
    EXPECT_EQ(0, at(L""));
    EXPECT_LT(at(L"零件_3"), at(L"零件_30"));
    EXPECT_LT(at(L"零件_30"), at(L"螺栓_1"));  // ling before luo
}

TEST(StringAidTest, CStrCompareIsThePlainCompare) {
    // These rows part this compare from PinyinCompare: "a10" comes before "a9" because '1' is less
    // than '9', and 张 (U+5F20) before 李 (U+674E), where pinyin puts zhang after li.
    const std::vector<Compare> cases = {{L"a10", L"a9", -1},
                                        {L"B", L"a", -1},
                                        {L"件", L"件", 0},
                                        {nullptr, L"x", -1},
                                        {L"张", L"李", -1}};  // by code point, not by pinyin
    for (const Compare& c : cases) EXPECT_EQ(c.expected, CStringHelper::CStrCompare(c.a, c.b)) << c.b;
}

TEST(StringAidTest, SplitLeavesOutEmptyPieces) {
    struct Case {
        const wchar_t* text;
        const wchar_t* separator;
        std::vector<std::wstring> parts;
    };
    // The separator is matched as one whole string, so "--" cuts "a--b--" into a and b. An empty
    // separator gives the text back as a single piece, and the full-width colon does not count as
    // the ASCII one.
    const std::vector<Case> cases = {
        {L"template\\^qelClient\\forms\\", L"\\", {L"template", L"^qelClient", L"forms"}},
        {L"\\\\a\\\\b", L"\\", {L"a", L"b"}},
        {L"A5:H30", L":", {L"A5", L"H30"}},
        {L"A5：H30", L":", {L"A5：H30"}},
        {L"A5：H30", L"：", {L"A5", L"H30"}},
        {L"a--b--", L"--", {L"a", L"b"}},
        {L"abc", L"", {L"abc"}},
        {L"", L":", {}},
        {nullptr, L":", {}},
    };
    for (const Case& c : cases) {
        // The list starts with one entry, so the loop below collects the new pieces from index 1.
        std::vector<CString> parts = {L"kept"};
        CStringHelper::SplitString(c.text, c.separator, parts);
        std::vector<std::wstring> got;
        for (size_t i = 1; i < parts.size(); ++i) got.push_back(Str(parts[i]));
        EXPECT_EQ(c.parts, got) << (c.text ? c.text : L"(null)");
        EXPECT_EQ(L"kept", Str(parts[0]));  // appended, not replaced
    }
}

TEST(StringAidTest, TrimRemovesWhiteSpaceAtTheEnds) {
    struct Case {
        const wchar_t* text;
        const wchar_t* all;
        const wchar_t* left;
        const wchar_t* right;
    };
    // Each row gives the result for both ends, the left end and the right end. White space
    // includes the ideographic space U+3000, inner spaces stay, and null gives an empty string.
    const std::vector<Case> cases = {
        {L"  Qty  ", L"Qty", L"Qty  ", L"  Qty"},
        {L"\t\r\n名称\u3000", L"名称", L"名称\u3000", L"\t\r\n名称"},
        {L"a b", L"a b", L"a b", L"a b"},
        {L"   ", L"", L"", L""},
        {nullptr, L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.all, Str(CStringHelper::TrimStringAll(c.text)));
        EXPECT_EQ(c.left, Str(CStringHelper::TrimStringLeft(c.text)));
        EXPECT_EQ(c.right, Str(CStringHelper::TrimStringRight(c.text)));
    }
}

TEST(StringAidTest, Utf8ConversionRoundTripsAndReplacesBrokenBytes) {
    // The text starts with a byte order mark, which must survive both directions as an ordinary
    // character, and holds characters that take one, three and four bytes in UTF-8.
    const std::wstring text = L"\uFEFF<a v=\"中文 😀\"/>\n";
    std::string utf8 = CStringHelper::UnicodeToUTF8(text.c_str());
    EXPECT_EQ("\xEF\xBB\xBF<a v=\"\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\"/>\n", utf8);
    EXPECT_EQ(text, Str(CStringHelper::String2CString(CStringHelper::UTF8ToUnicode(utf8.c_str()))));
    // 0xC3 announces a two-byte character, but '(' cannot continue it. Only the broken byte
    // becomes U+FFFD, and the '(' after it is kept.
    EXPECT_EQ(L"a\uFFFD(b", CStringHelper::UTF8ToUnicode("a\xC3(b"));
    EXPECT_EQ(L"", CStringHelper::UTF8ToUnicode(nullptr));
    EXPECT_EQ(L"x", CStringHelper::CString2String(CString(L"x")));
}

}  // namespace
