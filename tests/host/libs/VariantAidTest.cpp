// VariantAid: values as text, truth values and numbers, text into values, and the arithmetic of
// report quantities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <VariantAid.h>
#include <atlbase.h>

namespace {

// Takes the stored length, so that a zero character inside a result would show up as a difference.
std::wstring Str(const CString& s) { return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength())); }

// VT_NULL is not the same as the VT_EMPTY of a default CComVariant: below, VariantToLong gives 0
// for empty but throws for null. The type alone makes the value, so there is no payload to set.
CComVariant Null() {
    CComVariant v;
    v.vt = VT_NULL;
    return v;
}

// The type is set by hand because a CComVariant built from a double would be VT_R8. The number
// counts days, with the time of day as the fraction: 45291.5 is noon on 2023-12-31.
CComVariant Date(double d) {
    CComVariant v;
    v.vt = VT_DATE;
    v.date = d;
    return v;
}

// Builds a LONG and converts it, for types such as VT_UI4 that the table needs explicitly.
CComVariant Typed(VARTYPE vt, LONG value) {
    CComVariant v(value);
    v.ChangeType(vt);
    return v;
}

TEST(VariantAidTest, ConversionsOfTheValuesReportsMeet) {
    struct Case {
        const char* what;
        CComVariant value;
        const wchar_t* text;
        BOOL flag;
    };
    LONG target = 42;
    CComVariant byRef;
    byRef.vt = VT_I4 | VT_BYREF;
    // The variant holds only the address, so `target` has to live as long as the table that uses
    // it.
    byRef.plVal = &target;
    // Text counts as true only if it converts to a true value: "True" does, and "M6 螺栓" gives
    // FALSE without an error. A date at midnight is written without its time.
    const std::vector<Case> cases = {
        {"empty", CComVariant(), L"", FALSE},
        {"null", Null(), L"", FALSE},
        {"text", CComVariant(L"M6 螺栓"), L"M6 螺栓", FALSE},
        {"true text", CComVariant(L"True"), L"True", TRUE},
        {"int", CComVariant(12L), L"12", TRUE},
        {"zero", CComVariant(0L), L"0", FALSE},
        {"real", CComVariant(2.5), L"2.5", TRUE},
        {"bool", CComVariant(true), L"True", TRUE},
        {"date", Date(45291.5), L"2023-12-31 12:00:00", TRUE},
        {"midnight", Date(45291.0), L"2023-12-31", TRUE},
        {"by reference", byRef, L"42", TRUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, Str(CVariantHelper::VariantToString(c.value))) << c.what;
        EXPECT_EQ(c.flag, CVariantHelper::VariantToBool(c.value)) << c.what;
    }
}

TEST(VariantAidTest, NumbersFromValuesAndFailuresThatThrow) {
    EXPECT_EQ(0, CVariantHelper::VariantToLong(CComVariant()));
    EXPECT_EQ(-7, CVariantHelper::VariantToLong(CComVariant(L" -7 ")));
    EXPECT_EQ(2, CVariantHelper::VariantToLong(CComVariant(2.5)));  // half to even
    // VARIANT_TRUE is -1, and the conversion to a number keeps that value.
    EXPECT_EQ(-1, CVariantHelper::VariantToLong(CComVariant(true)));
    EXPECT_DOUBLE_EQ(1.25, CVariantHelper::VariantToDouble(CComVariant(L"1.25")));

    // The three ways to fail are text with letters after the digits, a null value, and 1e12, which
    // is beyond a 32-bit LONG.
    for (const CComVariant& bad : {CComVariant(L"12abc"), Null(), CComVariant(1e12)}) {
        // Stays S_OK if nothing is thrown, and the check after the call then fails, so a silent
        // success is noticed.
        HRESULT hr = S_OK;
        try {
            CVariantHelper::VariantToLong(bad);
        } catch (const _com_error& e) {
            hr = e.Error();
        }
        EXPECT_TRUE(hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW) << std::hex << hr;
    }
    EXPECT_THROW(CVariantHelper::VariantToDouble(CComVariant(L"x")), _com_error);
}

