// CString operations that are easy to get wrong: positions past the end, empty arguments,
// aliasing, formatting with CString arguments, tokenizing.
#include <afxstate.h>
#include <afxstr.h>
#include <comdef.h>
#include <gtest/gtest.h>

#include <string>

#include "host/win/resources/ResourceTable.h"

namespace {

// Uses the length of the CString, so text after an embedded zero is compared as well.
std::wstring Text(const CString& s) {
    return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()));
}

// Arguments out of range are clipped, not refused. In Mid(-3, 2) the start moves to 0 and the
// count stays 2, which gives "ab". In Mid(1, 0x7FFFFFFF) start plus count would overflow an int,
// so the count has to be limited without forming that sum.
TEST(CString, SubstringsClipOutOfRangeArguments) {
    const CString s(L"abcdef");
    const struct {
        CString actual;
        const wchar_t* expected;
    } cases[] = {
        {s.Left(3), L"abc"},
        {s.Left(-1), L""},
        {s.Left(99), L"abcdef"},
        {s.Right(2), L"ef"},
        {s.Right(99), L"abcdef"},
        {s.Mid(4), L"ef"},
        {s.Mid(6), L""},
        {s.Mid(99), L""},
        {s.Mid(-3, 2), L"ab"},
        {s.Mid(2, 99), L"cdef"},
        {s.Mid(2, -1), L""},
        {s.Mid(1, 0x7FFFFFFF), L"bcdef"},
        {s.SpanIncluding(L"cba"), L"abc"},
        {s.SpanExcluding(L"dx"), L"abc"},
        {s.SpanExcluding(L""), L"abcdef"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.actual), c.expected);
}

TEST(CString, FindOutsideTheStringGivesMinusOne) {
    const CString s(L"abcabc");
    EXPECT_EQ(s.Find(L'c'), 2);
    EXPECT_EQ(s.Find(L'c', 3), 5);
    // A start equal to the length is allowed but leaves nothing to search, so a character is not
    // found there.
    EXPECT_EQ(s.Find(L'c', 6), -1);
    EXPECT_EQ(s.Find(L'c', -1), -1);
    EXPECT_EQ(s.Find(L"bc", 2), 4);
    EXPECT_EQ(s.Find(L"bc", 7), -1);
    // Unlike a character, the empty string is found at the start position, even at the very end.
    EXPECT_EQ(s.Find(L"", 6), 6);
    // The cast picks the string overload; a bare nullptr does not say which type is meant.
    EXPECT_EQ(s.Find(static_cast<LPCWSTR>(nullptr)), -1);
    EXPECT_EQ(s.ReverseFind(L'a'), 3);
    EXPECT_EQ(s.ReverseFind(L'z'), -1);
    EXPECT_EQ(s.FindOneOf(L"xc"), 2);
    EXPECT_EQ(s.FindOneOf(L""), -1);
}

TEST(CString, ReplaceRemoveInsertDelete) {
    CString s(L"aaa-aaa");
    // In "aaa" the first two characters become "b" and the third is left over, so each half turns
    // into "ba".
    EXPECT_EQ(s.Replace(L"aa", L"b"), 2);  // left to right, no overlaps
    EXPECT_EQ(Text(s), L"ba-ba");
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Replace(L"a", nullptr), 2);  // a null replacement removes
    EXPECT_EQ(Text(s), L"b-b");
    // Replacing a character by itself counts as no replacement, although the text holds two of
    // them.
    EXPECT_EQ(s.Replace(L'b', L'b'), 0);
    EXPECT_EQ(s.Replace(L'b', L'c'), 2);
    EXPECT_EQ(s.Remove(L'-'), 1);
    EXPECT_EQ(Text(s), L"cc");
    // Insert and Delete return the new length. A position past the end appends, and a negative one
    // inserts at the front.
    EXPECT_EQ(s.Insert(99, L"!"), 3);
    EXPECT_EQ(s.Insert(-5, L'<'), 4);
    EXPECT_EQ(Text(s), L"<cc!");
    EXPECT_EQ(s.Delete(1, 99), 1);
    // Position 5 is past the end of the one-character string, so nothing is removed and the length
    // stays 1.
    EXPECT_EQ(s.Delete(5), 1);
    EXPECT_EQ(Text(s), L"<");
}

