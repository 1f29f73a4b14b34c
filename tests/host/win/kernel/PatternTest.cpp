// File-name patterns as the Windows file search reads them.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "host/win/kernel/PathLayer.h"

namespace {

struct PatternCase {
    const wchar_t* pattern;
    const wchar_t* name;
    bool matches;
};

TEST(PatternMatch, FollowsTheWindowsRules) {
    const PatternCase cases[] = {
        // Three-letter extensions also match longer ones through the short name, not the reverse.
        {L"*.xls", L"a.XLSX", true},
        {L"*.xlsx", L"a.xls", false},
        {L"REP*.XLS", L"report2024.xlsx", true},
        {L"report.xls", L"report.xlsx", false},  // no '*': a short name "REPORT~1.XLS" cannot match
        {L"*.x?s", L"a.xlsx", true},
        {L"*.xls", L"a.xls.bak", false},
        {L"*.xls", L"xls", false},
        // '?' is exactly one character.
        {L"a?.txt", L"ab.txt", true},
        {L"a?.txt", L"a.txt", false},
        {L"a?.txt", L"abc.txt", false},
        // "*.*" is everything, dot or not; "name.*" includes "name"; "*." is names without a dot.
        {L"*.*", L"README", true},
        {L"*.*", L"a.b.c", true},
        {L"*", L"noext", true},
        {L"name.*", L"name", true},
        {L"name.*", L"names", false},
        {L"*.", L"noext", true},
        {L"*.", L"a.b", false},
        // Letter case, ASCII and beyond.
        {L"*.TXT", L"ä.txt", true},
        {L"Ä*", L"äpfel", true},
        {L"ПАПКА", L"папка", true},
        {L"*ab*", L"xxaBxx", true},
        {L"*a*b", L"ab", true},
        {L"*a*b", L"abba", false},
        {L"*.xml", L"sort.xml~", true},  // its short name ends in ".XML" too
        {L"*.xml", L"sort.xm", false},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pattern)) + " / " +
                     testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(KrPatternMatch(c.pattern, c.name), c.matches);
    }
}

// Long names and patterns whose pieces nearly match everywhere: every piece is looked for once, so
// these answer at once rather than after minutes of retrying from each later start.
TEST(PatternMatch, LongNearMissesAnswerCorrectly) {
    const std::wstring as(77000, L'a');
    const std::wstring almost = std::wstring(38500, L'A') + L"b";
    std::wstring a_any;
    for (int i = 0; i < 19250; ++i) a_any += L"a?";
    struct LongCase {
        std::wstring pattern, name;
        bool matches;
    };
    const LongCase cases[] = {
        {L"*" + almost, as, false},
        {L"*" + almost + L"*", as, false},
        {L"*" + almost + L"*", as + L"b" + as, true},
        {L"*" + almost, as + L"B", true},
        {L"a*a*a*" + almost, as, false},
        {L"*" + std::wstring(38500, L'?') + L"*b*", as + L"b", true},
        {L"*" + a_any + L"b*", as, false},
        {L"*" + a_any + L"b*", as + L"b" + as, true},
        {L"*a?c*", L"xxABCxx", true},
        {L"*a?c*", L"xxacxx", false},
    };
    for (const LongCase& c : cases)
        EXPECT_EQ(KrPatternMatch(c.pattern, c.name), c.matches) << c.pattern.size() << " " << c.name.size();
}

// Without dots only '*' and '?' count: every short pattern over "ab?*" against every short name
// over "abB" answers as a plain backtracking matcher does.
bool Reference(std::wstring_view p, std::wstring_view n) {
    if (p.empty()) return n.empty();
    if (p[0] == L'*') return Reference(p.substr(1), n) || (!n.empty() && Reference(p, n.substr(1)));
    if (n.empty()) return false;
    const bool same = p[0] == L'?' || std::towupper(p[0]) == std::towupper(n[0]);
    return same && Reference(p.substr(1), n.substr(1));
}

void AllWords(std::wstring_view letters, size_t longest, std::vector<std::wstring>& out) {
    out = {L""};
    for (size_t first = 0; first < out.size(); ++first)
        if (out[first].size() < longest)
            for (wchar_t c : letters) out.push_back(out[first] + c);
}

TEST(PatternMatch, StarsAndQuestionMarksAgreeWithBacktracking) {
    std::vector<std::wstring> patterns, names;
    AllWords(L"ab?*", 5, patterns);
    AllWords(L"abB", 5, names);
    for (const std::wstring& p : patterns)
        for (const std::wstring& n : names)
            ASSERT_EQ(KrPatternMatch(p, n), Reference(p, n))
                << testing::PrintToString(p) << " / " << testing::PrintToString(n);
}

TEST(PatternMatch, PathMatchSpecTakesSeveralPatterns) {
    EXPECT_TRUE(PathMatchSpecW(L"Plan.XML", L"*.txt; *.xml"));
    EXPECT_TRUE(PathMatchSpecW(L"notes.txt", L"*.txt;*.xml"));
    EXPECT_FALSE(PathMatchSpecW(L"notes.doc", L"*.txt;*.xml"));
}

}  // namespace
