// Hyperlinks as the module adds them: the sheet's Hyperlinks collection, its "Add" called by name.
#include "WorkbookWorld.h"

using namespace office_test;
using nlohmann::json;

namespace {

// Each test gets a folder of its own with the template written straight to out.xlsx. No untouched
// copy is kept, so the checks compare with literal values from MakeTemplate, such as the link in
// A4.
class WorkbookHyperlinksTest : public ::testing::Test {
protected:
    void SetUp() override { MakeTemplate(folder.Native("out.xlsx")); }
    std::string Out() const { return folder.Native("out.xlsx"); }
    std::wstring OutW() const { return folder.Windows("out.xlsx"); }

    TempFolder folder;
};

// Add(Anchor := the cell's range, Address := text) through GetIDsOfNames and Invoke, arguments in
// IDispatch order (the last first).
HRESULT AddLink(KrExcelWorksheet& sheet, const wchar_t* cell, const wchar_t* address) {
    _variant_t where(cell);
    std::unique_ptr<KrExcelRange> range(sheet.GetRange(where, where));
    // The false tells the smart pointer to take over the reference that GetHyperlinks returned
    // instead of adding one; with true the collection would keep one reference too many.
    IDispatchPtr links(sheet.GetHyperlinks(), false);
    if (!links) return E_POINTER;
    DISPID add = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"Add");
    HRESULT hr = links->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &add);
    if (FAILED(hr)) return hr;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_BSTR;
    // For L"" this is an allocated BSTR of length zero, not a null pointer, so the B9 case passes
    // an address that is present but empty.
    args[0].bstrVal = SysAllocString(address);
    args[1].vt = VT_DISPATCH;
    // QueryInterface adds a reference for the argument, and VariantClear on args[1] gives it back
    // after the call.
    range->m_lpDispatch->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&args[1].pdispVal));
    DISPPARAMS params{args, nullptr, 2, 0};
    _variant_t result;
    EXCEPINFO info{};
    hr = links->Invoke(add, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, &result, &info,
                       nullptr);
    // The caller of Invoke owns the strings in EXCEPINFO. The structure starts zeroed, and
    // SysFreeString accepts null, so this also holds after a call that succeeded and filled in
    // nothing.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    VariantClear(&args[0]);
    VariantClear(&args[1]);
    return hr;
}

}  // namespace

TEST_F(WorkbookHyperlinksTest, LinksAddedByNameReachTheFileWithTheValueShown) {
    {
        // The inner block ends the book, and with it the application, before the file is read back
        // below.
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        EXPECT_EQ(AddLink(*bom, L"B5", L"kr://object/part/17"), S_OK);
        WriteCell(*bom, L"B5", _variant_t(L"P-17"));  // the value written after the link is what shows
        EXPECT_EQ(AddLink(*bom, L"B6", L"#Notes!A1"), S_OK);
        WriteCell(*bom, L"B6", _variant_t(L"see notes"));
        EXPECT_EQ(AddLink(*bom, L"B7", L"https://example.com/old"), S_OK);
        EXPECT_EQ(AddLink(*bom, L"B7", L"https://example.com/new?a=1&b=2"), S_OK);  // replaces the first
        EXPECT_EQ(AddLink(*bom, L"B8", L"https://example.com/empty"),
                  S_OK);  // an empty cell shows the address
        EXPECT_NE(AddLink(*bom, L"B9", L""), S_OK) << "a link without an address is refused";
        book.SaveAndClose();
    }
    json bom = ReadBack(Out())["sheets"][0];
    EXPECT_EQ(bom["hyperlinks"]["B5"]["target"], "kr://object/part/17");
    EXPECT_EQ(bom["cells"]["B5"]["value"], "P-17");
    // The leading # of "#Notes!A1" marks a place inside the workbook: it is stored as a location
    // without the #, and there is no external target.
    EXPECT_EQ(bom["hyperlinks"]["B6"]["location"], "Notes!A1");
    EXPECT_TRUE(bom["hyperlinks"]["B6"]["target"].is_null());
    EXPECT_EQ(bom["hyperlinks"]["B7"]["target"], "https://example.com/new?a=1&b=2");
    EXPECT_EQ(bom["cells"]["B8"]["value"], "https://example.com/empty");
    EXPECT_EQ(bom["hyperlinks"]["A4"]["target"], "https://example.com/parts")
        << "the template's own link stays";
    EXPECT_FALSE(bom["hyperlinks"].contains("B9"));

    // The relationships are read from the package itself, because B7 would read back correctly
    // even if the replaced address were still lying there unused.
    std::string rels = ZipEntries(Out())["xl/worksheets/_rels/sheet1.xml.rels"];
    EXPECT_EQ(rels.find("example.com/old"), std::string::npos) << "the replaced link's relationship went";
    EXPECT_NE(rels.find("Target=\"kr://object/part/17\" TargetMode=\"External\""), std::string::npos) << rels;
}

TEST_F(WorkbookHyperlinksTest, ACopiedSheetKeepsItsLinksAndGetsItsOwn) {
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        // The copy takes position 1 and the original moves to 2, so in the JSON, which counts from
        // 0, sheets[0] is the copy and sheets[1] the template sheet.
        CopyBefore(*bom, *bom);
        auto copy = book.Sheet(1);
        EXPECT_EQ(AddLink(*copy, L"C5", L"https://example.com/copy"), S_OK);
        book.SaveAndClose();
    }
    json book = ReadBack(Out());
    EXPECT_EQ(book["sheets"][0]["hyperlinks"]["A4"]["target"], "https://example.com/parts");
    EXPECT_EQ(book["sheets"][0]["hyperlinks"]["C5"]["target"], "https://example.com/copy");
    EXPECT_FALSE(book["sheets"][1]["hyperlinks"].contains("C5")) << "the template sheet is not touched";
}
