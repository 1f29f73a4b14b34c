// StringAid: string compares, split, trim and UTF-8 conversion. A null string counts as empty
// everywhere. The compares return -1, 0 or 1.
#pragma once

#include <windows.h>
#include <afxstr.h>

#include <string>
#include <vector>

class KR_EXPORT CStringHelper {
public:
    // Character by character (by code point); bIgnoreCase non-zero folds letter case first, 0
    // compares exactly. So "1.03.010" is greater than "1.03.009" and "1.03.1000" less than
    // "1.03.999".
    static int BSTRCompare(LPCWSTR pszFirst, LPCWSTR pszSecond, int bIgnoreCase);

    // The plain compare: by code point, case counted, numbers inside the texts compared as text
    // ("a10" before "a9").
    static int CStrCompare(LPCWSTR pszFirst, LPCWSTR pszSecond);

    // The order users expect for names in Chinese: Chinese characters by their pinyin, and runs
    // of digits by their numeric value ("a9" before "a10", "件2" before "件10"). Texts that this
    // order cannot tell apart (they differ only in leading zeros or in ignorable characters) are
    // ordered by code point, so the answer is 0 only for equal texts and the order is a strict
    // order that sets and sorts may rely on. This is the compare chosen when the platform's
    // global parameter STRING_COMPARE_BY_NUMBER is missing or 1.
    static int PinyinCompare(LPCWSTR pszFirst, LPCWSTR pszSecond);

    // Appends to parts the pieces of text between occurrences of pszSeparator (a whole text, not
    // a set of characters), in order; empty pieces are left out, so "\a\\b\" split at "\" gives
    // "a" and "b". An empty separator gives the text itself as the one piece.
    static void SplitString(LPCWSTR pszText, LPCWSTR pszSeparator, std::vector<CString>& parts);

    // The text without white space (blanks, tabs, line breaks, the ideographic space U+3000, ...)
    // at both ends, resp. at the start or at the end.
    static CString TrimStringAll(LPCWSTR pszText);
    static CString TrimStringLeft(LPCWSTR pszText);
    static CString TrimStringRight(LPCWSTR pszText);

    // UTF-8 bytes (zero-terminated) to wide text and back. A byte sequence that is not UTF-8
    // becomes U+FFFD; a byte-order mark is kept as U+FEFF.
    static std::wstring UTF8ToUnicode(const char* pszUtf8);
    static std::string UnicodeToUTF8(LPCWSTR pszText);
    static CString String2CString(const std::wstring& str);
    static std::wstring CString2String(const CString& str);
};
