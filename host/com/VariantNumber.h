// The numeric value of a VARIANT while it is converted: kept exact for integers, currency and
// decimals, so that 64-bit values and currency never pass through a double on the way.
#pragma once

#include <oleauto.h>

#include <cstdint>
#include <string>
#include <string_view>

struct KrNumber {
    enum class Kind { Int, UInt, Real, Scaled };
    Kind kind = Kind::Int;
    int64_t i = 0;   // Int
    uint64_t u = 0;  // UInt
    double d = 0;    // Real
    // Scaled: sign * mantissa / 10^scale (currency has scale 4; DECIMAL up to 28)
    unsigned __int128 mantissa = 0;
    int scale = 0;
    bool negative = false;

    static KrNumber Int(int64_t v);
    static KrNumber UInt(uint64_t v);
    static KrNumber Real(double v);
    static KrNumber Currency(int64_t scaledBy10000);
    static KrNumber Decimal(const DECIMAL& dec);

    double ToDouble() const;
    bool IsZero() const;
};

// The number a (dereferenced, non-object) variant holds: integers, reals, dates, booleans (-1/0),
// currency, decimals, text (see KrNumberFromText) and VT_EMPTY (0). DISP_E_TYPEMISMATCH otherwise.
HRESULT KrNumberFromVariant(const VARIANT& v, KrNumber& n);

// Locale-neutral number text: blanks around, an optional sign, digits with an optional "." part
// and exponent, or "&H" hex / "&O" octal. DISP_E_TYPEMISMATCH for other text, DISP_E_OVERFLOW for a
// real beyond double.
HRESULT KrNumberFromText(std::wstring_view text, KrNumber& n);

// Integer targets: rounded half to even, DISP_E_OVERFLOW outside [lo, hi].
HRESULT KrNumberToInt64(const KrNumber& n, int64_t lo, int64_t hi, int64_t& out);
HRESULT KrNumberToUInt64(const KrNumber& n, uint64_t hi, uint64_t& out);
HRESULT KrNumberToCurrency(const KrNumber& n, CY& out);
HRESULT KrNumberToDecimal(const KrNumber& n, DECIMAL& out);

// Text of numbers as oleaut32 writes it: integers in decimal, doubles with 15 and floats with 7
// significant digits ("0.1", "1E+20"), currency and decimals without trailing zeros.
std::wstring KrNumberToText(const KrNumber& n);
std::wstring KrRealToText(double d, int significantDigits);
