/*
 * Converts file names between native bytes and wide text, and compares them without regard to
 * letter case. Decoding tests each position with ValidSequence and turns a byte that fails into a
 * code unit in the low-surrogate range; encoding recognises that range and restores the byte. Both
 * comparisons fold characters through KrUpperChar, which beyond ASCII uses one locale object made
 * on first use, so callers need no setup step.
 */
#include "host/win/kernel/PathText.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

namespace {

constexpr char32_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t ValidSequence(std::string_view s, size_t i, char32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (len == 0 || b0 > 0xF4 || i + len > s.size()) return 0;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 82 AC starts as 2, becomes 0x82 and ends as U+20AC.
    cp = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not valid UTF-8.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

locale_t KrUtf8Locale() {
    // Made once and kept: streams that took their conversion from it refer to its data.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

std::string KrNameToNative(std::wstring_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        char32_t cp = static_cast<char32_t>(name[i]);
        // Tested before the surrogate rules, which would turn a lone escape into U+FFFD and lose
        // the byte. U+DCFF goes out as the single byte FF.
        if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
            out += static_cast<char>(cp - kEscapeBase);
            continue;
        }
        // A surrogate pair (text that came from UTF-16) is one code point.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < name.size()) {
            char32_t lo = static_cast<char32_t>(name[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        KrAppendUtf8(out, cp);
    }
    return out;
}

std::wstring KrNameFromNative(std::string_view name) {
    std::wstring out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        size_t len = ValidSequence(name, i, cp);
        if (len == 0) {
            // ASCII is accepted by ValidSequence, so the byte here is 0x80 or more and the result
            // lies in U+DC80 to U+DCFF. Moving on by one byte lets the next one start a valid
            // sequence.
            out += static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(name[i]));
            ++i;
        } else {
            out += static_cast<wchar_t>(cp);
            i += len;
        }
    }
    return out;
}

wchar_t KrUpperChar(wchar_t c) {
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    locale_t loc = KrUtf8Locale();
    return loc ? static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc)) : c;
}

bool KrSameNameNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return x == y || KrUpperChar(x) == KrUpperChar(y);
           });
}

bool KrNameLess(std::wstring_view a, std::wstring_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        wchar_t x = KrUpperChar(a[i]), y = KrUpperChar(b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Reached when the names differ in case at most. The plain comparison keeps the order strict:
    // "A" comes before "a", and neither equals the other.
    return a < b;
}