TEST(CString, TrimTakesUnicodeWhiteSpaceOrTheGivenCharacters) {
    CString s(L" \t\u3000text\r\n ");
    EXPECT_EQ(Text(s.Trim()), L"text");
    CString t(L"xxyatextayx");
    // The trims change the string itself and return it, so each line works on the result of the
    // one before.
    EXPECT_EQ(Text(t.TrimLeft(L'x')), L"yatextayx");
    // The argument is a set of characters, not a suffix: from "yatextayx" first x and then y are
    // taken, and the 'a' stops it.
    EXPECT_EQ(Text(t.TrimRight(L"xy")), L"yatexta");
    EXPECT_EQ(Text(t.Trim(L"ya")), L"text");
    CString blank(L"   ");
    EXPECT_TRUE(blank.Trim().IsEmpty());
}

TEST(CString, FormatTakesCStringArgumentsAndWindowsRules) {
    CString name(L"part");
    CString s;
    // In a wide format under Windows rules %s takes wide text and %S narrow text, here UTF-8
    // bytes. `name` is passed as an object, without a cast, and must print like the pointer at the
    // end.
    s.Format(L"%s=%d (%S) %ld %s", name, 5, "\xE4\xB8\xAD", -1, static_cast<LPCWSTR>(name));
    EXPECT_EQ(Text(s), L"part=5 (\u4E2D) -1 part");
    // The argument is the text of the destination, so the result must be complete before the old
    // text is overwritten.
    s.Format(L"[%s]", s);  // formatting itself into itself
    EXPECT_EQ(Text(s), L"[part=5 (\u4E2D) -1 part]");
    // The width of 5 counts the point and the decimal, so 2.5 is filled up to "002.5".
    s.AppendFormat(L"%c%05.1f", L'#', 2.5);
    EXPECT_EQ(Text(s), L"[part=5 (\u4E2D) -1 part]#002.5");
    _bstr_t bstr(L"b");
    s.Format(L"%s", bstr);
    EXPECT_EQ(Text(s), L"b");
}

TEST(CString, TokenizeSkipsRepeatedDelimitersAndEnds) {
    const CString s(L",a,,b c,");
    int pos = 0;
    std::wstring tokens;
    // `pos` carries the state: each call moves it past the token it returns, and it becomes -1
    // only on the call that finds no more. The loop tests `pos` and not the token, and so still
    // handles the last token, "c".
    for (CString token = s.Tokenize(L", ", pos); pos != -1; token = s.Tokenize(L", ", pos))
        tokens += Text(token) + L"|";
    EXPECT_EQ(tokens, L"a|b|c|");
    EXPECT_EQ(pos, -1);
    EXPECT_TRUE(s.Tokenize(L",", pos).IsEmpty());  // called again after the end
    EXPECT_EQ(pos, -1);

    // Starts behind the leading comma.
    pos = 1;
    EXPECT_EQ(Text(s.Tokenize(L"", pos)), L"a,,b c,");  // no delimiters: the rest, then the end
    EXPECT_TRUE(s.Tokenize(L"", pos).IsEmpty());
    EXPECT_EQ(pos, -1);
}

TEST(CString, BuffersAndEmbeddedZeros) {
    CString s;
    wchar_t* buffer = s.GetBuffer(10);
    wcscpy(buffer, L"filled");
    // Without an argument, the length is taken from the terminating zero in the buffer.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 6);
    s.GetBuffer()[0] = L'F';
    // An explicit length cuts the text there, whatever follows in the buffer.
    s.ReleaseBuffer(3);
    EXPECT_EQ(Text(s), L"Fil");
    // Here the length is 5 at once, without ReleaseBuffer. The character at index 3 is never
    // written, so only the length is checked.
    s.GetBufferSetLength(5)[4] = L'!';
    EXPECT_EQ(s.GetLength(), 5);

    CString zeros(L"a\0b", 3);
    EXPECT_EQ(zeros.GetLength(), 3);
    // The comparison covers all three characters and does not stop at the zero, which would make
    // the strings equal.
    EXPECT_FALSE(zeros == CString(L"a"));
    BSTR b = zeros.AllocSysString();
    EXPECT_EQ(SysStringLen(b), 3u);
    // AllocSysString hands over a new BSTR that the caller has to free.
    SysFreeString(b);
}

