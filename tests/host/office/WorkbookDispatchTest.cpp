// The automation objects as scripts and late binding reach them: members by name.
#include "WorkbookWorld.h"
#include "host/com/DispatchHelper.h"

using namespace office_test;

namespace {

class WorkbookDispatchTest : public ::testing::Test {
protected:
    void SetUp() override { MakeTemplate(folder.Native("out.xlsx")); }
    TempFolder folder;
};

// A member call by name; the result (or the failure's scode) for the test to look at.
struct Answer {
    HRESULT hr;
    SCODE scode;
    _variant_t value;
};

Answer Call(IDispatch* object, const wchar_t* name, WORD flags, std::vector<_variant_t> args = {}) {
    Answer answer{S_OK, S_OK, {}};
    std::vector<VARIANT> raw(args.begin(), args.end());
    EXCEPINFO info{};
    answer.hr = KrInvokeByName(object, name, flags, raw, &answer.value, &info);
    answer.scode = info.scode;
    KrClearExcepInfo(&info);
    return answer;
}

}  // namespace

TEST_F(WorkbookDispatchTest, SheetsAndCellsAnswerByName) {
    OpenBook book(folder.Windows("out.xlsx"));
    auto bom = book.Sheet(1);
    IDispatch* sheet = bom->GetDispatch();

    EXPECT_EQ(std::wstring(Call(sheet, L"name", DISPATCH_PROPERTYGET).value.bstrVal), L"BOM");
    EXPECT_EQ(Call(sheet, L"Name", DISPATCH_PROPERTYPUT, {_variant_t(L"Parts")}).hr, S_OK);
    EXPECT_EQ(std::wstring(bom->GetName()), L"Parts");
    Answer refused = Call(sheet, L"Name", DISPATCH_PROPERTYPUT, {_variant_t(L"Notes")});
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.scode, static_cast<SCODE>(0x800A03EC));
    EXPECT_EQ(Call(sheet, L"Index", DISPATCH_PROPERTYGET).value.lVal, 1);

    Answer range = Call(sheet, L"Range", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {_variant_t(L"B5")});
    ASSERT_EQ(range.hr, S_OK);
    ASSERT_EQ(range.value.vt, VT_DISPATCH);
    EXPECT_EQ(Call(range.value.pdispVal, L"Value", DISPATCH_PROPERTYPUT, {_variant_t(42)}).hr, S_OK);
    Answer value = Call(range.value.pdispVal, L"Value", DISPATCH_PROPERTYGET);
    EXPECT_EQ(value.value.vt, VT_R8);
    EXPECT_EQ(value.value.dblVal, 42.0);
    EXPECT_EQ(std::wstring(Call(range.value.pdispVal, L"Address", DISPATCH_PROPERTYGET).value.bstrVal),
              L"$B$5");
    EXPECT_EQ(Call(sheet, L"Range", DISPATCH_METHOD, {_variant_t(L"not a cell")}).scode,
              static_cast<SCODE>(0x800A03EC));

    // The sheet's collection by name, and the application behind it.
    Answer sheets = Call(book.Book().GetDispatch(), L"Worksheets", DISPATCH_PROPERTYGET);
    ASSERT_EQ(sheets.value.vt, VT_DISPATCH);
    EXPECT_EQ(Call(sheets.value.pdispVal, L"Count", DISPATCH_PROPERTYGET).value.lVal, 2);
    Answer notes = Call(sheets.value.pdispVal, L"Item", DISPATCH_PROPERTYGET, {_variant_t(L"NOTES")});
    ASSERT_EQ(notes.value.vt, VT_DISPATCH);
    EXPECT_EQ(notes.value.pdispVal, book.Sheet(2)->GetDispatch());
    EXPECT_EQ(Call(sheets.value.pdispVal, L"Item", DISPATCH_PROPERTYGET, {_variant_t(9)}).scode,
              DISP_E_BADINDEX);
}

// Close(true, name) by name saves under that name, as the wrapper does, and leaves the opened file.
TEST_F(WorkbookDispatchTest, CloseByNameSavesUnderAnotherName) {
    auto before = ZipEntries(folder.Native("out.xlsx"));
    OpenBook book(folder.Windows("out.xlsx"));
    WriteCell(*book.Sheet(1), L"B5", _variant_t(L"Bolt M8"));
    IDispatch* workbook = book.Book().GetDispatch();
    Answer refused = Call(workbook, L"Close", DISPATCH_METHOD,
                          {_variant_t(true), _variant_t(folder.Windows("no/such/folder.xlsx").c_str())});
    EXPECT_EQ(refused.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(refused.scode, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Call(workbook, L"Close", DISPATCH_METHOD,
                   {_variant_t(true), _variant_t(folder.Windows("report.xlsx").c_str())})
                  .hr,
              S_OK);
    EXPECT_EQ(ZipEntries(folder.Native("out.xlsx")), before);
    EXPECT_EQ(ReadBack(folder.Native("report.xlsx"))["sheets"][0]["cells"]["B5"]["value"], "Bolt M8");
}
