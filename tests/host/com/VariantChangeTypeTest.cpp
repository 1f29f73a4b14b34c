// VariantChangeType: conversions between strings, integers, reals, currency, dates and booleans.
#include <comdef.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

// Runs VariantChangeType over tables of source value, target type, expected HRESULT and expected
// result. Small builders give each row a variant of an exact type; Check converts it into a fresh
// variant and compares status and result, and Describe renders the values for failure messages.
// The comparison wants the same vt as well as the same value, so a row also fixes the type of the
// result. Separate tests cover decimals, in-place conversion, the destination after a failure and
// by-reference sources.
_variant_t I1(signed char v) { return _variant_t(v); }
_variant_t I2(short v) { return _variant_t(v); }
_variant_t I4(LONG v) { return _variant_t(v); }
_variant_t I8(long long v) { return _variant_t(v); }
_variant_t UI1(BYTE v) { return _variant_t(v); }
_variant_t UI4(ULONG v) { return _variant_t(v); }
_variant_t UI8(unsigned long long v) { return _variant_t(v); }
_variant_t R4(float v) { return _variant_t(v); }
_variant_t R8(double v) { return _variant_t(v); }
// A date is held as a double, so VT_DATE must be given; without it this would build the same
// variant as R8.
_variant_t Date(double v) { return _variant_t(v, VT_DATE); }
_variant_t Bool(bool v) { return _variant_t(v); }
_variant_t Str(const wchar_t* v) { return _variant_t(v); }
// Takes the amount times 10000, the fixed scale of a CY: 123456 stands for 12.3456 and -5000 for
// -0.5.
_variant_t Cy(long long scaled) {
    CY cy;
    cy.int64 = scaled;
    return _variant_t(cy);
}
_variant_t Empty() { return _variant_t(); }
// VT_NULL carries no payload, so setting the tag on an empty variant is enough and nothing has to
// be released.
_variant_t Null() {
    _variant_t v;
    v.vt = VT_NULL;
    return v;
}
_variant_t None() { return _variant_t(); }  // stands for "no result" in failing cases

// Gives the time as a fraction of a day, the way a DATE stores it: 13:45:00 is 49500 s, and 49500
// / 86400.0 is about 0.573. The divisor must be a floating constant, or the integer division would
// give 0 for every time before 24:00.
double Time(int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; }

// One table row. The expected value is read only when hr is a success code, so failing rows can
// hold a placeholder there.
struct Case {
    _variant_t source;
    VARTYPE target;
    HRESULT hr;
    _variant_t expected;
};

// Reals and dates are printed straight from dblVal, so they show even if they have no text form:
// Date(3e6) gives "vt=7 3000000.000000". Other types go through VariantChangeType, the function
// under test, and when that fails only the vt number is shown.
std::string Describe(const VARIANT& v) {
    _variant_t text;
    std::string out = "vt=" + std::to_string(v.vt);
    if (v.vt == VT_R8 || v.vt == VT_DATE) return out + " " + std::to_string(v.dblVal);
    if (SUCCEEDED(VariantChangeType(&text, &v, 0, VT_BSTR)))
        out += " \"" + std::string(static_cast<const char*>(_bstr_t(text))) + "\"";
    return out;
}

// Uses EXPECT rather than ASSERT, so one bad row is reported and the rest of the table still runs.
void Check(const Case& c) {
    _variant_t result;
    HRESULT hr = VariantChangeType(&result, &c.source, 0, c.target);
    EXPECT_EQ(hr, c.hr) << Describe(c.source) << " -> vt " << c.target;
    // Both codes must be successes: if the row expects failure there is no real expected value,
    // and if the call failed there is no result to compare and the mismatch is already reported.
    if (SUCCEEDED(c.hr) && SUCCEEDED(hr)) {
        EXPECT_TRUE(result == c.expected)
            << Describe(c.source) << " -> " << Describe(result) << ", expected " << Describe(c.expected);
    }
}