TEST(CString, AssignmentAndConcatenationFromItself) {
    CString s(L"abc");
    // The source points into the string's own buffer, so the characters must be taken before that
    // buffer is released or overwritten.
    s = s.GetString() + 1;
    EXPECT_EQ(Text(s), L"bc");
    s += s;
    // Again a pointer into the string itself, which may have to move to a larger block during the
    // append. "bcbc" gains its own first character.
    s.Append(s.GetString(), 1);
    EXPECT_EQ(Text(s), L"bcbcb");
    // The narrow literal is read as UTF-8, so its two bytes become the single character U+00E9.
    EXPECT_EQ(Text(L"<" + s + L'>' + CString("\xC3\xA9")), L"<bcbcb>\u00E9");
}

TEST(CString, CompareAndCase) {
    CString s(L"\u00C4bc");
    EXPECT_EQ(s.CompareNoCase(L"\u00E4BC"), 0);
    EXPECT_LT(s.Compare(L"\u00E4bc"), 0);
    EXPECT_GT(s.Compare(nullptr), 0);
    EXPECT_TRUE(s == L"\u00C4bc");
    EXPECT_TRUE(L"\u00C4bc" == s);
    EXPECT_TRUE(CString(L"a") < CString(L"b"));
    // The Make functions change the string in place, so they run on copies and `s` keeps its text
    // for the next line.
    EXPECT_EQ(Text(CString(s).MakeLower()), L"\u00E4bc");
    EXPECT_EQ(Text(CString(s).MakeUpper()), L"\u00C4BC");
    EXPECT_EQ(Text(CString(L"abc").MakeReverse()), L"cba");
}

// Case-insensitive order folds to lower case, ASCII and beyond alike, also where only one side
// is ASCII (the Kelvin sign folds to 'k') and where ASCII punctuation lies between the cases.
TEST(CString, CompareNoCaseFoldsEveryScript) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    };
    // Folding to lower case decides the punctuation rows: '_' (0x5F) comes before 'a' (0x61) but
    // would come after 'A' (0x41). The row with "K1" shows that the compare goes on after a folded
    // match, where 1 against 2 decides.
    const Case cases[] = {
        {L"Part 12", L"pART 12", 0},
        {L"TreeViewPrdTree", L"treeviewprdtrex", -1},
        {L"[", L"A", -1},  // '[' lies between 'Z' and 'a'
        {L"_x", L"aX", -1},
        {L"ab", L"ABc", -1},
        {L"\u212A", L"k", 0},
        {L"K1", L"\u212A2", -1},
        {L"\u00C9t\u00C9", L"\u00E9T\u00E9", 0},
        {L"\u00E9", L"F", 1},
        {L"\u03A3\u0391", L"\u03C3\u03B1", 0},
        {L"\u0416\u0430", L"\u0436\u0410\u0431", -1},
        {L"\u96F6\u4EF6A", L"\u96F6\u4EF6a", 0},
        {L"\u96F6\u4EF6", L"\u96F6\u4EF5", 1},
    };
    for (const Case& c : cases) {
        int ab = CString(c.a).CompareNoCase(c.b);
        int ba = CString(c.b).CompareNoCase(c.a);
        // Reduces the result to -1, 0 or 1, because only its sign is tested here.
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign) << c.a << L" / " << c.b;
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign) << c.b << L" / " << c.a;
    }
}

