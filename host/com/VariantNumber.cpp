/*
 * Carries the numeric value of a variant between types by way of KrNumber, which holds an integer,
 * a double, or a mantissa divided by a power of ten. KrNumberFromVariant chooses the form from the
 * source type and hands strings to KrNumberFromText. The KrNumberTo functions then round, check
 * the range and write the target, and KrNumberToText prints the value. The scaled form exists so
 * that currency, decimals and decimal text are not rounded through a double on the way. Callers
 * must test the HRESULT of the first step before using the number in the second.
 */
#include "host/com/VariantNumber.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using u128 = unsigned __int128;

// Exact for n up to 38, the largest power of ten that fits in 128 bits. A zero or negative n gives
// 1.
u128 Pow10(int n) {
    u128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

constexpr u128 kDecimalLimit = (static_cast<u128>(1) << 96);  // mantissas are below 2^96

// m / 10^scale rounded half to even.
u128 RoundScaled(u128 m, int scale) {
    if (scale <= 0) return m;
    // 10^39 does not fit in 128 bits, and every m is below half of it: the result is 0.
    if (scale > 38) return 0;
    u128 p = Pow10(scale);
    u128 q = m / p, r = m % p, half = p / 2;
    // A tie goes to the even neighbour: 25 at scale 1 gives q = 2 and r = 5, which is half, and
    // stays 2, while 35 gives 3 and goes up to 4.
    if (r > half || (r == half && (q & 1))) ++q;
    return q;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// "&H1F" / "&O17"
HRESULT RadixFromText(std::wstring_view digits, unsigned radix, KrNumber& n) {
    if (digits.empty()) return DISP_E_TYPEMISMATCH;
    u128 value = 0;
    for (wchar_t c : digits) {
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned>(c - L'0');
        else if (c >= L'a' && c <= L'f')
            digit = static_cast<unsigned>(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F')
            digit = static_cast<unsigned>(c - L'A' + 10);
        else
            return DISP_E_TYPEMISMATCH;
        if (digit >= radix) return DISP_E_TYPEMISMATCH;
        value = value * radix + digit;
        // Testing after each digit keeps value within 64 bits before the next multiplication, so
        // the 128-bit arithmetic cannot wrap however long the text is.
        if (value > std::numeric_limits<uint64_t>::max()) return DISP_E_OVERFLOW;
    }
    n = KrNumber::UInt(static_cast<uint64_t>(value));
    return S_OK;
}

KrNumber ScaledNumber(u128 mantissa, int scale, bool negative, double d) {
    KrNumber n;
    n.kind = KrNumber::Kind::Scaled;
    n.mantissa = mantissa;
    n.scale = scale;
    n.negative = negative && mantissa != 0;
    n.d = d;
    return n;
}

}  // namespace

KrNumber KrNumber::Int(int64_t v) {
    KrNumber n;
    n.kind = Kind::Int;
    n.i = v;
    return n;
}

KrNumber KrNumber::UInt(uint64_t v) {
    KrNumber n;
    n.kind = Kind::UInt;
    n.u = v;
    return n;
}

KrNumber KrNumber::Real(double v) {
    KrNumber n;
    n.kind = Kind::Real;
    n.d = v;
    return n;
}

// The stored integer is the mantissa at scale 4: 12345 is 1.2345.
KrNumber KrNumber::Currency(int64_t scaledBy10000) {
    u128 m =
        scaledBy10000 < 0 ? static_cast<u128>(-(scaledBy10000 + 1)) + 1 : static_cast<u128>(scaledBy10000);
    return ScaledNumber(m, 4, scaledBy10000 < 0, static_cast<double>(scaledBy10000) / 10000.0);
}

KrNumber KrNumber::Decimal(const DECIMAL& dec) {
    // The three 32-bit words of a DECIMAL form one 96-bit mantissa, which therefore stays below
    // kDecimalLimit.
    u128 m = (static_cast<u128>(dec.Hi32) << 64) | dec.Lo64;
    // The scale is capped at 28, the largest a DECIMAL may have, so the powers of ten computed
    // from it stay in range.
    int scale = dec.scale > 28 ? 28 : dec.scale;
    bool negative = (dec.sign & DECIMAL_NEG) != 0;
    double d = static_cast<double>(m) / std::pow(10.0, scale);
    return ScaledNumber(m, scale, negative, negative ? -d : d);
}

double KrNumber::ToDouble() const {
    switch (kind) {
        case Kind::Int:
            return static_cast<double>(i);
        case Kind::UInt:
            return static_cast<double>(u);
        default:
            // Serves both Real and Scaled, since ScaledNumber stores the double beside the
            // mantissa.
            return d;
    }
}

bool KrNumber::IsZero() const {
    switch (kind) {
        case Kind::Int:
            return i == 0;
        case Kind::UInt:
            return u == 0;
        case Kind::Real:
            return d == 0;
        default:
            return mantissa == 0;
    }
}

// Picks the most exact form the text allows: an integer, then a scaled number, then a double. One
// pass checks the grammar, collects the mantissa and builds the ASCII text for the double. Blanks
// around the number are ignored, but group separators are not accepted, so "1,000" is a type
// mismatch.
HRESULT KrNumberFromText(std::wstring_view text, KrNumber& n) {
    text = Trim(text);
    if (text.size() > 2 && text[0] == L'&') {
        if (text[1] == L'H' || text[1] == L'h') return RadixFromText(text.substr(2), 16, n);
        if (text[1] == L'O' || text[1] == L'o') return RadixFromText(text.substr(2), 8, n);
    }
    // Check the grammar and copy the text as ASCII for from_chars.
    std::string ascii;
    ascii.reserve(text.size());
    size_t pos = 0;
    bool negative = false;
    // The sign is kept out of the ASCII copy because from_chars does not accept a leading plus. It
    // is applied to d after the conversion.
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
    u128 mantissa = 0;
    int digits = 0, fractionDigits = 0;
    bool exact = true, point = false, exponent = false;
    for (; pos < text.size(); ++pos) {
        wchar_t c = text[pos];
        if (c >= L'0' && c <= L'9') {
            ++digits;
            if (point) ++fractionDigits;
            // The mantissa stops growing once it reaches 2^96. Below that, one more digit stays
            // under 2^100 and cannot overflow 128 bits. From then on exact is false and only the
            // double is used.
            if (mantissa < kDecimalLimit) mantissa = mantissa * 10 + static_cast<unsigned>(c - L'0');
            if (mantissa >= kDecimalLimit) exact = false;
            ascii += static_cast<char>(c);
        } else if (c == L'.' && !point) {
            point = true;
            ascii += '.';
        } else {
            break;
        }
    }
    // Refuses empty text, a lone sign and a lone point. "5." and ".5" both have a digit and pass.
    if (digits == 0) return DISP_E_TYPEMISMATCH;
    if (pos < text.size() && (text[pos] == L'e' || text[pos] == L'E')) {
        exponent = true;
        ascii += 'e';
        ++pos;
        if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-'))
            ascii += static_cast<char>(text[pos++]);
        size_t start = pos;
        for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos)
            ascii += static_cast<char>(text[pos]);
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are errors.
        if (pos == start) return DISP_E_TYPEMISMATCH;
    }
    if (pos != text.size()) return DISP_E_TYPEMISMATCH;

    double d = 0;
    // from_chars does not depend on the locale, so the point is the decimal separator whatever the
    // user's settings are.
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // Too small to be told from 0, or too large for any type.
        if (ascii.find("e-") == std::string::npos) return DISP_E_OVERFLOW;
        d = 0;
    } else if (ec != std::errc() || end != ascii.data() + ascii.size()) {
        return DISP_E_TYPEMISMATCH;
    }
    if (negative) d = -d;

    // Only text without fraction digits or an exponent becomes an integer. "5.0" is kept as 50 at
    // scale 1, and "1e3" ends as a double.
    if (!exponent && exact && fractionDigits == 0) {
        if (!negative && mantissa <= std::numeric_limits<uint64_t>::max()) {
            // Int is preferred and UInt is used only above its range: 9223372036854775808, which
            // is 2^63, is the first value to become a UInt.
            n = mantissa <= static_cast<u128>(std::numeric_limits<int64_t>::max())
                    ? KrNumber::Int(static_cast<int64_t>(mantissa))
                    : KrNumber::UInt(static_cast<uint64_t>(mantissa));
            return S_OK;
        }
        // The negative range reaches one further than the positive one, so a magnitude of 2^63 is
        // still an Int.
        if (negative && mantissa <= static_cast<u128>(std::numeric_limits<int64_t>::max()) + 1) {
            n = KrNumber::Int(static_cast<int64_t>(-static_cast<__int128>(mantissa)));
            return S_OK;
        }
    }
    // Also takes whole numbers beyond 64 bits but below 2^96, at scale 0. 28 is the most fraction
    // digits a DECIMAL can hold, and longer fractions fall through to the double.
    if (!exponent && exact && fractionDigits <= 28) {
        n = ScaledNumber(mantissa, fractionDigits, negative, d);  // exact for currency and decimals
        return S_OK;
    }
    n = KrNumber::Real(d);
    return S_OK;
}