TEST(VariantChangeType, TextAndNumbers) {
    // The value 9007199254740993 is 2^53 + 1, which a double would turn into ...992. R4(0.1f) must
    // print with the precision of a float, since its digits as a double would show
    // 0.100000001490116. The failing rows separate two errors: text that is not a number is a type
    // mismatch, while a valid number too large for the target is an overflow.
    const Case cases[] = {
        {I4(42), VT_BSTR, S_OK, Str(L"42")},
        {I8(9007199254740993), VT_BSTR, S_OK, Str(L"9007199254740993")},  // not through a double
        {UI8(UINT64_MAX), VT_BSTR, S_OK, Str(L"18446744073709551615")},
        {I1(-5), VT_BSTR, S_OK, Str(L"-5")},
        {R8(0.1), VT_BSTR, S_OK, Str(L"0.1")},
        {R8(1.0 / 3), VT_BSTR, S_OK, Str(L"0.333333333333333")},
        {R8(1e20), VT_BSTR, S_OK, Str(L"1E+20")},
        {R8(-0.0), VT_BSTR, S_OK, Str(L"0")},
        {R4(0.1f), VT_BSTR, S_OK, Str(L"0.1")},
        {Cy(123456), VT_BSTR, S_OK, Str(L"12.3456")},
        {Cy(-5000), VT_BSTR, S_OK, Str(L"-0.5")},
        {Str(L" 42 "), VT_I4, S_OK, I4(42)},
        {Str(L"+7"), VT_I2, S_OK, I2(7)},
        {Str(L"&HFF"), VT_I4, S_OK, I4(255)},
        {Str(L"1e3"), VT_I4, S_OK, I4(1000)},
        {Str(L".5"), VT_R8, S_OK, R8(0.5)},
        {Str(L"9223372036854775807"), VT_I8, S_OK, I8(INT64_MAX)},
        {Str(L"-9223372036854775808"), VT_I8, S_OK, I8(INT64_MIN)},
        {Str(L"18446744073709551615"), VT_UI8, S_OK, UI8(UINT64_MAX)},
        {Str(L"12.3456"), VT_CY, S_OK, Cy(123456)},
        {Str(L"abc"), VT_I4, DISP_E_TYPEMISMATCH, None()},
        {Str(L""), VT_I4, DISP_E_TYPEMISMATCH, None()},
        {Str(L"1,000"), VT_I4, DISP_E_TYPEMISMATCH, None()},  // no thousands separators
        {Str(L"1,5"), VT_R8, DISP_E_TYPEMISMATCH, None()},    // "." is the only decimal point
        {Str(L"12abc"), VT_I4, DISP_E_TYPEMISMATCH, None()},
        {Str(L"inf"), VT_R8, DISP_E_TYPEMISMATCH, None()},
        {Str(L"99999999999"), VT_I4, DISP_E_OVERFLOW, None()},
        {Str(L"9223372036854775808"), VT_I8, DISP_E_OVERFLOW, None()},
        {Str(L"1e400"), VT_R8, DISP_E_OVERFLOW, None()},
    };
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, IntegerRangesAndRounding) {
    // Ranges apply to the rounded value: 2147483647.4 is above INT32_MAX but rounds down to it and
    // passes, while 2147483648.0 overflows. Cy(25000) is 2.5 and goes to 2, Cy(35000) is 3.5 and
    // goes to 4. A CY holds 64 bits scaled by 10000, about 9.2e14 at most, so 1e15 does not fit.
    const Case cases[] = {
        {Str(L"1.5"), VT_I4, S_OK, I4(2)},  // half to even
        {Str(L"2.5"), VT_I4, S_OK, I4(2)},
        {Str(L"-2.5"), VT_I4, S_OK, I4(-2)},
        {R8(3.5), VT_I4, S_OK, I4(4)},
        {R8(2147483647.4), VT_I4, S_OK, I4(INT32_MAX)},
        {Cy(25000), VT_I4, S_OK, I4(2)},
        {Cy(35000), VT_I4, S_OK, I4(4)},
        {I4(255), VT_UI1, S_OK, UI1(255)},
        {I8(4294967295LL), VT_UI4, S_OK, UI4(4294967295u)},
        {R8(2147483648.0), VT_I4, DISP_E_OVERFLOW, None()},
        {I4(70000), VT_I2, DISP_E_OVERFLOW, None()},
        {I4(-1), VT_UI1, DISP_E_OVERFLOW, None()},
        {I4(-1), VT_UI4, DISP_E_OVERFLOW, None()},
        {I4(128), VT_I1, DISP_E_OVERFLOW, None()},
        {UI8(UINT64_MAX), VT_I8, DISP_E_OVERFLOW, None()},
        {R8(1e19), VT_I8, DISP_E_OVERFLOW, None()},
        {R8(1e300), VT_R4, DISP_E_OVERFLOW, None()},
        {R8(1e15), VT_CY, DISP_E_OVERFLOW, None()},
    };
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, Booleans) {
    // True is stored as -1, hence I4(-1) and R8(-1.0). To VT_UI1 it becomes 255, whereas I4(-1) to
    // the same target overflows, so booleans need their own path. In the other direction a number
    // is tested against zero without rounding: 0.5 is true, though half to even would make it 0.
    const Case cases[] = {
        {Bool(true), VT_BSTR, S_OK, Str(L"True")},
        {Bool(false), VT_BSTR, S_OK, Str(L"False")},
        {Bool(true), VT_I4, S_OK, I4(-1)},
        {Bool(true), VT_R8, S_OK, R8(-1.0)},
        {Bool(true), VT_UI1, S_OK, UI1(255)},
        {Str(L"TRUE"), VT_BOOL, S_OK, Bool(true)},
        {Str(L" false "), VT_BOOL, S_OK, Bool(false)},
        {Str(L"0"), VT_BOOL, S_OK, Bool(false)},
        {Str(L"2"), VT_BOOL, S_OK, Bool(true)},
        {R8(0.5), VT_BOOL, S_OK, Bool(true)},
        {I4(0), VT_BOOL, S_OK, Bool(false)},
        {Str(L"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, None()},
    };
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, Dates) {
    // Dates count days from 1899-12-30, which is day 0. 2024-01-01 is day 45292, and 59 days later
    // comes the leap day.
    const double leapDay = 45351;  // 2024-02-29
    // In a negative date only the whole part is signed: -1.25 is day -1 plus 0.25 of a day, 06:00
    // on the 29th, where plain arithmetic would land on the 28th at 18:00. A time without a date
    // falls on day 0, and midnight is left out of the text. Conversion to an integer rounds, so
    // 18:00 on day 45351 becomes 45352, the next day.
    const Case cases[] = {
        {Str(L"2024-02-29"), VT_DATE, S_OK, Date(leapDay)},
        {Str(L"2024/02/29 13:45"), VT_DATE, S_OK, Date(leapDay + Time(13, 45, 0))},
        {Str(L"2024-02-29T13:45:10"), VT_DATE, S_OK, Date(leapDay + Time(13, 45, 10))},
        {Str(L"12:30:15"), VT_DATE, S_OK, Date(Time(12, 30, 15))},
        {Str(L"2023-02-29"), VT_DATE, DISP_E_TYPEMISMATCH, None()},
        {Str(L"2024-13-01"), VT_DATE, DISP_E_TYPEMISMATCH, None()},
        {Str(L"2024-02-29 24:00"), VT_DATE, DISP_E_TYPEMISMATCH, None()},
        {Str(L"2024-02-29 junk"), VT_DATE, DISP_E_TYPEMISMATCH, None()},
        {Str(L"0099-01-01"), VT_DATE, DISP_E_TYPEMISMATCH, None()},
        {Date(leapDay), VT_BSTR, S_OK, Str(L"2024-02-29")},
        {Date(leapDay + 0.5), VT_BSTR, S_OK, Str(L"2024-02-29 12:00:00")},
        {Date(0), VT_BSTR, S_OK, Str(L"1899-12-30")},
        {Date(-1.25), VT_BSTR, S_OK, Str(L"1899-12-29 06:00:00")},  // the time counts forward
        {Date(3e6), VT_BSTR, DISP_E_OVERFLOW, None()},
        {I4(45351), VT_DATE, S_OK, Date(leapDay)},
        {Date(leapDay + 0.75), VT_I4, S_OK, I4(45352)},
        {Date(leapDay + 0.75), VT_R8, S_OK, R8(leapDay + 0.75)},
        {R8(1e7), VT_DATE, DISP_E_OVERFLOW, None()},
    };
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, EmptyConvertsToZeroAndNullToNothing) {
    const Case cases[] = {
        {Empty(), VT_I4, S_OK, I4(0)},
        {Empty(), VT_R8, S_OK, R8(0)},
        {Empty(), VT_BOOL, S_OK, Bool(false)},
        {Empty(), VT_BSTR, S_OK, Str(L"")},
        {Null(), VT_I4, DISP_E_TYPEMISMATCH, None()},
        {Null(), VT_BSTR, DISP_E_TYPEMISMATCH, None()},
        {Null(), VT_NULL, S_OK, Null()},
        {_variant_t(DISP_E_PARAMNOTFOUND, VT_ERROR), VT_I4, DISP_E_TYPEMISMATCH, None()},
    };
    for (const Case& c : cases) Check(c);
}

TEST(VariantChangeType, DecimalsKeepAllDigits) {
    // The first text is 2^96 - 1, the largest DECIMAL; one more, below, overflows. The last has 29
    // significant digits, far more than a double keeps, so the conversion must work on the digits
    // themselves.
    const wchar_t* texts[] = {L"79228162514264337593543950335", L"-0.1", L"12345678901234567890.123456789"};
    for (const wchar_t* text : texts) {
        _variant_t v(text);
        ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_DECIMAL), S_OK) << text;
        // The first word of a DECIMAL shares its storage with vt, so the type has to be written
        // after the number.
        ASSERT_EQ(v.vt, VT_DECIMAL);
        ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
        EXPECT_STREQ(v.bstrVal, text);
    }
    _variant_t tooBig(L"79228162514264337593543950336");
    EXPECT_EQ(VariantChangeType(&tooBig, &tooBig, 0, VT_DECIMAL), DISP_E_OVERFLOW);
    _variant_t real(2.5);
    ASSERT_EQ(VariantChangeType(&real, &real, 0, VT_DECIMAL), S_OK);
    EXPECT_EQ(static_cast<double>(real), 2.5);
}