TEST(CString, BadIndexesThrowAndNullsAreEmpty) {
    CString s(L"ab");
    // The index equal to the length may be read and gives the terminating zero. It may not be
    // written, and the next index throws.
    EXPECT_EQ(s.GetAt(2), L'\0');
    EXPECT_THROW(s.GetAt(3), _com_error);
    EXPECT_THROW(s.SetAt(2, L'x'), _com_error);
    EXPECT_THROW(s[-1], _com_error);
    EXPECT_TRUE(CString(static_cast<LPCWSTR>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString(static_cast<LPCSTR>(nullptr)).IsEmpty());
    EXPECT_EQ(CString(L'x', 3), L"xxx");
    CString unchanged(L"kept");
    EXPECT_FALSE(unchanged.LoadString(65000));  // no such string anywhere
    EXPECT_EQ(unchanged, L"kept");
}

// Strings come from the resource tables along MFC's chain, starting at the current resource handle.
TEST(CString, LoadsStringResources) {
    static const KrResString strings[] = {{0x0409, 61001, L"Part %s has %d links"}};
    // The table points to the strings and is registered by address, so both are static and stay
    // valid while registered.
    static const KrResourceTable table = {"cstring-test", strings, 1, nullptr, 0, nullptr, 0, nullptr, 0};
    static HINSTANCE__ instance{};
    HINSTANCE fake = &instance;  // stands for a loaded binary
    KrRegisterResourceTable(fake, &table);
    // The resource handle is shared beyond this test, so the old one is kept and put back at the
    // end.
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(fake);

    CString s;
    EXPECT_TRUE(s.LoadString(61001));
    EXPECT_EQ(s, L"Part %s has %d links");
    CString formatted;
    formatted.Format(61001, CString(L"P-1"), 3);
    EXPECT_EQ(formatted, L"Part P-1 has 3 links");
    // MAKEINTRESOURCE packs the number into a pointer value. The constructor has to recognise this
    // and load the string instead of reading from that address.
    EXPECT_EQ(CString(MAKEINTRESOURCE(61001)), L"Part %s has %d links");
    formatted.Format(61002, 1);  // no such format: empty
    EXPECT_TRUE(formatted.IsEmpty());

    // The checks above are EXPECT and not ASSERT, so a failed one does not skip this clean-up. The
    // handle goes back before the table is removed.
    AfxSetResourceHandle(previous);
    KrUnregisterResourceTable(fake, &table);
}

// The blocks of freed strings serve the next ones: whatever length the former string had, a new
// one holds exactly its own text and the room it asked for; joins and narrow strings share them.
TEST(CString, ReusedBlocksHoldOnlyTheNewText) {
    for (int before : {0, 1, 5, 6, 7, 30, 120, 121, 500}) {
        for (int after : {1, 2, 6, 13, 29, 119, 126, 600}) {
            {
                // The inner scope frees all three strings before the next ones are made, so their
                // blocks can be used again.
                CString old(L'x', before);
                CString joined = old + L"yz";
                EXPECT_EQ(joined.GetLength(), before + 2);
                CStringA narrow(joined);
                EXPECT_EQ(narrow.GetLength(), before + 2);
            }
            CString fresh(L'q', after);
            EXPECT_EQ(Text(fresh), std::wstring(static_cast<size_t>(after), L'q'));
            // The room reported is exactly what was asked for, even when the string sits in a
            // larger block left by a longer one.
            EXPECT_EQ(fresh.GetAllocLength(), after);
            CString buffer;
            wchar_t* p = buffer.GetBuffer(after);
            p[0] = L'a';
            // When `after` is 1, this is the place for the terminating zero, which GetBuffer
            // provides on top of the requested length.
            p[1] = 0;
            buffer.ReleaseBuffer();
            EXPECT_EQ(Text(buffer), L"a");
            EXPECT_EQ(Text(CString(L"pre") + fresh), L"pre" + Text(fresh));
        }
    }
}

TEST(CStringA, CarriesUtf8) {
    CStringA narrow(L"\u4E2Da");
    // The length counts bytes: three for U+4E2D and one for 'a'.
    EXPECT_EQ(narrow.GetLength(), 4);
    // The literal is split because a hex escape takes in every hex digit that follows, and 'a'
    // directly after \xAD would become part of it.
    EXPECT_STREQ(narrow,
                 "\xE4\xB8\xAD"
                 "a");
    EXPECT_EQ(CString(narrow), L"\u4E2Da");
    EXPECT_TRUE(narrow ==
                "\xE4\xB8\xAD"
                "a");
}

}  // namespace