// The first half of each numeric conversion. An empty variant counts as 0, and a date is its day
// count. Types without a number, such as null, errors, objects and arrays, and also references,
// are a type mismatch, so the caller has to dereference first.
HRESULT KrNumberFromVariant(const VARIANT& v, KrNumber& n) {
    switch (v.vt) {
        case VT_EMPTY:
            n = KrNumber::Int(0);
            return S_OK;
        case VT_I1:
            // The cast keeps values such as -1 negative where plain char is unsigned.
            n = KrNumber::Int(static_cast<signed char>(v.cVal));
            return S_OK;
        case VT_I2:
            n = KrNumber::Int(v.iVal);
            return S_OK;
        case VT_I4:
            n = KrNumber::Int(v.lVal);
            return S_OK;
        case VT_INT:
            n = KrNumber::Int(v.intVal);
            return S_OK;
        case VT_I8:
            n = KrNumber::Int(v.llVal);
            return S_OK;
        case VT_UI1:
            n = KrNumber::UInt(v.bVal);
            return S_OK;
        case VT_UI2:
            n = KrNumber::UInt(v.uiVal);
            return S_OK;
        case VT_UI4:
            n = KrNumber::UInt(v.ulVal);
            return S_OK;
        case VT_UINT:
            n = KrNumber::UInt(v.uintVal);
            return S_OK;
        case VT_UI8:
            n = KrNumber::UInt(v.ullVal);
            return S_OK;
        case VT_R4:
            n = KrNumber::Real(v.fltVal);
            return S_OK;
        case VT_R8:
            n = KrNumber::Real(v.dblVal);
            return S_OK;
        case VT_DATE:
            n = KrNumber::Real(v.date);
            return S_OK;
        case VT_BOOL:
            // VARIANT_TRUE is -1, so True enters arithmetic as -1 and not as 1.
            n = KrNumber::Int(v.boolVal);
            return S_OK;
        case VT_CY:
            n = KrNumber::Currency(v.cyVal.int64);
            return S_OK;
        case VT_DECIMAL:
            n = KrNumber::Decimal(v.decVal);
            return S_OK;
        case VT_BSTR:
            return KrNumberFromText(
                v.bstrVal ? std::wstring_view(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring_view(), n);
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// Delivers n as an integer between lo and hi, with fractions rounded half to even. hi must not be
// negative, because the unsigned case compares against it as a uint64_t.
HRESULT KrNumberToInt64(const KrNumber& n, int64_t lo, int64_t hi, int64_t& out) {
    switch (n.kind) {
        case KrNumber::Kind::Int:
            if (n.i < lo || n.i > hi) return DISP_E_OVERFLOW;
            out = n.i;
            return S_OK;
        case KrNumber::Kind::UInt:
            if (n.u > static_cast<uint64_t>(hi)) return DISP_E_OVERFLOW;
            out = static_cast<int64_t>(n.u);
            return S_OK;
        case KrNumber::Kind::Real: {
            if (std::isnan(n.d)) return DISP_E_OVERFLOW;
            double r = std::nearbyint(n.d);  // the default rounding mode: half to even
            // The test is against hi + 1 because the largest int64_t has no exact double: it
            // becomes 2^63, and r >= 2^63 is then refused. The cast below is undefined for values
            // outside int64_t, so this has to come first.
            if (r < static_cast<double>(lo) || r >= static_cast<double>(hi) + 1.0) return DISP_E_OVERFLOW;
            out = static_cast<int64_t>(r);
            if (out < lo || out > hi) return DISP_E_OVERFLOW;  // hi + 1.0 may have rounded
            return S_OK;
        }
        case KrNumber::Kind::Scaled: {
            // Rounds the exact mantissa, not the double: "2.5" is 25 at scale 1 and becomes 2.
            u128 m = RoundScaled(n.mantissa, n.scale);
            __int128 value = n.negative ? -static_cast<__int128>(m) : static_cast<__int128>(m);
            if (m > (static_cast<u128>(1) << 64) || value < lo || value > hi) return DISP_E_OVERFLOW;
            out = static_cast<int64_t>(value);
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// The unsigned counterpart of KrNumberToInt64, with 0 as the lower bound.
HRESULT KrNumberToUInt64(const KrNumber& n, uint64_t hi, uint64_t& out) {
    switch (n.kind) {
        case KrNumber::Kind::Int:
            if (n.i < 0 || static_cast<uint64_t>(n.i) > hi) return DISP_E_OVERFLOW;
            out = static_cast<uint64_t>(n.i);
            return S_OK;
        case KrNumber::Kind::UInt:
            if (n.u > hi) return DISP_E_OVERFLOW;
            out = n.u;
            return S_OK;
        case KrNumber::Kind::Real: {
            if (std::isnan(n.d)) return DISP_E_OVERFLOW;
            double r = std::nearbyint(n.d);
            // The sign is tested after rounding, so -0.4 becomes 0 and is accepted, while -0.6
            // becomes -1 and overflows.
            if (r < 0 || r >= static_cast<double>(hi) + 1.0) return DISP_E_OVERFLOW;
            out = static_cast<uint64_t>(r);
            if (out > hi) return DISP_E_OVERFLOW;
            return S_OK;
        }
        case KrNumber::Kind::Scaled: {
            u128 m = RoundScaled(n.mantissa, n.scale);
            // A negative fraction that rounds to zero is accepted here too, as for a double.
            if ((n.negative && m != 0) || m > hi) return DISP_E_OVERFLOW;
            out = static_cast<uint64_t>(m);
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// Produces the value times 10000 as an int64_t, rounded half to even at the fourth decimal.
HRESULT KrNumberToCurrency(const KrNumber& n, CY& out) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    switch (n.kind) {
        case KrNumber::Kind::Int:
            // Comparing with the limits divided by 10000 keeps the multiplication below from
            // overflowing.
            if (n.i > kMax / 10000 || n.i < kMin / 10000) return DISP_E_OVERFLOW;
            out.int64 = n.i * 10000;
            return S_OK;
        case KrNumber::Kind::UInt:
            if (n.u > static_cast<uint64_t>(kMax / 10000)) return DISP_E_OVERFLOW;
            out.int64 = static_cast<int64_t>(n.u) * 10000;
            return S_OK;
        case KrNumber::Kind::Real: {
            int64_t scaled;
            // The scaled double goes through KrNumberToInt64 for its rounding and its checks for
            // NaN and overflow.
            HRESULT hr = KrNumberToInt64(KrNumber::Real(n.d * 10000.0), kMin, kMax, scaled);
            if (FAILED(hr)) return hr;
            out.int64 = scaled;
            return S_OK;
        }
        case KrNumber::Kind::Scaled: {
            KrNumber at4 = n;
            if (n.scale <= 4) {
                // Brings the mantissa up to four decimals: 15 at scale 1 becomes 15000, which is
                // 1.5. The factor is at most 10^4, so a mantissa below 2^96 still fits in 128
                // bits.
                at4.mantissa = n.mantissa * Pow10(4 - n.scale);
                at4.scale = 0;
            } else {
                // Lowering the scale by 4 multiplies by 10000 without touching the mantissa, and
                // KrNumberToInt64 rounds what is left. 1.00015 is 100015 at scale 5, then at scale
                // 1, and the tie goes to 10002.
                at4.scale = n.scale - 4;
            }
            int64_t scaled;
            HRESULT hr = KrNumberToInt64(at4, kMin, kMax, scaled);
            if (FAILED(hr)) return hr;
            out.int64 = scaled;
            return S_OK;
        }
    }
    return DISP_E_TYPEMISMATCH;
}

// Reduces each form to a mantissa, a scale of 0 to 28 and a sign, and checks the 96-bit limit once
// at the end. out is written only when the value fits.
HRESULT KrNumberToDecimal(const KrNumber& n, DECIMAL& out) {
    u128 mantissa = 0;
    int scale = 0;
    bool negative = false;
    switch (n.kind) {
        case KrNumber::Kind::Int:
            negative = n.i < 0;
            mantissa = negative ? static_cast<u128>(-(n.i + 1)) + 1 : static_cast<u128>(n.i);
            break;
        case KrNumber::Kind::UInt:
            mantissa = n.u;
            break;
        case KrNumber::Kind::Real: {
            // The constant becomes 2^96 as a double. Refusing such values here bounds the exponent
            // at 28, so the scaling below fits in 128 bits.
            if (!std::isfinite(n.d) || std::fabs(n.d) >= 79228162514264337593543950335.0)
                return DISP_E_OVERFLOW;
            // 15 significant digits, as the double would print.
            char text[40];
            auto [end, ec] =
                std::to_chars(text, text + sizeof(text), std::fabs(n.d), std::chars_format::scientific, 14);
            if (ec != std::errc()) return DISP_E_OVERFLOW;
            *end = '\0';
            negative = n.d < 0;
            const char* e = std::strchr(text, 'e');
            for (const char* p = text; p < e; ++p)
                if (*p != '.') mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            int exponent = std::atoi(e + 1);
            // 14 digits follow the point, so the value is the mantissa / 10^(14 - exponent). For
            // 0.1 that is 10^14 at scale 15, and for 1e20 the scale is -6, which multiplies the
            // mantissa back up to 10^20.
            scale = 14 - exponent;
            if (scale < 0) {
                mantissa *= Pow10(-scale);
                scale = 0;
            } else if (scale > 28) {
                // Digits beyond the 28th decimal are rounded away, so 1e-30 becomes 0.
                mantissa = RoundScaled(mantissa, scale - 28);
                scale = 28;
            }
            // Drops trailing zeros so that the scale reflects the value: 10^14 at scale 15 ends as
            // 1 at scale 1. A zero mantissa ends at scale 0.
            while (scale > 0 && mantissa % 10 == 0) {
                mantissa /= 10;
                --scale;
            }
            break;
        }
        case KrNumber::Kind::Scaled:
            mantissa = n.mantissa;
            scale = n.scale;
            negative = n.negative;
            break;
    }
    // Needed for doubles as well: rounding to 15 digits can lift a value just below 2^96 over the
    // limit.
    if (mantissa >= kDecimalLimit) return DISP_E_OVERFLOW;
    out = DECIMAL{};
    out.scale = static_cast<BYTE>(scale);
    out.sign = negative && mantissa != 0 ? DECIMAL_NEG : 0;
    out.Hi32 = static_cast<ULONG>(mantissa >> 64);
    out.Lo64 = static_cast<ULONGLONG>(mantissa);
    return S_OK;
}

// Prints at most significantDigits digits without trailing zeros, and changes to an exponent for
// very large or small values: 1e20 to 15 digits is "1E+20".
std::wstring KrRealToText(double d, int significantDigits) {
    if (d == 0) return L"0";  // also -0
    if (std::isnan(d)) return L"NaN";
    if (std::isinf(d)) return d < 0 ? L"-Infinity" : L"Infinity";
    char text[64];
    auto [end, ec] =
        std::to_chars(text, text + sizeof(text), d, std::chars_format::general, significantDigits);
    std::wstring out;
    for (const char* p = text; p < end; ++p) out += static_cast<wchar_t>(*p == 'e' ? 'E' : *p);
    return out;
}

// Integers and scaled values are printed exactly from their digits. Only a real is limited to 15
// significant digits, which hides the noise of binary fractions.
std::wstring KrNumberToText(const KrNumber& n) {
    switch (n.kind) {
        case KrNumber::Kind::Int:
            return std::to_wstring(n.i);
        case KrNumber::Kind::UInt:
            return std::to_wstring(n.u);
        case KrNumber::Kind::Real:
            return KrRealToText(n.d, 15);
        case KrNumber::Kind::Scaled:
            break;
    }
    std::wstring digits;
    for (u128 m = n.mantissa; m != 0; m /= 10)
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + m % 10));
    // Pads with zeros until one digit stands before the point: 5 at scale 2 is "5", then "005",
    // then "0.05". A zero mantissa yields no digits in the loop above and gets its "0" here.
    if (digits.size() <= static_cast<size_t>(n.scale))
        digits.insert(0, static_cast<size_t>(n.scale) + 1 - digits.size(), L'0');
    if (n.scale > 0) {
        digits.insert(digits.size() - static_cast<size_t>(n.scale), 1, L'.');
        while (digits.back() == L'0') digits.pop_back();
        // Removes the point when no fraction is left, so 15000 at scale 4 prints "1.5" and 20000
        // prints "2". The point itself stops the zero loop from eating into the whole part.
        if (digits.back() == L'.') digits.pop_back();
    }
    if (n.negative && digits != L"0") digits.insert(0, 1, L'-');
    return digits;
}
