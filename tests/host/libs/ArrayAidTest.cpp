// ArrayAid: a list of strings handed over as the platform's string array object.
#include <gtest/gtest.h>

#include <string>

#include <ArrayAid.h>

#include "host/testing/ClassRegistry.h"

namespace {

// Passes lists of strings to the helper and reads them back through the COM object it puts in a
// VARIANT, then checks the failure codes. CAdapt wraps each CComBSTR because that class overloads
// the address operator, which gets in the way inside standard containers.
std::list<CAdapt<CComBSTR>> Paths(std::initializer_list<const wchar_t*> texts) {
    std::list<CAdapt<CComBSTR>> list;
    for (const wchar_t* t : texts) list.push_back(CAdapt<CComBSTR>(CComBSTR(t)));
    return list;
}

TEST(ArrayAidTest, StringsArriveInOrderInAStringArray) {
    // Starts with a string in it, which the helper has to replace.
    CComVariant var(L"replaced");
    ASSERT_EQ(S_OK,
              CArrayAidHelper::StringList2Var(Paths({L"C:\\a.dwg", nullptr, L"D:\\图纸\\b.dwg"}), &var));
    ASSERT_EQ(VT_DISPATCH, var.vt);
    CComQIPtr<IKrStringArray> strings(var.pdispVal);
    ASSERT_TRUE(strings);
    LONG count = 0;
    strings->get_string_count(&count);
    ASSERT_EQ(3, count);
    // The null entry keeps its place and reads as empty text.
    const wchar_t* expected[] = {L"C:\\a.dwg", L"", L"D:\\图纸\\b.dwg"};
    for (LONG i = 0; i < count; ++i) {
        CComBSTR text;
        EXPECT_EQ(S_OK, strings->get_string(i, &text));
        EXPECT_EQ(std::wstring(expected[i]), std::wstring(text.m_str ? text.m_str : L""));
    }
    CComBSTR none;
    EXPECT_EQ(DISP_E_BADINDEX, strings->get_string(3, &none));

    // An empty list still gives an object, with a count of 0.
    CComVariant empty;
    ASSERT_EQ(S_OK, CArrayAidHelper::StringList2Var({}, &empty));
    CComQIPtr<IKrStringArray> nothing(empty.pdispVal);
    ASSERT_TRUE(nothing);
    nothing->get_string_count(&count);
    EXPECT_EQ(0, count);
}

TEST(ArrayAidTest, AFailedCreationIsReturnedAndLeavesTheVariantEmpty) {
    KrScopedClassFailure broken(CLSID_KrStringArray, E_OUTOFMEMORY);
    CComVariant var(L"old");
    EXPECT_EQ(E_OUTOFMEMORY, CArrayAidHelper::StringList2Var(Paths({L"x"}), &var));
    EXPECT_EQ(VT_EMPTY, var.vt);
    // Creation is still set to fail here, yet the null target decides the result.
    EXPECT_EQ(E_POINTER, CArrayAidHelper::StringList2Var(Paths({L"x"}), nullptr));
}

}  // namespace
