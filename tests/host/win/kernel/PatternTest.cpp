// File-name patterns as the Windows file search reads them.
#include <gtest/gtest.h>

#include <shlwapi.h>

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

TEST(PatternMatch, PathMatchSpecTakesSeveralPatterns) {
    EXPECT_TRUE(PathMatchSpecW(L"Plan.XML", L"*.txt; *.xml"));
    EXPECT_TRUE(PathMatchSpecW(L"notes.txt", L"*.txt;*.xml"));
    EXPECT_FALSE(PathMatchSpecW(L"notes.doc", L"*.txt;*.xml"));
}

}  // namespace