TEST(VariantAidTest, StringToVariantConvertsOrLeavesEmpty) {
    // The same variant goes through all the calls, so each one has to replace the type and value
    // left by the one before.
    CComVariant v(L"old");
    EXPECT_EQ(S_OK, CVariantHelper::StringToVariant(L"---", VT_BSTR, v));
    EXPECT_EQ(VT_BSTR, v.vt);
    EXPECT_EQ(L"---", std::wstring(v.bstrVal));

    EXPECT_EQ(S_OK, CVariantHelper::StringToVariant(L"3", VT_INT, v));
    EXPECT_EQ(VT_INT, v.vt);
    EXPECT_EQ(3, v.intVal);

    EXPECT_EQ(S_OK, CVariantHelper::StringToVariant(L"2023-12-31", VT_DATE, v));
    EXPECT_EQ(VT_DATE, v.vt);
    EXPECT_DOUBLE_EQ(45291.0, v.date);

    // A failed conversion returns its code instead of throwing, and does not keep the date from
    // the previous call.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, CVariantHelper::StringToVariant(L"two", VT_INT, v));
    EXPECT_EQ(VT_EMPTY, v.vt);
    EXPECT_EQ(0, v.intVal);
}

TEST(VariantAidTest, ArithmeticPromotesAsVariantArithmeticDoes) {
    struct Case {
        const char* what;
        CComVariant a, b;
        VARTYPE sumType;
        const wchar_t* sum;
        // VT_EMPTY with a null `product` marks a row whose multiplication must fail.
        VARTYPE productType;
        const wchar_t* product;
    };
    // Whole numbers stay VT_I4 while the result fits and move to VT_I8 when it does not: 100000 *
    // 100000 is 10000000000, above 2147483647. Empty counts as 0, so 0 + 4 is 4 and 0 * 4 is 0.
    // Null on one side makes the result null. Two texts are joined by the addition but cannot be
    // multiplied. A date plus 1 is the next day, while a date times 1 is a plain real.
    const std::vector<Case> cases = {
        {"quantity times link", Typed(VT_UI4, 10), CComVariant(3L), VT_I4, L"13", VT_I4, L"30"},
        {"start of a sum", CComVariant(), CComVariant(4L), VT_I4, L"4", VT_I4, L"0"},
        {"whole and real", CComVariant(2L), CComVariant(1.5), VT_R8, L"3.5", VT_R8, L"3"},
        {"text as number", CComVariant(2L), CComVariant(L"2.5"), VT_R8, L"4.5", VT_R8, L"5"},
        {"beyond 32 bits", CComVariant(100000L), CComVariant(100000L), VT_I4, L"200000", VT_I8,
         L"10000000000"},
        {"sum beyond 32 bits", CComVariant(2147483647L), CComVariant(1L), VT_I8, L"2147483648", VT_I4,
         L"2147483647"},
        {"negative", CComVariant(-2147483647L - 1), CComVariant(-1L), VT_I8, L"-2147483649", VT_I8,
         L"2147483648"},
        {"null", CComVariant(1L), Null(), VT_NULL, L"", VT_NULL, L""},
        {"two texts", CComVariant(L"A"), CComVariant(L"B"), VT_BSTR, L"AB", VT_EMPTY, nullptr},
        {"date and days", Date(45291.0), CComVariant(1L), VT_DATE, L"2024-01-01", VT_R8, L"45291"},
    };
    for (const Case& c : cases) {
        // Both operations write the result into their first argument, so each starts from its own
        // copy of `a`.
        CComVariant sum(c.a), product(c.a);
        EXPECT_EQ(S_OK, CVariantHelper::VariantAdd(sum, c.b)) << c.what;
        EXPECT_EQ(c.sumType, sum.vt) << c.what;
        EXPECT_EQ(c.sum, Str(CVariantHelper::VariantToString(sum))) << c.what;
        if (c.product == nullptr) {
            EXPECT_EQ(DISP_E_TYPEMISMATCH, CVariantHelper::VariantMul(product, c.b)) << c.what;
            // The expected text is fixed to the "two texts" row. Another row with a failing
            // product would need its own value here.
            EXPECT_EQ(L"A", std::wstring(product.bstrVal)) << c.what;  // unchanged
            continue;
        }
        EXPECT_EQ(S_OK, CVariantHelper::VariantMul(product, c.b)) << c.what;
        EXPECT_EQ(c.productType, product.vt) << c.what;
        EXPECT_EQ(c.product, Str(CVariantHelper::VariantToString(product))) << c.what;
    }
    // Text next to a number is converted to a number first, as "2.5" is in the table. "abc" cannot
    // be, so the addition fails and leaves its first argument as it was.
    CComVariant a(L"abc");
    EXPECT_EQ(DISP_E_TYPEMISMATCH, CVariantHelper::VariantAdd(a, CComVariant(1L)));
    EXPECT_EQ(L"abc", std::wstring(a.bstrVal));
}

}  // namespace
