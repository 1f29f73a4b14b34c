/*
 * Turns a LONG into decimal text and back; reading skips leading blanks, stops at the first
 * character that is no digit, gives 0 when there are no digits and clamps what does not fit.
 */
#include <ListCodec.h>

#include <limits>
#include <string>

#include "host/win/kernel/Utf.h"

CString L2S(LONG nValue) {
    std::wstring text = std::to_wstring(nValue);
    return CString(text.c_str());
}

LONG S2L(LPCWSTR pszText) {
    if (pszText == nullptr) return 0;
    const wchar_t* p = pszText;
    while (*p && KrIsSpace(*p)) ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    long long value = 0;
    // One above the largest LONG is the magnitude of the smallest, so that value still reads
    // exactly once negated.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<LONG>::max()) + 1;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        if (value > kLimit) value = kLimit;  // saturate; the clamp below picks the end of the range
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
    if (value < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}
