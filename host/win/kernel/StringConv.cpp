// UTF-8 <-> wide text: the host helpers of Utf.h and the kernel32 conversion calls on top of them.
#include <stringapiset.h>
#include <winbase.h>
#include <winerror.h>

#include <cstring>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "host/text/Utf8Encode.h"
#include "host/win/kernel/Utf.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Length of the sequence a lead byte starts and the range its second byte must lie in (the
// ranges exclude overlong forms, surrogates and values beyond U+10FFFF); 0 for no lead byte.
int SequenceLength(unsigned char b, unsigned char& lo, unsigned char& hi) {
    // These are the limits of an ordinary continuation byte; four lead bytes narrow them. After E0
    // a second byte below A0 would be overlong, after ED one above 9F would give a surrogate,
    // after F0 one below 90 would be overlong, and after F4 one above 8F would pass U+10FFFF.
    lo = 0x80;
    hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

}  // namespace

// Adds to what the string already holds and returns true if some character had to become U+FFFD.
bool KrAppendUtf8(std::string& out, std::wstring_view text) {
    bool replaced = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A run of ASCII characters goes in one piece.
        if (static_cast<std::make_unsigned_t<wchar_t>>(text[i]) < 0x80) {
            size_t end = i + 1;
            while (end < text.size() && static_cast<std::make_unsigned_t<wchar_t>>(text[end]) < 0x80) ++end;
            const size_t at = out.size();
            out.resize(at + (end - i));
            for (size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<char>(text[k]);
            // The loop's own increment then lands on the first character after the run.
            i = end - 1;
            continue;
        }
        char32_t c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
        if (IsHighSurrogate(c) && i + 1 < text.size()) {
            char32_t next = static_cast<char32_t>(text[i + 1]);
            if (IsLowSurrogate(next)) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high surrogate
                // without a partner falls through to the replacement below.
                KrAppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        if (c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = kReplacement;
            replaced = true;
        }
        KrAppendUtf8(out, c);
    }
    return replaced;
}

std::string KrToUtf8(std::wstring_view text, bool& replaced) {
    std::string out;
    out.reserve(text.size());
    replaced = KrAppendUtf8(out, text);
    return out;
}

std::wstring KrFromUtf8(std::string_view text, bool& replaced) {
    replaced = false;
    std::wstring out;
    // Each wide character uses up at least one byte, so the byte count is an upper bound and the
    // string does not have to grow.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            // A run of ASCII bytes goes in one piece.
            size_t end = i + 1;
            while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
            const size_t at = out.size();
            out.resize(at + (end - i));
            for (size_t k = i; k < end; ++k) out[at + (k - i)] = static_cast<wchar_t>(static_cast<unsigned char>(text[k]));
            i = end;
            continue;
        }
        unsigned char lo, hi;
        int length = SequenceLength(b, lo, hi);
        // For length 0 the last mask is applied too, but that value is not used: the test after
        // the loop writes U+FFFD instead.
        char32_t c = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        // The first byte counts as taken even if it cannot start a sequence, so the outer loop
        // moves forward every time. E2 82 41 stops at 41 with two bytes taken, which gives one
        // U+FFFD and then "A".
        int taken = 1;
        // A broken sequence is replaced by one U+FFFD for its valid prefix; the byte that broke it
        // starts over.
        while (taken < length && i + taken < text.size()) {
            unsigned char t = static_cast<unsigned char>(text[i + taken]);
            if (taken == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) break;
            c = (c << 6) | (t & 0x3F);
            ++taken;
        }
        if (length == 0 || taken < length) {
            out += static_cast<wchar_t>(kReplacement);
            replaced = true;
        } else {
            out += static_cast<wchar_t>(c);
        }
        i += taken;
    }
    return out;
}

std::string KrToUtf8(std::wstring_view text) {
    bool replaced;
    return KrToUtf8(text, replaced);
}

std::wstring KrFromUtf8(std::string_view text) {
    bool replaced;
    return KrFromUtf8(text, replaced);
}

namespace {

// The ANSI, OEM and thread code pages are all treated as UTF-8. With another code page both
// conversion calls fail with ERROR_INVALID_PARAMETER.
bool IsUtf8CodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Zero is the failure result of both conversion calls; the reason is in the last error.
int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Copies a converted text into the caller's buffer with the Windows size rules.
template <class Char>
int Deliver(const std::basic_string<Char>& text, Char* dest, int destSize) {
    // Sizes are returned as int, so a longer text could not be reported.
    if (text.size() > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
    int needed = static_cast<int>(text.size());
    // Size 0 asks for the needed length, and the buffer is not touched. The count is in characters
    // of the target type, not in bytes.
    if (destSize == 0) return needed;
    // Nothing is copied when the text does not fit. No terminator is added either; the result has
    // one only if the source length included it.
    if (needed > destSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(dest, text.data(), text.size() * sizeof(Char));
    return needed;
}

}  // namespace

STDAPI_(int)
MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                    int cchWideChar) {
    if (!IsUtf8CodePage(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    // -1: the terminating 0 is converted and counted too.
    size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    bool replaced = false;
    std::wstring wide = KrFromUtf8(std::string_view(lpMultiByteStr, length), replaced);
    // Without the flag the call succeeds and the text contains U+FFFD. The check comes before
    // Deliver, so a request for the size fails in the same way.
    if (replaced && (dwFlags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    return Deliver(wide, lpWideCharStr, cchWideChar);
}

STDAPI_(int)
WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                    int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    // Cleared before the arguments are checked, so the caller finds a defined value after a
    // failure too.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    if (!IsUtf8CodePage(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    // With -1 the terminator is part of the text: the one character U+00E9 has length 2 here and
    // gives C3 A9 00, so the call returns 3.
    size_t length = cchWideChar == -1 ? std::wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    bool replaced = false;
    std::string narrow = KrToUtf8(std::wstring_view(lpWideCharStr, length), replaced);
    if (replaced) {
        if (dwFlags & WC_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        if (lpUsedDefaultChar) *lpUsedDefaultChar = TRUE;
    }
    return Deliver(narrow, lpMultiByteStr, cbMultiByte);
}

namespace {

// C.UTF-8 carries the Unicode character classes and case mappings; it is built into glibc.
locale_t UnicodeLocale() {
    // Made on the first call and kept for the life of the process; initialisation of a local
    // static is thread-safe. If C.UTF-8 cannot be had, the plain C locale takes its place.
    static locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

}  // namespace

wchar_t KrToUpper(wchar_t c) {
    // ASCII is handled without the locale; the two cases of a letter are 32 apart, as with 97 for
    // "a" and 65 for "A".
    if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), UnicodeLocale()));
}

wchar_t KrToLower(wchar_t c) {
    if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
    return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), UnicodeLocale()));
}

bool KrIsSpace(wchar_t c) {
    // The range from tab to carriage return is 9 to 13, which takes in line feed, vertical tab and
    // form feed.
    if (c < 0x80) return c == L' ' || (c >= L'\t' && c <= L'\r');
    return iswspace_l(static_cast<wint_t>(c), UnicodeLocale()) != 0;
}