// Reals far below the decimal's last place round to zero, whatever their exponent.
TEST(VariantChangeType, TinyRealsBecomeDecimalZero) {
    // A DECIMAL has at most 28 decimal places, so all of these vanish. 4.9e-324 is the smallest
    // positive double, the extreme case for code that scales by the exponent.
    const _variant_t sources[] = {_variant_t(1e-141), _variant_t(-1e-150), _variant_t(4.9e-324),
                                  _variant_t(L"1e-150"), _variant_t(L"-2.5E-300")};
    for (const _variant_t& source : sources) {
        _variant_t v(source);
        ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_DECIMAL), S_OK);
        ASSERT_EQ(v.vt, VT_DECIMAL);
        EXPECT_EQ(v.decVal.Lo64, 0u);
        EXPECT_EQ(v.decVal.Hi32, 0u);
        // The negative sources must lose their sign as well, so that no negative zero comes out.
        EXPECT_EQ(v.decVal.sign, 0);
    }
}

TEST(VariantChangeType, InPlaceAndFailureLeaveNoDamage) {
    _variant_t v(L"7");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 7);

    _variant_t text(L"seven");
    _variant_t dest(L"kept");
    // The old value survives only if the result is built apart from the destination and stored
    // after the conversion has succeeded. The second call checks the same when source and
    // destination are one variant.
    EXPECT_EQ(VariantChangeType(&dest, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_STREQ(dest.bstrVal, L"kept");
    EXPECT_EQ(VariantChangeType(&text, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_STREQ(text.bstrVal, L"seven");
}

TEST(VariantChangeType, ReadsThroughReferences) {
    LONG value = 12;
    VARIANT ref;
    VariantInit(&ref);
    // With VT_BYREF the variant only points at value and does not own it, so ref needs no
    // clearing, but value must outlive its use.
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &value;
    _variant_t result;
    ASSERT_EQ(VariantChangeType(&result, &ref, 0, VT_BSTR), S_OK);
    EXPECT_STREQ(result.bstrVal, L"12");
    // A reference cannot be a target type: the result would have no storage of its own to point
    // at.
    EXPECT_EQ(VariantChangeType(&result, &ref, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
}

}  // namespace
