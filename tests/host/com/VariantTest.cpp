// VARIANT copying and clearing, SAFEARRAY, and the OLE date conversions.
#include <comdef.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises the C-level OLE Automation calls on VARIANT, SAFEARRAY, SYSTEMTIME and BSTR. Most
// variants here are raw structs, so VariantInit must come before any call that clears the old
// content, such as a copy into them, and owned strings and arrays are released by hand. Most calls
// report failure through an HRESULT, the time conversions through a zero return.
TEST(Variant, CopyIsDeepAndKeepsEmbeddedZeros) {
    VARIANT src, dest;
    VariantInit(&src);
    VariantInit(&dest);
    src.vt = VT_BSTR;
    // SysAllocString would stop at the first 0 and store one character; the length form keeps all
    // three.
    src.bstrVal = SysAllocStringLen(L"a\0b", 3);
    ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
    EXPECT_NE(dest.bstrVal, src.bstrVal);
    // Compared by stored length, because a comparison of C strings would end after the "a".
    EXPECT_EQ(std::wstring(dest.bstrVal, SysStringLen(dest.bstrVal)), std::wstring(L"a\0b", 3));
    // Clearing the destination first, as for other copies, would free the very string to be
    // copied.
    EXPECT_EQ(VariantCopy(&dest, &dest), S_OK);  // onto itself: nothing happens
    EXPECT_EQ(VariantClear(&src), S_OK);
    EXPECT_EQ(src.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(&dest), S_OK);
}

TEST(Variant, CopyIndTakesTheValueBehindAReference) {
    BSTR text = SysAllocString(L"behind");
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_R8;
    inner.dblVal = 2.5;

    VARIANT refText, refVariant, out;
    VariantInit(&refText);
    VariantInit(&refVariant);
    VariantInit(&out);
    refText.vt = VT_BSTR | VT_BYREF;
    refText.pbstrVal = &text;
    refVariant.vt = VT_VARIANT | VT_BYREF;
    refVariant.pvarVal = &inner;

    // The copy loses the VT_BYREF flag and gets its own BSTR, so text still belongs to the test
    // and is freed at the end.
    ASSERT_EQ(VariantCopyInd(&out, &refText), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_NE(out.bstrVal, text);
    EXPECT_STREQ(out.bstrVal, L"behind");
    ASSERT_EQ(VariantCopyInd(&out, &refVariant), S_OK);  // the old value is cleared first
    EXPECT_EQ(out.vt, VT_R8);
    EXPECT_EQ(out.dblVal, 2.5);

    refText.pbstrVal = nullptr;
    EXPECT_EQ(VariantCopyInd(&out, &refText), E_INVALIDARG);
    SysFreeString(text);
}

TEST(Variant, UnknownTypesAreRefused) {
    VARIANT v;
    VariantInit(&v);
    v.vt = 0x7F;
    // Without a known type there is no telling what the variant owns, so clearing refuses rather
    // than guesses.
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    VARIANT dest;
    VariantInit(&dest);
    EXPECT_EQ(VariantCopy(&dest, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantChangeType(&dest, &v, 0, VT_I4), DISP_E_BADVARTYPE);
    // The target type is checked even though the source is just an empty variant.
    EXPECT_EQ(VariantChangeType(&dest, &dest, 0, 0x7F), DISP_E_BADVARTYPE);
}

TEST(SafeArray, ElementsAreCopiedInAndOutAndFreedWithTheArray) {
    // The arguments are lower bound 1 and 3 elements, so valid indexes run from 1 to 3, both
    // included.
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, 3);
    ASSERT_NE(array, nullptr);
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 3);
    // Dimensions are numbered from 1, and a vector has only one.
    EXPECT_EQ(SafeArrayGetUBound(array, 2, &upper), DISP_E_BADINDEX);

    BSTR name = SysAllocString(L"second");
    LONG index = 2;
    ASSERT_EQ(SafeArrayPutElement(array, &index, name), S_OK);  // a copy goes in
    SysFreeString(name);
    LONG outside = 4;
    EXPECT_EQ(SafeArrayPutElement(array, &outside, name), DISP_E_BADINDEX);

    VARIANT v, copy;
    VariantInit(&v);
    VariantInit(&copy);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = array;
    ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
    ASSERT_NE(copy.parray, array);
    BSTR out = nullptr;
    // The copied array keeps the bounds, so index 2 finds the same element. The caller receives
    // its own BSTR and must free it.
    ASSERT_EQ(SafeArrayGetElement(copy.parray, &index, &out), S_OK);
    EXPECT_STREQ(out, L"second");
    SysFreeString(out);

    ASSERT_EQ(SafeArrayLock(array), S_OK);
    // The refused clear leaves v holding the array, which is why the same call can succeed after
    // the unlock.
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);  // a locked array stays
    ASSERT_EQ(SafeArrayUnlock(array), S_OK);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST(SafeArray, TwoDimensionsRunLeftmostIndexFastest) {
    // Each bound is a count followed by a lower bound, so {3, 10} means indexes 10 to 12.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};  // [0..1][10..12]
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(array, nullptr);
    for (LONG j = 10; j <= 12; ++j) {
        for (LONG i = 0; i <= 1; ++i) {
            LONG indexes[2] = {i, j};
            // The value encodes its position: 110 was stored at i = 1, j = 10. In memory i varies
            // first, giving 10, 110, 11; a C array declared [2][3] would start 10, 11, 12.
            LONG value = i * 100 + j;
            ASSERT_EQ(SafeArrayPutElement(array, indexes, &value), S_OK);
        }
    }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[0], 10);
    EXPECT_EQ(data[1], 110);
    EXPECT_EQ(data[2], 11);
    // Access to the data holds a lock on the array, so it cannot be destroyed until
    // SafeArrayUnaccessData releases it.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(VariantTime, SystemTimesAndDates) {
    // SYSTEMTIME puts the weekday before the day, with Sunday as 0: {2024, 2, 4, 29, ...} is
    // Thursday the 29th. The last two rows are the ends of the date range, the years 100 and 9999.
    const struct {
        SYSTEMTIME st;
        double date;
    } cases[] = {
        {{2024, 2, 4, 29, 13, 30, 0, 0}, 45351 + (13 * 3600 + 30 * 60) / 86400.0},
        {{1899, 12, 6, 30, 0, 0, 0, 0}, 0.0},
        {{1899, 12, 5, 29, 6, 0, 0, 0}, -1.25},
        {{100, 1, 5, 1, 0, 0, 0, 0}, -657434.0},
        {{9999, 12, 5, 31, 23, 59, 59, 0}, 2958465 + 86399 / 86400.0},
    };
    for (const auto& c : cases) {
        SYSTEMTIME st = c.st;
        double date = 0;
        ASSERT_TRUE(SystemTimeToVariantTime(&st, &date)) << c.date;
        EXPECT_EQ(date, c.date);
        SYSTEMTIME back{};
        // The way back starts from the table's date, not from the result above, so each direction
        // is tested on its own.
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back)) << c.date;
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek) << c.date;
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
    }
}

