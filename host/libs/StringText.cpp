// Split, trim and UTF-8 conversion of StringAid.
#include <StringAid.h>

#include <string_view>

#include "host/win/kernel/Utf.h"

namespace {

// Splits, trims and converts text through std::wstring_view, so that no characters are copied
// until a result is built. View turns a null pointer into an empty view, which lets the trimming
// and splitting code do without null checks of its own, and Make copies the final view into a
// CString. The UTF-8 conversions go to the kernel's Kr functions.
std::wstring_view View(LPCWSTR text) { return text ? std::wstring_view(text) : std::wstring_view(); }

CString Make(std::wstring_view text) { return CString(text.data(), static_cast<int>(text.size())); }

std::wstring_view TrimLeft(std::wstring_view text) {
    while (!text.empty() && KrIsSpace(text.front())) text.remove_prefix(1);
    return text;
}

std::wstring_view TrimRight(std::wstring_view text) {
    while (!text.empty() && KrIsSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// Appends to parts without clearing it. The separator is matched as a whole string and empty
// pieces are dropped: "a,,b" split at "," adds "a" and "b".
void CStringHelper::SplitString(LPCWSTR pszText, LPCWSTR pszSeparator, std::vector<CString>& parts) {
    std::wstring_view text = View(pszText), separator = View(pszSeparator);
    // An empty separator would be found at every position without moving start, so the text is
    // added unsplit instead.
    if (separator.empty()) {
        if (!text.empty()) parts.push_back(Make(text));
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        std::wstring_view piece =
            text.substr(start, at == std::wstring_view::npos ? std::wstring_view::npos : at - start);
        if (!piece.empty()) parts.push_back(Make(piece));
        if (at == std::wstring_view::npos) break;
        start = at + separator.size();
    }
}

CString CStringHelper::TrimStringAll(LPCWSTR pszText) { return Make(TrimRight(TrimLeft(View(pszText)))); }
CString CStringHelper::TrimStringLeft(LPCWSTR pszText) { return Make(TrimLeft(View(pszText))); }
CString CStringHelper::TrimStringRight(LPCWSTR pszText) { return Make(TrimRight(View(pszText))); }

std::wstring CStringHelper::UTF8ToUnicode(const char* pszUtf8) {
    return pszUtf8 ? KrFromUtf8(pszUtf8) : std::wstring();
}

std::string CStringHelper::UnicodeToUTF8(LPCWSTR pszText) { return KrToUtf8(View(pszText)); }

CString CStringHelper::String2CString(const std::wstring& str) { return Make(str); }

std::wstring CStringHelper::CString2String(const CString& str) {
    // Passing the length keeps characters after an embedded null.
    return std::wstring(str.GetString(), static_cast<size_t>(str.GetLength()));
}
