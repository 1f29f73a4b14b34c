// The string compares of StringAid.
#include <StringAid.h>

#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "host/win/kernel/Utf.h"

namespace {

std::wstring_view View(LPCWSTR text) { return text ? std::wstring_view(text) : std::wstring_view(); }

// Brings a compare result of any size down to -1, 0 or 1.
int Sign(int n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); }

int CodePointCompare(std::wstring_view a, std::wstring_view b) {
    int c = a.compare(b);
    return Sign(c);
}

std::u16string ToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        auto c = static_cast<char32_t>(wc);
        // Lone surrogates and values beyond Unicode have no valid UTF-16 form, so U+FFFD stands in
        // for them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
            // 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

struct CollatorClose {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// The pinyin collation with numeric ordering of digit runs; one per thread, since a collator is
// not meant to be shared between threads. Null when ICU cannot provide it.
const UCollator* PinyinCollator() {
    // The initializer runs once per thread, at its first compare. A failed open is kept as null,
    // so that thread does not try again.
    thread_local std::unique_ptr<UCollator, CollatorClose> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, CollatorClose> c(ucol_open("zh@collation=pinyin", &status));
        if (U_FAILURE(status)) return std::unique_ptr<UCollator, CollatorClose>();
        // Digit runs compare by value, which puts "2" before "10".
        ucol_setAttribute(c.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        return c;
    }();
    return collator.get();
}

}  // namespace

// Ignoring case, the first pair that still differs in lower case decides; no locale takes part, so
// the order is that of code points and not of a dictionary.
int CStringHelper::BSTRCompare(LPCWSTR pszFirst, LPCWSTR pszSecond, int bIgnoreCase) {
    std::wstring_view a = View(pszFirst), b = View(pszSecond);
    if (!bIgnoreCase) return CodePointCompare(a, b);
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;  // the same letter is the same in either case
        wchar_t ca = KrToLower(a[i]), cb = KrToLower(b[i]);
        // The casts make the order unsigned, whatever the sign of wchar_t on the platform.
        if (ca != cb) return static_cast<char32_t>(ca) < static_cast<char32_t>(cb) ? -1 : 1;
    }
    // One text is the start of the other here, and the shorter sorts first: "ab" against "ABC"
    // gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CStringHelper::CStrCompare(LPCWSTR pszFirst, LPCWSTR pszSecond) {
    return CodePointCompare(View(pszFirst), View(pszSecond));
}

int CStringHelper::PinyinCompare(LPCWSTR pszFirst, LPCWSTR pszSecond) {
    std::wstring_view a = View(pszFirst), b = View(pszSecond);
    // Identical texts need neither the collator nor the conversion to UTF-16.
    if (a == b) return 0;
    if (const UCollator* collator = PinyinCollator()) {
        std::u16string ua = ToUtf16(a), ub = ToUtf16(b);
        UCollationResult r =
            ucol_strcoll(collator, reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                         reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()));
        if (r == UCOL_LESS) return -1;
        if (r == UCOL_GREATER) return 1;
    }
    // Reached without a collator, or when it finds different texts equal, as with two invalid
    // characters that both became U+FFFD. The code points then break the tie, so 0 is returned for
    // identical texts only.
    return CodePointCompare(a, b);
}