TEST(VariantTime, InvalidTimesAreRefusedAndTimesRoundToTheSecond) {
    SYSTEMTIME feb30{2023, 2, 0, 30, 0, 0, 0, 0}, year99{99, 1, 0, 1, 0, 0, 0, 0},
        hour24{2023, 1, 0, 1, 24, 0, 0, 0};
    double date;
    EXPECT_FALSE(SystemTimeToVariantTime(&feb30, &date));
    EXPECT_FALSE(SystemTimeToVariantTime(&year99, &date));
    EXPECT_FALSE(SystemTimeToVariantTime(&hour24, &date));
    SYSTEMTIME st;
    // One day past 9999-12-31, and in the next line one day before 100-01-01.
    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &st));

    // Rounding gives 86400 s, a full day, so the carry must reach the date before it is split: day
    // 45351 becomes 45352, 1 March.
    ASSERT_TRUE(VariantTimeToSystemTime(45351 + 86399.6 / 86400.0, &st));  // 23:59:59.6 is the next day
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wHour, 0);
    EXPECT_EQ(st.wSecond, 0);
}

TEST(VarCmp, ComparesByValue) {
    _variant_t one(1), oneReal(1.0), two(2LL), text(L"abc"), upper(L"ABC"), null;
    null.vt = VT_NULL;
    // Unlike == on _variant_t, VarCmp compares across numeric types, so VT_I4 1 equals VT_R8 1.0.
    EXPECT_EQ(VarCmp(&one, &oneReal, LOCALE_USER_DEFAULT, 0), VARCMP_EQ);
    EXPECT_EQ(VarCmp(&one, &two, LOCALE_USER_DEFAULT, 0), VARCMP_LT);
    EXPECT_EQ(VarCmp(&text, &upper, LOCALE_USER_DEFAULT, 0), VARCMP_GT);
    EXPECT_EQ(VarCmp(&text, &upper, LOCALE_USER_DEFAULT, NORM_IGNORECASE), VARCMP_EQ);
    EXPECT_EQ(VarCmp(&one, &text, LOCALE_USER_DEFAULT, 0), VARCMP_LT);  // a number is less than a string
    // VARCMP_NULL is a fourth outcome beside less, equal and greater, so code that orders by the
    // result must handle it separately.
    EXPECT_EQ(VarCmp(&one, &null, LOCALE_USER_DEFAULT, 0), VARCMP_NULL);
    _bstr_t empty(L"");
    EXPECT_EQ(VarBstrCmp(nullptr, empty, 0, 0), VARCMP_EQ);  // NULL is the empty string
}

}  // namespace
