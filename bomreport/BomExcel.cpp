/*
 * Fills an Excel workbook from a report engine's template and result set: single cells, list rows
 * with links, sheet names and page numbers. Init has to come first, as it sets the engine and
 * empties what the object remembers about columns, links, script files and sheet names already
 * given. GetLocationDetail turns the template's list area into the rows and start column that both
 * list writers take. WriteXlsList puts one flat list on as many sheets as it needs,
 * WriteXlsListByLevel makes a group of sheets for an item that has children, and both prepare
 * through PrepareList and write through WriteListRow. WriteXlsPage numbers the sheets that exist
 * when it is called, so it belongs after the steps that add or delete sheets. Errors travel as
 * HRESULTs, logged where they occur.
 */
#include "BomExcel.h"

#include <ExcelAutomation.h>
#include <FileSystemAid.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <VariantAid.h>

#include <cwchar>
#include <cwctype>

#include "frame/ArrHelper.h"
#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"
#include "frame/PtrAutoClean.h"
#include "frame/ResourceHandleSwitch.h"
#include "frame/VARIANTArrayAutoClean.h"
#include "XlsArguments.h"
#include "resource.h"

// Both macros only log; the caller still has to return the code itself. They differ in the log
// level and wording: XLS_FAIL prints at level 1, XLS_DIAG at level 2.
#define XLS_FAIL(op, step, hr) g_log.Print(1, L"---- CBomExcel::%s failed at %s<0x%x>\n", op, step, hr)
#define XLS_DIAG(op, step, hr) g_log.Print(2, L"---- CBomExcel::%s at %s<hr=0x%x>.\n", op, step, hr)

namespace {

using BomXls::Index;
using BomXls::Omitted;

// A sheet as an automation argument; no reference taken, not to be cleared.
VARIANT SheetArgument(KrExcelWorksheet* pSheet) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = pSheet->GetDispatch();
    return v;
}

// The text of an option item's value; empty when the template has no such item.
HRESULT OptionText(IKrMetaReportOption* pOption, LPCWSTR pszName, bool& bFound, CString& strText,
                   const wchar_t*& pszFailedStep) {
    // The outputs are reset first, so a missing option set, a missing item and a failure all leave
    // bFound false or the text empty. pszFailedStep is written on failure only, and the caller may
    // read it only then.
    bFound = false;
    strText.Empty();
    if (pOption == nullptr) return S_OK;
    CComPtr<IKrProperty> pProp;
    HRESULT hr = pOption->get_option_item_by(CComBSTR(pszName), &pProp);
    if (FAILED(hr)) {
        pszFailedStep = L"pReportOption->get_option_item_by";
        return hr;
    }
    // Success without a property means that the template has no such item, which is not an error.
    if (!pProp) return S_OK;
    bFound = true;
    CComVariant value;
    hr = pProp->get_property_value(&value);
    if (FAILED(hr)) {
        pszFailedStep = L"pProp->get_property_value";
        return hr;
    }
    strText = CVariantHelper::VariantToString(value);
    return S_OK;
}

// Column letters ("A", "AB", "$C" with its dollar sign ignored) as the column's number from 1; 0
// when the text holds no letters or something else than letters.
long long ColumnNumber(const CString& strCol) {
    // Reads the letters as digits 1 to 26 in base 26, without a zero. "AB" gives 1, then 1 * 26 +
    // 2 = 28; "XFD" gives 24 * 676 + 6 * 26 + 4 = 16384. Small letters count like capitals.
    long long n = 0;
    bool bAny = false;
    for (int i = 0; i < strCol.GetLength(); ++i) {
        const wchar_t c = strCol[i];
        if (c == L'$') continue;
        const wchar_t u = static_cast<wchar_t>(std::towupper(c));
        if (u < L'A' || u > L'Z') return 0;
        n = n * 26 + (u - L'A' + 1);
        // The text can be of any length, so the sum is cut off far above the last real column,
        // before another multiplication could overflow it.
        if (n > 1000000) return 0;
        bAny = true;
    }
    return bAny ? n : 0;
}

// The reverse of ColumnNumber, built from the last letter forward. As there is no zero digit, 1 is
// taken off before each division: 28 gives 27 % 26 = 1, a B, then 27 / 26 = 1, an A in front, so
// "AB"; 26 gives "Z" and stops. Zero or a negative number gives an empty text.
CString ColumnLetters(long long n) {
    CString strCol;
    while (n > 0) {
        const long long d = (n - 1) % 26;
        strCol.Insert(0, static_cast<wchar_t>(L'A' + d));
        n = (n - 1) / 26;
    }
    return strCol;
}

constexpr long long kLastColumn = 16384;  // XFD
// The last row of a worksheet; WriteListRow addresses cells by number only up to here.
constexpr ULONG kLastRow = 1048576;

}  // namespace

// --- Space rows ---------------------------------------------------------------------------------

CBomExcelSpaceRowControl::CBomExcelSpaceRowControl(IKrCslReportEngine* pEngine)
    : m_bHasScript(0), m_pEngine(pEngine) {
    // Without a script (or with one that cannot be loaded) no row gets space before it.
    Init();
}

// The script is cleared only if Init loaded one, and before the engine is let go.
CBomExcelSpaceRowControl::~CBomExcelSpaceRowControl() {
    if (m_bHasScript) m_ScriptEngine.Clear();
    m_pEngine.Release();
}

// The flag is set as the very last step, so a missing file (S_OK) and a script that fails to load
// (an error) both leave it 0, and ComputeSpaceRow then answers 0 for every row. The constructor
// drops the result, which makes the log the one place where a load error shows.
HRESULT CBomExcelSpaceRowControl::Init() {
    CString strConfig;
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strConfig);
    if (FAILED(hr)) {
        g_log.Print(2, L"---- CBomExcelSpaceRowControl::Init at %s<hr=0x%x>.\n",
                    L"CSystemPathHelper::GetApplicationConfigPath", hr);
        return hr;
    }
    const CString strFile = strConfig + L"\\Script\\Report\\SpaceRow.txt";
    if (!CFilePathHelper::FilePathExists(strFile)) return S_OK;
    hr = m_ScriptEngine.InitFunc(strFile, L"SpaceRow");
    if (FAILED(hr)) {
        g_log.Print(2, L"---- CBomExcelSpaceRowControl::Init at %s<hr=0x%x>.\n", L"ScriptEngine->InitFunc",
                    hr);
        return hr;
    }
    m_bHasScript = 1;
    return S_OK;
}

// Asks the script function SpaceRow how many blank rows go before pItem. The answer is set to 0 at
// the start, so it is defined on every return, failures included. pPrevItem is null for the first
// row.
HRESULT CBomExcelSpaceRowControl::ComputeSpaceRow(IKrCslReportResultItem* pItem,
                                                  IKrCslReportResultItem* pPrevItem, long* pSpace) {
    *pSpace = 0;
    if (!m_bHasScript) return S_OK;
#define SPACE_DIAG(step, hr) \
    g_log.Print(2, L"---- CBomExcelSpaceRowControl::ComputeSpaceRow at %s<hr=0x%x>.\n", step, hr)
    // The variants are initialised before the guard takes the array, so that an early return
    // leaves it no variant with a random type.
    VARIANT* pArgs = new VARIANT[3];
    for (int i = 0; i < 3; ++i) VariantInit(&pArgs[i]);
    CVARIANTArrayAutoClean argsGuard(&pArgs, 3);
    HRESULT hr = m_pEngine->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pArgs[0].pdispVal));
    if (FAILED(hr)) {
        SPACE_DIAG(L"_pReportEngine->QueryInterface", hr);
        return hr;
    }
    // The type is set only once the pointer is there. After a failed query the variant still
    // counts as empty, and nothing tries to release its pointer.
    pArgs[0].vt = VT_DISPATCH;
    hr = pItem->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pArgs[1].pdispVal));
    if (FAILED(hr)) {
        SPACE_DIAG(L"_pKrCslReportResultItem->QueryInterface", hr);
        return hr;
    }
    pArgs[1].vt = VT_DISPATCH;
    // For the first row the third variant stays VT_EMPTY, so the script has to cope with an empty
    // value in place of the previous item.
    if (pPrevItem != nullptr) {
        hr = pPrevItem->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pArgs[2].pdispVal));
        if (FAILED(hr)) {
            SPACE_DIAG(L"_pPrevResultItem->QueryInterface", hr);
            return hr;
        }
        pArgs[2].vt = VT_DISPATCH;
    }
    // By the automation convention DISPPARAMS lists arguments from last to first, so the order of
    // this array matters to the script's parameter list.
    DISPPARAMS params = {pArgs, nullptr, 3, 0};
    CComVariant result;
    hr = m_ScriptEngine.Invoke(L"SpaceRow", &params, &result);
    if (FAILED(hr)) {
        SPACE_DIAG(L"ScriptEngine.Invoke", hr);
        return hr;
    }
#undef SPACE_DIAG
    // Blank rows come before a row, never instead of rows above the list: a negative answer is none.
    const long nSpace = CVariantHelper::VariantToLong(result);
    *pSpace = nSpace > 0 ? nSpace : 0;
    return S_OK;
}

// --- The writer ------------------------------------------------------------------------------------

CBomExcel::CBomExcel() : m_pBomCommon(nullptr) {}

// Deletes the range that RowsRange made. m_pBomCommon is not deleted here: it belongs to whoever
// passed it to Init and has to stay alive while this object writes.
CBomExcel::~CBomExcel() {
    ForgetRowsRange();
    m_pEngier.Release();
    m_setSheetName.clear();
}

// Starts a new report. The remembered columns and links are keyed by pointers to the template's
// list items, so they must not be carried over to another engine or template. The two folder marks
// go back to -1, meaning not looked up yet.
HRESULT CBomExcel::Init(IKrCslReportEngine* pEngine, CBomCommon* pBomCommon) {
    m_pEngier = pEngine;
    m_pBomCommon = pBomCommon;
    m_setSheetName.clear();
    m_strHyperLinkRoot.Empty();
    m_lstHyperLinkScript.clear();
    m_nListScriptFolder = m_nCellScriptFolder = -1;
    m_mapListColumn.clear();
    m_mapListLink.clear();
    // m_vecRowColumns points into m_mapListColumn, which has just been emptied; this call drops
    // those pointers as well before anybody can follow them.
    ForgetRowsRange();
    return S_OK;
}

// Gives one range at A1 for the sheet, made at the first call and reused until another sheet is
// asked for. Sheets are told apart by their dispatch pointer, since several wrapper objects can
// stand for one sheet. The range stays the property of this object: the caller must not delete it,
// and the next ForgetRowsRange makes it invalid.
KrExcelRange* CBomExcel::RowsRange(KrExcelWorksheet* pSheet) {
    if (m_pRowsRange == nullptr || m_pRowsSheet != pSheet->GetDispatch()) {
        ForgetRowsRange();
        CComVariant varFirst(L"A1");
        m_pRowsRange = pSheet->GetRange(varFirst, Omitted());
        m_pRowsSheet = pSheet->GetDispatch();
    }
    return m_pRowsRange;
}

// Besides the range this empties the row's column shortcuts. WriteListRow trusts a shortcut
// without comparing the start column, so the list writers call this before their first row; they
// call it again after the last one, so that the range of a finished list does not stay in use.
void CBomExcel::ForgetRowsRange() {
    delete m_pRowsRange;
    m_pRowsRange = nullptr;
    m_pRowsSheet = nullptr;
    m_vecRowColumns.clear();
}

namespace {

// Whether the value reads as no text: such a value leaves its cell alone. Numbers always read as
// some text and a string is its own text; other kinds are converted to find out.
bool ReadsAsNoText(const VARIANT& value) {
    switch (value.vt) {
    case VT_EMPTY:
        return true;
    case VT_I2:
    case VT_I4:
    case VT_UI4:
    case VT_R8:
        return false;
    // A null BSTR has the length 0 too, so it counts as no text.
    case VT_BSTR:
        return SysStringLen(value.bstrVal) == 0;
    default:
        return CVariantHelper::VariantToString(value).IsEmpty();
    }
}

}  // namespace

// Writes one value to a cell given by name. An empty name or a value without text is a success
// that touches nothing, so whatever the template already has in that cell stays.
HRESULT CBomExcel::WriteRangVal(LPCWSTR pszCell, KrExcelWorksheet* pSheet, VARIANT* pValue) {
    if (pszCell == nullptr || *pszCell == 0) return S_OK;
    if (ReadsAsNoText(*pValue)) return S_OK;
    CComVariant varCell(pszCell);
    KrExcelRange* pRange = pSheet->GetRange(varCell, Omitted());
    CPtrAutoClean<KrExcelRange> rangeGuard(&pRange);
    // SetItem counts from the range's own first cell. The range is the named cell itself, say C5,
    // so row 1, column 1 is C5 and not A1.
    VARIANT one;
    VariantInit(&one);
    one.vt = VT_I2;
    one.iVal = 1;
    pRange->SetItem(one, one, *pValue);
    return S_OK;
}

// Works out the column of a list item. S_OK comes with strCol filled; S_FALSE means that the item
// has no index and so no column, and leaves strCol alone. An index of digits counts from the
// list's start column, anything else is taken as the column's name.
HRESULT CBomExcel::GetReportListItemCol(CComPtr<IKrMetaReportListItem>& pItem, LOCATION_DETAIL* pDetail,
                                        CString& strCol) {
    CComBSTR bstrIndex;
    HRESULT hr = pItem->get_index(&bstrIndex);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CBomExcel::GetReportListItemCol failed at  pKrMetaReportListItem->get_index<0x%x>\n",
            hr);
        return hr;
    }
    const CString strIndex(bstrIndex);
    if (strIndex.IsEmpty()) return S_FALSE;
    for (int i = 0; i < strIndex.GetLength(); ++i) {
        // One character that is no digit is enough to take the whole text as it stands, without
        // checking or changing it; "c" or "$C" therefore reach WriteListRow in that form.
        if (!std::iswdigit(strIndex[i])) {
            strCol = strIndex;
            return S_OK;
        }
    }
    // A number of columns after the list's first column, counted over the whole column text, so
    // that a list starting at AA or later keeps every column in its place.
    CComVariant varIndex(strIndex.GetString());
    const long nOffset = CVariantHelper::VariantToLong(varIndex);
    long long nStart = ColumnNumber(pDetail->strStartCol);
    // A start column without usable letters counts as A. With start column B and index 3 the sum
    // is 2 + 3 = 5, column E; with no start column it is 1 + 3 = 4, column D. Index 0 is the start
    // column itself.
    if (nStart == 0) nStart = 1;
    const long long nColumn = nStart + nOffset;
    // Refuses an index of more than five digits, leading zeros included, and a column beyond XFD,
    // so ColumnLetters is given only columns that a sheet has.
    if (strIndex.GetLength() > 5 || nColumn > kLastColumn) {
        hr = E_INVALIDARG;
        XLS_FAIL(L"GetReportListItemCol", L"ColumnNumber", hr);
        return hr;
    }
    strCol = ColumnLetters(nColumn);
    return S_OK;
}

// Copies pSource to the place right before it and returns the copy in a new wrapper, which the
// caller has to delete. Because each copy lands directly before the source, repeated calls with
// the same source give pages in the order in which they were made.
HRESULT CBomExcel::CopySheetBefore(KrExcelWorksheets* pSheets, KrExcelWorksheet* pSource,
                                   KrExcelWorksheet** ppCopy) {
    *ppCopy = nullptr;
    pSource->Copy(SheetArgument(pSource), Omitted());
    LPDISPATCH pSourceDisp = pSource->GetDispatch();
    const LONG nCount = pSheets->GetCount();
    // The copy pushes the source one place on, so the source is at 2 or later and the copy one
    // before it. A source that was third is now fourth, and the copy is the third sheet.
    for (LONG i = 2; i <= nCount; ++i) {
        KrExcelWorksheet* pSheet = pSheets->GetItem(Index(i));
        CPtrAutoClean<KrExcelWorksheet> sheetGuard(&pSheet);
        if (pSheet->GetDispatch() != pSourceDisp) continue;
        *ppCopy = pSheets->GetItem(Index(i - 1));
        return S_OK;
    }
    // Without the copy there is no sheet to go on with: writing on any other would mix pages.
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// Reads the list area of the template. "B5:H24" gives start column B, row 5, end column H, row 24;
// both rows belong to the area. On failure detail may already hold one of the two ends.
HRESULT CBomExcel::GetLocationDetail(LOCATION_DETAIL& detail) {
    CComPtr<IKrMetaReportTemplate> pKrMetaReportTemplate;
    HRESULT hr = m_pEngier->get_template(&pKrMetaReportTemplate);
    // A success without an object is turned into an error here, so that the one check below covers
    // both cases.
    if (SUCCEEDED(hr) && !pKrMetaReportTemplate) hr = E_POINTER;
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CBomExcel::GetLocationDetail failed at  m_pEngier->get_template<0x%x>\n", hr);
        return hr;
    }
    CComPtr<IKrMetaReportList> pKrMetaReportList;
    hr = pKrMetaReportTemplate->get_report_list(&pKrMetaReportList);
    if (SUCCEEDED(hr) && !pKrMetaReportList) hr = E_POINTER;
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CBomExcel::GetLocationDetail failed at  pKrMetaReportTemplate->get_report_list<0x%x>\n",
            hr);
        return hr;
    }
    CComBSTR bstrLocation;
    hr = pKrMetaReportList->get_location(&bstrLocation);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CBomExcel::GetLocationDetail failed at  pKrMetaReportList->get_location<0x%x>\n", hr);
        return hr;
    }
    std::vector<CString> parts;
    CStringHelper::SplitString(bstrLocation, L":", parts);
    // If the plain colon does not split the text in two, the full-width colon U+FF1A is tried,
    // which East Asian input methods produce.
    if (parts.size() < 2) {
        parts.clear();
        CStringHelper::SplitString(bstrLocation, L"\xFF1A", parts);
    }
    // Both ends need a row: an area without one has no rows to write into.
    bool bStart = false, bEnd = false;
    // What stands before the first digit is the column, the digits from there on are the row. "5"
    // alone gives an empty column and row 5. An end without digits or with row 0 is passed over,
    // leaves its flag false and so makes the whole area invalid below.
    for (size_t n = 0; n < parts.size() && n < 2; ++n) {
        const CString& part = parts[n];
        int nDigit = -1;
        for (int i = 0; i < part.GetLength(); ++i) {
            if (part[i] >= L'0' && part[i] <= L'9') {
                nDigit = i;
                break;
            }
        }
        if (nDigit < 0) continue;
        const ULONG nRow = static_cast<ULONG>(wcstoul(part.GetString() + nDigit, nullptr, 10));
        if (nRow == 0) continue;
        if (n == 0) {
            detail.strStartCol = part.Left(nDigit);
            detail.nStartRow = nRow;
            bStart = true;
        } else {
            detail.strEndCol = part.Left(nDigit);
            detail.nEndRow = nRow;
            bEnd = true;
        }
    }
    if (!bStart || !bEnd || detail.nStartRow > 1048576) {
        hr = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        g_log.Print(1, L"---- CBomExcel::GetLocationDetail failed at  %s<0x%x>\n",
                    L"pKrMetaReportList->get_location", hr);
        return hr;
    }
    // An end row that is not below the start row is replaced by one 20 rows further down. "B5:H5"
    // becomes rows 5 to 25, which are 21 rows for each page.
    if (detail.nEndRow <= detail.nStartRow) detail.nEndRow = detail.nStartRow + 20;
    return S_OK;
}

// --- Template cells ---------------------------------------------------------------------------------

// The template and its cells; no template leaves the list empty.
HRESULT CBomExcel::GetTemplateCells(const wchar_t* op, CComPtr<IKrMetaReportTemplate>& pKrMetaReportTemplate,
                                    std::list<CAdapt<CComPtr<IDispatch>>>& lstCells) {
    // A null template is passed on as S_OK with an empty list, so callers have to test the pointer
    // as well as the result.
    HRESULT hr = m_pEngier->get_template(&pKrMetaReportTemplate);
    if (FAILED(hr)) {
        XLS_FAIL(op, L"m_pEngier->get_template", hr);
        return hr;
    }
    if (!pKrMetaReportTemplate) return S_OK;
    CComVariant varCells;
    hr = pKrMetaReportTemplate->get_all_report_cells(&varCells);
    if (FAILED(hr)) {
        XLS_FAIL(op, L"pKrMetaReportTemplate->get_all_report_cells", hr);
        return hr;
    }
    hr = CArrHelper::Var2List(varCells, lstCells);
    if (FAILED(hr)) {
        XLS_FAIL(op, L"CArrHelper::Var2List", hr);
        return hr;
    }
    return S_OK;
}

// Writes every template cell of one object, its link first where it has one, into each sheet.
HRESULT CBomExcel::WriteTemplateCells(const wchar_t* op,
                                      const std::list<CAdapt<CComPtr<IDispatch>>>& lstCells,
                                      IKrOtlObject* pObject, const std::list<KrExcelWorksheet*>& lstSheets) {
    // Value and link are worked out once for a cell and then written to all the sheets, so the
    // number of sheets adds no further script or property calls. The first failure ends the work;
    // cells written up to then stay written.
    HRESULT hr = S_OK;
    for (auto itr = lstCells.begin(); itr != lstCells.end(); ++itr) {
        CComPtr<IKrMetaReportCell> pKrMetaReportCell;
        hr = (*itr).m_T->QueryInterface(__uuidof(IKrMetaReportCell),
                                        reinterpret_cast<void**>(&pKrMetaReportCell));
        if (FAILED(hr)) {
            XLS_FAIL(op, L"(*itr).m_T->QueryInterface", hr);
            return hr;
        }
        CComBSTR bstrLocation;
        hr = pKrMetaReportCell->get_location(&bstrLocation);
        if (FAILED(hr)) {
            XLS_FAIL(op, L"pKrMetaReportCell->get_location", hr);
            return hr;
        }
        CComVariant value;
        hr = m_pBomCommon->GetCellValue(pObject, pKrMetaReportCell, value);
        if (FAILED(hr)) {
            XLS_FAIL(op, L"m_pBomCommon->GetCellValue", hr);
            return hr;
        }
        CComVariant varLink;
        // For a null object this gives an empty link, so such a cell gets its value alone.
        hr = GetXlsCellItemHyLink(pObject, pKrMetaReportCell, &varLink);
        if (FAILED(hr)) {
            XLS_FAIL(op, L"GetXlsCellItemHyLink", hr);
            return hr;
        }
        const CString strLocation(bstrLocation);
        for (KrExcelWorksheet* pSheet : lstSheets) {
            hr = WriteLinkAndValue(op, strLocation, pSheet, &varLink, &value);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

// A cell's link, where it has one, then its value.
HRESULT CBomExcel::WriteLinkAndValue(const wchar_t* op, LPCWSTR pszCell, KrExcelWorksheet* pSheet,
                                     VARIANT* pLink, VARIANT* pValue) {
    // The order matters: when a hyperlink is added to an empty cell, Excel shows the address as
    // the cell's text, and the value written afterwards replaces it.
    HRESULT hr = S_OK;
    if (!ReadsAsNoText(*pLink)) {
        hr = WriteXlsHyLink(pszCell, pSheet, pLink);
        if (FAILED(hr)) {
            XLS_FAIL(op, L"WriteXlsHyLink", hr);
            return hr;
        }
    }
    hr = WriteRangVal(pszCell, pSheet, pValue);
    if (FAILED(hr)) {
        XLS_FAIL(op, L"WriteRangVal", hr);
        return hr;
    }
    return S_OK;
}

// Writes the template's single cells for the report's entry object, the same values on every sheet
// of the list.
HRESULT CBomExcel::WriteXlsCell(std::list<KrExcelWorksheet*>& lstSheets) {
    const wchar_t* op = L"WriteXlsCell";
    CComPtr<IKrMetaReportTemplate> pKrMetaReportTemplate;
    std::list<CAdapt<CComPtr<IDispatch>>> lstCells;
    HRESULT hr = GetTemplateCells(op, pKrMetaReportTemplate, lstCells);
    if (FAILED(hr) || !pKrMetaReportTemplate) return hr;
    CComPtr<IKrCslReportEntryObject> pKrCslReportEntryObject;
    hr = m_pEngier->get_entry_object(&pKrCslReportEntryObject);
    if (SUCCEEDED(hr) && !pKrCslReportEntryObject) hr = E_POINTER;
    if (FAILED(hr)) {
        XLS_FAIL(op, L"m_pEngier->get_entry_object", hr);
        return hr;
    }
    CComPtr<IKrOtlObject> pRoot;
    hr = pKrCslReportEntryObject->get_contained_object(&pRoot);
    if (FAILED(hr)) {
        XLS_FAIL(op, L"pKrCslReportEntryObject->get_contained_object", hr);
        return hr;
    }
    return WriteTemplateCells(op, lstCells, pRoot, lstSheets);
}

// Writes the template's cells for the object of one result item on its sheet, then names the
// sheet. The name comes from the script LevelSheetName.txt in the template's folder if there is
// one, else from the object's IdentityNo property. An item without an object keeps the name that
// the sheet got when it was copied.
HRESULT CBomExcel::WriteXlsCellByLevel(KrExcelWorksheets* pSheets, KrExcelWorksheet* pSheet,
                                       IKrCslReportResultItem* pItem) {
    const wchar_t* op = L"WriteXlsCellByLevel";
    CComPtr<IKrMetaReportTemplate> pKrMetaReportTemplate;
    std::list<CAdapt<CComPtr<IDispatch>>> lstCells;
    HRESULT hr = GetTemplateCells(op, pKrMetaReportTemplate, lstCells);
    if (FAILED(hr) || !pKrMetaReportTemplate) return hr;
    CComPtr<IKrOtlObject> pObject;
    hr = pItem->get_contained_object(&pObject);
    if (FAILED(hr)) {
        XLS_FAIL(op, L"_pItem->get_contained_object", hr);
        return hr;
    }
    // The cells are written before the naming, so the script is handed a sheet that already shows
    // the item's values.
    hr = WriteTemplateCells(op, lstCells, pObject, {pSheet});
    if (FAILED(hr)) return hr;
    if (!pObject) return S_OK;
    CComBSTR bstrTemplateName;
    hr = pKrMetaReportTemplate->get_name(&bstrTemplateName);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"pKrMetaReportTemplate->get_name", hr);
        return hr;
    }
    CString strConfig;
    hr = CSystemPathHelper::GetApplicationConfigPath(L"", strConfig);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"CSystemPathHelper::GetApplicationConfigPath", hr);
        return hr;
    }
    CString strTitle, strExt;
    CFilePathHelper::SplitFileName(CString(bstrTemplateName), strTitle, strExt);
    const CString strScript = strConfig + L"\\script\\Report\\" + strTitle + L"\\LevelSheetName.txt";
    CString strName;
    if (!CFilePathHelper::FilePathExists(strScript)) {
        CComVariant varId;
        hr = COtlObjectRef(pObject).GetPropertyValue(L"IdentityNo", varId);
        if (FAILED(hr)) {
            XLS_FAIL(op, L"ObjRef.GetPropertyValue", hr);
            return hr;
        }
        strName = CVariantHelper::VariantToString(varId);
    } else {
        ScriptEngineHelper ScriptEngine;
        hr = ScriptEngine.InitFunc(strScript, L"LevelSheetName");
        if (FAILED(hr)) {
            XLS_DIAG(op, L"ScriptEngine->InitFunc", hr);
            return hr;
        }
        VARIANT* pArgs = new VARIANT[3];
        for (int i = 0; i < 3; ++i) VariantInit(&pArgs[i]);
        CVARIANTArrayAutoClean argsGuard(&pArgs, 3);
        pArgs[0].vt = VT_DISPATCH;
        pArgs[0].pdispVal = pObject.p;
        // The variant needs a reference of its own, since clearing a dispatch variant releases
        // one. The sheet's pointer below is treated in the same way.
        pObject.p->AddRef();
        pArgs[1].vt = VT_BSTR;
        // A template without a name is passed to the script as an empty string rather than a null
        // one.
        pArgs[1].bstrVal = SysAllocString(bstrTemplateName ? bstrTemplateName.m_str : L"");
        pArgs[2].vt = VT_DISPATCH;
        pArgs[2].pdispVal = pSheet->GetDispatch();
        if (pArgs[2].pdispVal) pArgs[2].pdispVal->AddRef();
        DISPPARAMS params = {pArgs, nullptr, 3, 0};
        CComVariant result;
        hr = ScriptEngine.Invoke(L"LevelSheetName", &params, &result);
        if (FAILED(hr)) {
            XLS_DIAG(op, L"ScriptEngine.Invoke", hr);
            return hr;
        }
        strName = CVariantHelper::VariantToString(result);
        ScriptEngine.Clear();
    }
    if (strName.IsEmpty()) return S_OK;
    // The suffix is added to the base each time, not to the last attempt: "A100", then "A100_1",
    // then "A100_2". Every change restarts the search, because the new name may clash with a sheet
    // already passed. Each clash uses up one number, so the loop comes to an end.
    const CString strBase = strName;
    int n = 1;
    const LONG nCount = pSheets->GetCount();
    for (LONG i = 1; i <= nCount; ++i) {
        KrExcelWorksheet* pOther = pSheets->GetItem(Index(i));
        CPtrAutoClean<KrExcelWorksheet> otherGuard(&pOther);
        // Excel takes sheet names that differ only in case for the same name, hence the comparison
        // without case.
        if (pOther->GetName().CompareNoCase(strName) != 0) continue;
        strName.Format(L"%s_%d", strBase.GetString(), n);
        ++n;
        i = 0;  // from the first sheet again
    }
    // This also checks the name against those handed out since Init and does the actual renaming.
    GetUniqueSheetName(pSheet, strName);
    return S_OK;
}

// --- List rows ------------------------------------------------------------------------------------

HRESULT CBomExcel::WriteListRow(const wchar_t* op, KrExcelWorksheet* pSheet, LOCATION_DETAIL* pDetail,
                                ULONG nRow, int nRowNumber, IKrCslReportResultItem* pItem,
                                std::list<CAdapt<CComPtr<IDispatch>>>& lstItems, SameResultMap& mapWritten) {
    // Writes one result item as one row, item by item of the template's list. For each it finds
    // the column, asks for the value and the link, and then writes through the sheet's shared
    // range where the column has a plain number, or through the cell's name where it has none.
    HRESULT hr = S_OK;
    // The row number's digits, for the cell names ("B17") of the cells that need one.
    wchar_t szRow[12];
    // The digits are put in from the right: for row 17 first the 7, then the 1 before it, and
    // pszRow ends up at "17". Twelve places are enough for the ten digits of a 32-bit number and
    // the end mark; the do loop makes sure that row 0 gives "0".
    wchar_t* pszRow = szRow + 11;
    *pszRow = L'\0';
    unsigned nDigits = static_cast<unsigned>(nRow);
    do {
        *--pszRow = static_cast<wchar_t>(L'0' + nDigits % 10);
        nDigits /= 10;
    } while (nDigits != 0);
    size_t nItem = 0;
    CComVariant varLink;                 // emptied for every cell
    KrExcelRange* pRowsRange = nullptr;  // the sheet's, taken at the first plain column
    for (auto itr = lstItems.begin(); itr != lstItems.end(); ++itr, ++nItem) {
        IDispatch* pKey = (*itr).m_T;
        // The quickest way to a column is its place in the list, as remembered from an earlier
        // row. The key is compared too, so a list in another order falls back to the map instead
        // of using a wrong column.
        const CListColumn* pColumn =
            nItem < m_vecRowColumns.size() && m_vecRowColumns[nItem]->pKey == pKey ? m_vecRowColumns[nItem] : nullptr;
        auto known = m_mapListColumn.end();
        if (pColumn == nullptr) known = m_mapListColumn.find(pKey);
        // A remembered column is made anew when the list starts in another column, because an
        // index of digits counts from there.
        if (pColumn == nullptr &&
            (known == m_mapListColumn.end() || known->second.strStartCol != pDetail->strStartCol)) {
            CListColumn one;
            hr = pKey->QueryInterface(__uuidof(IKrMetaReportListItem), reinterpret_cast<void**>(&one.pItem));
            if (FAILED(hr)) {
                XLS_FAIL(op, L"(*itr).m_T->QueryInterface", hr);
                return hr;
            }
            hr = GetReportListItemCol(one.pItem, pDetail, one.strCol);
            if (FAILED(hr)) {
                XLS_FAIL(op, L"GetReportListItemCol", hr);
                return hr;
            }
            // pItem keeps the list item alive as long as the entry exists, so its address cannot
            // turn up as the key of a different item.
            one.pKey = pKey;
            one.strStartCol = pDetail->strStartCol;
            // hr still holds the answer of GetReportListItemCol. An item without a column is
            // remembered as such, and later rows skip it without asking again.
            one.bColumn = hr != S_FALSE;
            // Capital letters only (as B or AB): such a column is written by its number.
            bool bLetters = one.bColumn && one.strCol.GetLength() >= 1 && one.strCol.GetLength() <= 3;
            for (int i = 0; bLetters && i < one.strCol.GetLength(); ++i)
                bLetters = one.strCol[i] >= L'A' && one.strCol[i] <= L'Z';
            const long long nNumber = bLetters ? ColumnNumber(one.strCol) : 0;
            // A number of 0 means that the cell has to be addressed by name. This is the case for
            // "$C", for small letters, and for letters beyond the last column, such as "ZZZ" with
            // 18278.
            one.nColumn = nNumber <= kLastColumn ? static_cast<LONG>(nNumber) : 0;
            // Replacing an entry does not move it in the map, so pointers to it that are already
            // in m_vecRowColumns stay good.
            known = m_mapListColumn.insert_or_assign(pKey, one).first;
        }
        if (pColumn == nullptr) {
            pColumn = &known->second;
            // Kept for the next rows when it is the item's first place in this list.
            if (nItem == m_vecRowColumns.size()) m_vecRowColumns.push_back(pColumn);
        }
        const CListColumn& column = *pColumn;
        if (!column.bColumn) continue;
        IKrMetaReportListItem* pKrMetaReportListItem = column.pItem;
        // The column's letters and the row number, made only for a cell that needs its name;
        // built on the stack for the usual column letters, without an allocation.
        wchar_t szCell[40];
        CString strLongCell;
        auto cellName = [&]() -> LPCWSTR {
            const CString& strCol = column.strCol;
            const int nColLength = strCol.GetLength();
            // At most 23 characters of the column, ten digits and the end mark make 34, within the
            // 40 of the buffer. The returned pointer is good for this cell only, as both buffers
            // are made new for the next one.
            if (nColLength < 24) {
                wmemcpy(szCell, strCol.GetString(), static_cast<size_t>(nColLength));
                wcscpy(szCell + nColLength, pszRow);
                return szCell;
            }
            strLongCell = strCol;
            strLongCell += pszRow;
            return strLongCell;
        };
        CComVariant value;
        hr = m_pBomCommon->GetResultValue(nRowNumber, pItem, pKrMetaReportListItem, &value, &mapWritten);
        if (FAILED(hr)) {
            XLS_FAIL(op, L"m_pBomCommon->GetResultValue", hr);
            return hr;
        }
        // A column that earlier rows found to give no links is not asked again (see there).
        hr = GetListItemHyLink(pKrMetaReportListItem, pItem, &varLink, column.pLink);
        // S_FALSE, the answer for a result item without an object, is no failure: the link is then
        // empty and the value is still written.
        if (FAILED(hr)) {
            XLS_FAIL(op, L"GetXlsListItemHyLink", hr);
            return hr;
        }
        // The slower way by name serves columns without a number and rows outside the sheet's
        // range.
        if (column.nColumn == 0 || nRow == 0 || nRow > kLastRow) {
            hr = WriteLinkAndValue(op, cellName(), pSheet, &varLink, &value);
            if (FAILED(hr)) return hr;
            continue;
        }
        // A plain column: its value goes through one range of the sheet (its cell A1), the cell
        // given by the row and column number, rather than through a range made for every cell.
        if (!ReadsAsNoText(varLink)) {
            hr = WriteXlsHyLink(cellName(), pSheet, &varLink);
            if (FAILED(hr)) {
                XLS_FAIL(op, L"WriteXlsHyLink", hr);
                return hr;
            }
        }
        if (ReadsAsNoText(value)) continue;
        // Rows go far beyond 32767, the largest VT_I2, so the numbers are passed as VT_I4. As the
        // range is cell A1, they are the sheet's own: row 17, column 2 is B17.
        VARIANT row{}, col{};
        row.vt = VT_I4;
        row.lVal = static_cast<LONG>(nRow);
        col.vt = VT_I4;
        col.lVal = column.nColumn;
        // On a change of sheet RowsRange also empties m_vecRowColumns. The current column is not
        // affected, since it is a reference into the map; the rest of this row is looked up there,
        // and the next row fills the shortcuts again.
        if (pRowsRange == nullptr) pRowsRange = RowsRange(pSheet);
        pRowsRange->SetItem(row, col, value);
    }
    return S_OK;
}

namespace {

// What both list writers read before the rows: the columns, the result set, its size, the merge
// flag and a begun progress window.
struct ListPreparation {
    std::list<CAdapt<CComPtr<IDispatch>>> lstItems;
    CComPtr<IKrCslReportResultSet> pResultSet;
    LONG nCount = 0;
    VARIANT_BOOL bMerge = VARIANT_FALSE;
    CComPtr<IKrWaitProgress> pWait;
};

}  // namespace

// Needs hr and op in the function that uses it and returns from that function on failure. The two
// list writers below use it as well.
#define PREPARE_STEP(step)      \
    if (FAILED(hr)) {           \
        XLS_FAIL(op, step, hr); \
        return hr;              \
    }

// Reads and begins what ListPreparation holds; S_FALSE when bStopWhenEmpty and the result set is
// empty (then nothing more is read and no progress window is made).
static HRESULT PrepareList(const wchar_t* op, IKrCslReportEngine* pEngine, CBomCommon* pCommon,
                           bool bStopWhenEmpty, ListPreparation& prep) {
    CComPtr<IKrMetaReportTemplate> pKrMetaReportTemplate;
    HRESULT hr = pEngine->get_template(&pKrMetaReportTemplate);
    if (SUCCEEDED(hr) && !pKrMetaReportTemplate) hr = E_POINTER;
    PREPARE_STEP(L"m_pEngier->get_template");
    CComPtr<IKrMetaReportList> pKrMetaReportList;
    hr = pKrMetaReportTemplate->get_report_list(&pKrMetaReportList);
    if (SUCCEEDED(hr) && !pKrMetaReportList) hr = E_POINTER;
    PREPARE_STEP(L"pKrMetaReportTemplate->get_report_list");
    CComBSTR bstrLocation;
    hr = pKrMetaReportList->get_location(&bstrLocation);
    PREPARE_STEP(L"pKrMetaReportList->get_location");
    CComVariant varItems;
    hr = pKrMetaReportList->get_all_items(&varItems);
    PREPARE_STEP(L"pKrMetaReportList->get_all_items");
    hr = CArrHelper::Var2List(varItems, prep.lstItems);
    PREPARE_STEP(L"CArrHelper::Var2List");
    hr = pEngine->get_result_set(&prep.pResultSet);
    if (SUCCEEDED(hr) && !prep.pResultSet) hr = E_POINTER;
    PREPARE_STEP(L"m_pEngier->get_result_set");
    hr = prep.pResultSet->get_result_item_count(&prep.nCount);
    PREPARE_STEP(L"pKrCslReportResultSet->get_result_item_count");
    // A negative count is treated like an empty result. WriteXlsListByLevel passes false, so with
    // it an empty set still runs through the remaining steps and the writer's loop simply has
    // nothing to do.
    if (prep.nCount <= 0 && bStopWhenEmpty) return S_FALSE;
    hr = pCommon->GetSameResultMergeFlag(pKrMetaReportTemplate, &prep.bMerge);
    PREPARE_STEP(L"m_pBomCommon->GetSameResultMergeFlag");
    hr = prep.pWait.CoCreateInstance(CLSID_KrWaitProgress);
    PREPARE_STEP(L"pWait.CreateInstance");
    CString strWait;
    {
        // The block keeps the switch of resources to the loading of this one text and ends it
        // before the next call.
        CResourceHandleSwitch resourceSwitch;
        strWait.LoadString(IDS_BOM_OUTPUT_WAIT);
    }
    hr = prep.pWait->create(CComBSTR(strWait.GetString()), 0, prep.nCount, -1, 0);
    PREPARE_STEP(L"pWait->create");
    hr = prep.pWait->begin_wait();
    PREPARE_STEP(L"pWait->begin_wait");
    return S_OK;
}

// Writes all result items as one list, starting on pFirstSheet and adding pages when the area is
// full. A page made here is added to pWritten and to pOwned; pFirstSheet is added to neither, so
// the caller has to account for it.
HRESULT CBomExcel::WriteXlsList(KrExcelWorksheets* pSheets, KrExcelWorksheet* pFirstSheet,
                                LOCATION_DETAIL* pDetail, KrExcelWorksheet* pTemplateSheet,
                                std::list<KrExcelWorksheet*>* pWritten,
                                std::list<KrExcelWorksheet*>* pOwned) {
    const wchar_t* op = L"WriteXlsList";
    ForgetRowsRange();
    ListPreparation prep;
    HRESULT hr = PrepareList(op, m_pEngier, m_pBomCommon, true, prep);
    // S_FALSE from the preparation means that there are no rows. The caller gets a plain success,
    // and no sheet has been copied.
    if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;
    SameResultMap mapWritten;
    CBomExcelSpaceRowControl BomExcelSpaceRowControl(m_pEngier);

    // Every further page is a copy of the template sheet as it was before any row. When the
    // template sheet itself takes the first rows, the pages are copied from a copy of it made now,
    // right behind it, so that each page follows the one before and carries no rows of another.
    KrExcelWorksheet* pSource = pTemplateSheet;
    KrExcelWorksheet* pPristine = nullptr;
    CPtrAutoClean<KrExcelWorksheet> pristineGuard(&pPristine);
    // With template sheet T as the first sheet, the copy P gives the order T, P. A second page is
    // copied to the place before P and a third likewise, so the order becomes T, page 2, page 3,
    // P, and P is deleted at the end. If the first sheet is another one, the pages are placed
    // before the template sheet itself.
    if (pFirstSheet->GetDispatch() == pTemplateSheet->GetDispatch()) {
        VARIANT after = SheetArgument(pTemplateSheet);
        pTemplateSheet->Copy(Omitted(), after);
        const LONG nSheets = pSheets->GetCount();
        // The copy was placed behind the template sheet, so that sheet cannot be the last one, and
        // i + 1 is within the count.
        for (LONG i = 1; i < nSheets && pPristine == nullptr; ++i) {
            KrExcelWorksheet* pSheet = pSheets->GetItem(Index(i));
            CPtrAutoClean<KrExcelWorksheet> sheetGuard(&pSheet);
            if (pSheet->GetDispatch() == pTemplateSheet->GetDispatch())
                pPristine = pSheets->GetItem(Index(i + 1));
        }
        if (pPristine == nullptr) {
            hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
            XLS_FAIL(op, L"pTemplateSheet->Copy", hr);
            return hr;
        }
        pSource = pPristine;
    }

    KrExcelWorksheet* pCurSheet = pFirstSheet;
    // nRowNumber counts the rows written over all pages and is passed on for the values;
    // nRowOffset is the place within the current page, starts at 0 and includes blank rows.
    int nRowNumber = 0;
    long nRowOffset = 0;
    CComPtr<IKrCslReportResultItem> pPrevItem;
    // The rows' quantities are worked out once each, for these rows only.
    struct KeptQuantities {
        CBomCommon* pCommon;
        explicit KeptQuantities(CBomCommon* p) : pCommon(p) { pCommon->KeepQuantities(true); }
        // Done in the destructor so that the many early returns in the loop also switch the
        // keeping off.
        ~KeptQuantities() { pCommon->KeepQuantities(false); }
    } keptQuantities(m_pBomCommon);
    for (LONG i = 0; i < prep.nCount; ++i) {
        // Stepped before anything can be skipped, so merged items move the progress on as well.
        prep.pWait->step_it();
        CComPtr<IKrCslReportResultItem> pItem;
        hr = prep.pResultSet->get_result_item(i, &pItem);
        if (SUCCEEDED(hr) && !pItem) hr = E_POINTER;
        PREPARE_STEP(L"pKrCslReportResultSet->get_result_item");
        CString strKey;
        hr = m_pBomCommon->CreateResultItemKeyVal(pItem, strKey);
        PREPARE_STEP(L"m_pBomCommon->CreateResultItemKeyVal");
        // With merging on, an item whose key has been written gets no row. This comes before the
        // counter, so the numbers stay without gaps: for the keys A, B, A there are rows 1 and 2,
        // and the third item is left out.
        if (prep.bMerge && mapWritten.find(strKey) != mapWritten.end()) continue;
        ++nRowNumber;
        long nSpace = 0;
        // The previous item is the last one that got a row, not one left out by merging.
        hr = BomExcelSpaceRowControl.ComputeSpaceRow(pItem, pPrevItem, &nSpace);
        // The script may have changed the data behind the kept quantities, even when it failed, so
        // they are dropped before the result is looked at.
        if (BomExcelSpaceRowControl.m_bHasScript) m_pBomCommon->ForgetQuantities();
        PREPARE_STEP(L"BomExcelSpaceRowControl.ComputeSpaceRow");
        nRowOffset += nSpace;
        pPrevItem = pItem;
        // The end row still belongs to the page. With rows 5 to 24, offset 19 is row 24 and fits,
        // while offset 20 is row 25 and starts a new page. The offset then goes back to 0, so
        // blank rows due before this item are not repeated at the top of the new page.
        if (static_cast<unsigned long long>(pDetail->nStartRow) + nRowOffset > pDetail->nEndRow) {
            KrExcelWorksheet* pCopy = nullptr;
            hr = CopySheetBefore(pSheets, pSource, &pCopy);
            if (FAILED(hr)) {
                XLS_FAIL(op, L"KrExcelWorksheet::Copy", hr);
                return hr;
            }
            pOwned->push_back(pCopy);
            pWritten->push_back(pCopy);
            pCurSheet = pCopy;
            nRowOffset = 0;
        }
        hr = WriteListRow(op, pCurSheet, pDetail, pDetail->nStartRow + static_cast<ULONG>(nRowOffset),
                          nRowNumber, pItem, prep.lstItems, mapWritten);
        if (FAILED(hr)) return hr;
        // Entered only after the row is written, so that GetResultValue saw nothing but earlier
        // items in the map. Without merging, several items can collect under one key. strKey is
        // moved from and must not be used after this.
        mapWritten[std::move(strKey)].push_back(CAdapt<CComPtr<IKrCslReportResultItem>>(pItem));
        ++nRowOffset;
    }
    // The shared range is let go before the spare copy is deleted and before the caller goes on
    // with the sheets.
    ForgetRowsRange();
    if (pPristine != nullptr) pPristine->Delete();
    return S_OK;
}

// Makes sheets for every result item that has children: the template's single cells show the item,
// the list rows show its children. An item with many children gets several sheets, each a copy of
// pTemplateSheet, which itself takes no rows and so stays clear for the next copy.
HRESULT CBomExcel::WriteXlsListByLevel(KrExcelWorksheets* pSheets, LOCATION_DETAIL* pDetail,
                                       KrExcelWorksheet* pTemplateSheet) {
    const wchar_t* op = L"WriteXlsListByLevel";
    ForgetRowsRange();
    ListPreparation prep;
    HRESULT hr = PrepareList(op, m_pEngier, m_pBomCommon, false, prep);
    if (FAILED(hr)) return hr;
    SameResultMap mapWritten;
    CBomExcelSpaceRowControl BomExcelSpaceRowControl(m_pEngier);

    for (LONG i = 0; i < prep.nCount; ++i) {
        prep.pWait->step_it();
        CComPtr<IKrCslReportResultItem> pItem;
        hr = prep.pResultSet->get_result_item(i, &pItem);
        if (SUCCEEDED(hr) && !pItem) hr = E_POINTER;
        PREPARE_STEP(L"pKrCslReportResultSet->get_result_item");
        LONG nNext = 0;
        hr = pItem->get_next_result_item_count(&nNext);
        PREPARE_STEP(L"pKrCslReportResultItem->get_next_result_item_count");
        // An item without children gets no sheet of its own; it can still appear as a row on its
        // parent's sheet.
        if (nNext <= 0) continue;
        CString strKey;
        hr = m_pBomCommon->CreateResultItemKeyVal(pItem, strKey);
        PREPARE_STEP(L"m_pBomCommon->CreateResultItemKeyVal");
        // Merging works on the parents here: a second item with the same key gets no sheets. The
        // children are not compared with one another.
        if (prep.bMerge && mapWritten.find(strKey) != mapWritten.end()) continue;

        std::list<KrExcelWorksheet*> lstLevelSheets;
        // The guard holds the list itself, so pages added further down are covered too. It ends
        // with this item, and pCurSheet must not be used beyond that.
        CListAutoClean<KrExcelWorksheet> levelSheetsGuard(lstLevelSheets);
        KrExcelWorksheet* pCurSheet = nullptr;
        hr = CopySheetBefore(pSheets, pTemplateSheet, &pCurSheet);
        if (FAILED(hr)) {
            XLS_FAIL(op, L"KrExcelWorksheet::Copy", hr);
            return hr;
        }
        lstLevelSheets.push_back(pCurSheet);
        hr = WriteXlsCellByLevel(pSheets, pCurSheet, pItem);
        PREPARE_STEP(L"WriteXlsCellByLevel");
        // The engine and the sort script have to be in place before the first insert, because a
        // multiset compares its elements while it is being filled.
        CStaticSortCompareResultItem::m_Instance->m_pEngine = m_pEngier;
        hr = CStaticSortCompareResultItem::m_Instance->InitScript();
        PREPARE_STEP(L"CStaticSortCompareResultItem::Instance()->InitScript");
        // A multiset keeps children that compare as equal, in the order they were inserted, where
        // a set would lose all but one of them.
        std::multiset<CAdapt<CComPtr<IKrCslReportResultItem>>, CSortComparetResultItem> setNext;
        for (LONG j = 0; j < nNext; ++j) {
            CComPtr<IKrCslReportResultItem> pNext;
            hr = pItem->get_next_result_item(j, &pNext);
            if (SUCCEEDED(hr) && !pNext) hr = E_POINTER;
            PREPARE_STEP(L"pKrCslReportResultItem->get_next_result_item");
            setNext.insert(CAdapt<CComPtr<IKrCslReportResultItem>>(pNext));
        }
        // The numbers start at 1 for each parent and run on over its pages; only the offset goes
        // back at a page break.
        int nRowNumber = 1;
        long nRowOffset = 0;
        for (auto itr = setNext.begin(); itr != setNext.end(); ++itr) {
            if (static_cast<unsigned long long>(pDetail->nStartRow) + nRowOffset > pDetail->nEndRow) {
                hr = CopySheetBefore(pSheets, pTemplateSheet, &pCurSheet);
                if (FAILED(hr)) {
                    XLS_FAIL(op, L"KrExcelWorksheet::Copy", hr);
                    return hr;
                }
                lstLevelSheets.push_back(pCurSheet);
                // A further page repeats the parent's cells. It would also get the same name, so
                // the search in WriteXlsCellByLevel gives it a suffix: after "A100" comes
                // "A100_1".
                hr = WriteXlsCellByLevel(pSheets, pCurSheet, pItem);
                PREPARE_STEP(L"WriteXlsCellByLevel");
                nRowOffset = 0;
            }
            hr = WriteListRow(op, pCurSheet, pDetail, pDetail->nStartRow + static_cast<ULONG>(nRowOffset),
                              nRowNumber, (*itr).m_T, prep.lstItems, mapWritten);
            if (FAILED(hr)) return hr;
            ++nRowNumber;
            ++nRowOffset;
        }
        // The parent is entered after its children, so the map that went with their rows held only
        // parents finished before.
        mapWritten[std::move(strKey)].push_back(CAdapt<CComPtr<IKrCslReportResultItem>>(pItem));
    }
    ForgetRowsRange();
    return S_OK;
}

#undef PREPARE_STEP

// --- Hyperlinks -----------------------------------------------------------------------------------

HRESULT CBomExcel::GetItemHyLink(const wchar_t* op, const wchar_t* pszFolder, IKrOtlObject* pObject,
                                 VARIANT_BOOL bFlag, const CComBSTR& bstrProperty, IDispatch* pArgument,
                                 VARIANT* pHyperLink) {
    // A link has two possible sources. With bFlag set the object makes it itself; otherwise a
    // script does, chosen by folder, class and property. Where a part of that is missing, the
    // method returns S_OK and leaves pHyperLink as it was, so callers have to empty it beforehand.
    COtlObjectRef ObjRef(pObject);
    if (bFlag) {
        CString strLink;
        HRESULT hr = ObjRef.CreateQelLink(L"1", strLink, 1);
        if (FAILED(hr)) {
            XLS_DIAG(op, L"ObjRef.CreateQelLink", hr);
            return hr;
        }
        CVariantHelper::StringToVariant(strLink, VT_BSTR, *pHyperLink);
        return S_OK;
    }
    HRESULT hr = S_OK;
    // The scripts' root is put together at the first need and kept until Init empties it. It uses
    // the template's name whole, unlike the scripts for sheet names, whose folder is the name
    // without its extension.
    if (m_strHyperLinkRoot.IsEmpty()) {
        CString strConfig;
        hr = CSystemPathHelper::GetApplicationConfigPath(L"", strConfig);
        if (FAILED(hr)) {
            XLS_DIAG(op, L"CSystemPathHelper::GetApplicationConfigPath", hr);
            return hr;
        }
        CComPtr<IKrMetaReportTemplate> pTemp;
        hr = m_pEngier->get_template(&pTemp);
        if (SUCCEEDED(hr) && !pTemp) hr = E_POINTER;
        if (FAILED(hr)) {
            XLS_DIAG(op, L"m_pEngier->get_template", hr);
            return hr;
        }
        CComBSTR bstrName;
        hr = pTemp->get_name(&bstrName);
        if (FAILED(hr)) {
            XLS_DIAG(op, L"pTemp->get_name", hr);
            return hr;
        }
        m_strHyperLinkRoot = strConfig + L"\\SCRIPT\\Report\\" + CString(bstrName);
    }
    // Without a property there is no script to look for, whatever the class; nor is there one
    // when the scripts' folder is not there.
    if (bstrProperty.Length() == 0) return S_OK;
    const bool bList = wcscmp(pszFolder, L"\\ListObj\\") == 0;
    // The list and the single cells have separate script folders and so separate marks: -1 not
    // looked up, 0 missing, 1 present. A folder created after the first look is not noticed before
    // the next Init.
    int& nFolder = bList ? m_nListScriptFolder : m_nCellScriptFolder;
    if (nFolder < 0) nFolder = CFilePathHelper::FilePathExists(m_strHyperLinkRoot + pszFolder) ? 1 : 0;
    if (nFolder == 0) return S_OK;
    CComBSTR bstrClass;
    hr = ObjRef.GetClassName(bstrClass);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"ObjRef.GetClassName", hr);
        return hr;
    }
    const wchar_t* pszClass = bstrClass.m_str ? bstrClass.m_str : L"";
    const CHyperLinkScript* pKnown = nullptr;
    // Whether a script file exists is remembered for each combination of folder, class and
    // property, so the disk is asked once and not for every row. The comparison is exact,
    // including case.
    for (const CHyperLinkScript& one : m_lstHyperLinkScript) {
        if (wcscmp(one.pszFolder, pszFolder) == 0 && wcscmp(one.strClass.GetString(), pszClass) == 0 &&
            wcscmp(one.strProperty.GetString(), bstrProperty.m_str) == 0) {
            pKnown = &one;
            break;
        }
    }
    if (pKnown != nullptr && !pKnown->bExists) return S_OK;
    // For class Part and property Name in a list, the file is Part_Hplink_Name.txt in the folder
    // ListObj below the root.
    CString strFile = m_strHyperLinkRoot;
    strFile += pszFolder;
    strFile += bstrClass.m_str ? bstrClass.m_str : L"";
    strFile += L"_Hplink_";
    strFile += bstrProperty.m_str;
    strFile += L".txt";
    if (pKnown == nullptr) {
        // The entry refers to the folder text and does not copy it, so callers have to pass a
        // literal or another text that lives as long as this object.
        m_lstHyperLinkScript.push_back({pszFolder, CString(pszClass), CString(bstrProperty.m_str),
                                        CFilePathHelper::FilePathExists(strFile)});
        if (!m_lstHyperLinkScript.back().bExists) return S_OK;
    }
    ScriptEngineHelper ScriptEngine;
    hr = ScriptEngine.InitFunc(strFile, L"HyperLink");
    if (FAILED(hr)) {
        XLS_DIAG(op, L"ScriptEngine->InitFunc", hr);
        return hr;
    }
    VARIANT* pArgs = new VARIANT[1];
    VariantInit(&pArgs[0]);
    CVARIANTArrayAutoClean argsGuard(&pArgs, 1);
    // The script gets what the caller chose as argument: the object itself for a single cell, the
    // result item for a list row.
    hr = pArgument->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pArgs[0].pdispVal));
    if (FAILED(hr)) {
        XLS_DIAG(op, L"_pItem->QueryInterface", hr);
        return hr;
    }
    pArgs[0].vt = VT_DISPATCH;
    DISPPARAMS params = {pArgs, nullptr, 1, 0};
    if (m_pBomCommon != nullptr) m_pBomCommon->ForgetQuantities();  // the script may change them
    // The result goes straight into the caller's variant, which is why it has to be empty at this
    // point.
    hr = ScriptEngine.Invoke(L"HyperLink", &params, pHyperLink);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"ScriptEngine.Invoke", hr);
        return hr;
    }
    hr = ScriptEngine.Clear();
    if (FAILED(hr)) {
        XLS_DIAG(op, L"ScriptEngine->Clear", hr);
        return hr;
    }
    return S_OK;
}

// Gives the link of a template cell, or an empty variant when there is none or the object is null.
// pHyperLink must be initialised, since it is cleared first.
HRESULT CBomExcel::GetXlsCellItemHyLink(IKrOtlObject* pObject, IKrMetaReportCell* pMetaCell,
                                        VARIANT* pHyperLink) {
    const wchar_t* op = L"GetXlsCellItemHyLink";
    VariantClear(pHyperLink);
    if (pObject == nullptr) return S_OK;
    VARIANT_BOOL bFlag = VARIANT_FALSE;
    HRESULT hr = pMetaCell->get_hyperlink_flag(&bFlag);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"pMetaCell->get_hyperlink_flag", hr);
        return hr;
    }
    CComBSTR bstrProperty;
    // The property's name serves only to find a script, so it is not read when the object makes
    // the link itself.
    if (!bFlag) {
        hr = pMetaCell->get_property_name(&bstrProperty);
        if (FAILED(hr)) {
            XLS_DIAG(op, L"pMetaCell->get_property_name", hr);
            return hr;
        }
    }
    return GetItemHyLink(op, L"\\SelObj\\", pObject, bFlag, bstrProperty, pObject, pHyperLink);
}

// For callers that do not keep the column's link data between calls: the pointer found is thrown
// away, but the entry in m_mapListLink remains for the next call.
HRESULT CBomExcel::GetXlsListItemHyLink(IKrMetaReportListItem* pListItem, IKrCslReportResultItem* pItem,
                                        VARIANT* pHyperLink) {
    CListLink* pLink = nullptr;
    return GetListItemHyLink(pListItem, pItem, pHyperLink, pLink);
}

// pLink is both input and output. It may be null at the first call for a column and then points to
// the entry in m_mapListLink, so that later rows save the search. It is good until Init empties
// that map. S_FALSE means that the result item has no object; the link is empty then.
HRESULT CBomExcel::GetListItemHyLink(IKrMetaReportListItem* pListItem, IKrCslReportResultItem* pItem,
                                     VARIANT* pHyperLink, CListLink*& pLink) {
    const wchar_t* op = L"GetXlsListItemHyLink";
    if (pHyperLink->vt != VT_EMPTY) VariantClear(pHyperLink);
    if (HasNoListLink(pLink)) return S_OK;  // its object is not needed
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = pItem->get_contained_object(&pObject);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"_pItem->get_contained_object", hr);
        return hr;
    }
    if (!pObject) return S_FALSE;
    if (pLink == nullptr) {
        auto known = m_mapListLink.find(pListItem);
        if (known == m_mapListLink.end()) {
            CListLink one;
            hr = pListItem->get_hyperlink_flag(&one.bFlag);
            if (FAILED(hr)) {
                XLS_DIAG(op, L"_pKrMetaReportListItem->get_hyperlink_flag", hr);
                return hr;
            }
            one.pItem = pListItem;
            known = m_mapListLink.emplace(pListItem, one).first;
        }
        pLink = &known->second;
    }
    CListLink& link = *pLink;
    // The name is read once for each entry and bProperty marks that it has been, since an empty
    // name is a valid answer as well.
    if (!link.bFlag && !link.bProperty) {
        hr = pListItem->get_property_name(&link.bstrProperty);
        if (FAILED(hr)) {
            XLS_DIAG(op, L"_pKrMetaReportListItem->get_property_name", hr);
            return hr;
        }
        link.bProperty = true;
    }
    // Without the hyperlink flag the link comes from a script only: none where the column has no
    // property or the list's scripts have no folder, which the first such cell found out.
    if (HasNoListLink(&link)) return S_OK;
    static const CComBSTR kNoProperty;
    // Here the script is handed the result item, not its object, so it can also use what belongs
    // to the row.
    return GetItemHyLink(op, L"\\ListObj\\", pObject, link.bFlag,
                         link.bFlag ? kNoProperty : link.bstrProperty, pItem, pHyperLink);
}

// Adds a hyperlink to one cell by calling the Add method of the sheet's Hyperlinks collection by
// name. Only steps before that call can make this fail.
HRESULT CBomExcel::WriteXlsHyLink(LPCWSTR pszCell, KrExcelWorksheet* pSheet, VARIANT* pHyperLink) {
    const wchar_t* op = L"WriteXlsHyLink";
    CComVariant varCell(pszCell);
    KrExcelRange* pRange = pSheet->GetRange(varCell, varCell);
    CPtrAutoClean<KrExcelRange> rangeGuard(&pRange);
    // The false makes the smart pointer take over the reference it is given instead of adding
    // another, and it is released at the end of the method.
    IDispatchPtr pHyperLinks(pSheet->GetHyperlinks(), false);
    if (pHyperLinks == nullptr) return S_OK;
    LPOLESTR pszName = const_cast<LPOLESTR>(L"Add");
    DISPID dispid = 0;
    HRESULT hr = pHyperLinks->GetIDsOfNames(IID_NULL, &pszName, 1, 0x800, &dispid);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"pHyperLink->GetIDsOfNames", hr);
        return hr;
    }
    VARIANT* pArgs = new VARIANT[2];
    VariantInit(&pArgs[0]);
    VariantInit(&pArgs[1]);
    CVARIANTArrayAutoClean argsGuard(&pArgs, 2);
    // Arguments stand from last to first: element 1 is the Anchor, the cell's range, and element 0
    // is the Address, the link's text.
    pArgs[0].vt = VT_BSTR;
    pArgs[0].bstrVal = SysAllocString(CVariantHelper::VariantToString(*pHyperLink));
    hr = pRange->m_lpDispatch->QueryInterface(__uuidof(IDispatch),
                                              reinterpret_cast<void**>(&pArgs[1].pdispVal));
    if (FAILED(hr)) {
        XLS_DIAG(op, L"rg.m_lpDispatch->QueryInterface", hr);
        return hr;
    }
    pArgs[1].vt = VT_DISPATCH;
    DISPPARAMS params = {pArgs, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    // A link the application refuses leaves the cell without one; the report goes on.
    pHyperLinks->Invoke(dispid, IID_NULL, 0x800, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    // Add returns the new hyperlink as an object, and clearing the variant releases it.
    VariantClear(&result);
    return S_OK;
}

// --- Sheet names and pages ------------------------------------------------------------------------

HRESULT CBomExcel::WriteXlsSheetName(CString strTemplateFile, KrExcelWorksheets* pSheets,
                                     CString strTemplateSheetName, std::list<KrExcelWorksheet*>& lstWritten) {
    // Names the sheets in lstWritten by the script SheetName.txt in the template's folder, or by
    // the template sheet's name and the position when there is no such script. The script is
    // loaded once and called for every sheet.
    const wchar_t* op = L"WriteXlsSheetName";
    CString strConfig;
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strConfig);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"CSystemPathHelper::GetApplicationConfigPath", hr);
        return hr;
    }
    CString strTitle, strExt;
    CFilePathHelper::SplitFileName(strTemplateFile, strTitle, strExt);
    const CString strScript = strConfig + L"\\script\\Report\\" + strTitle + L"\\SheetName.txt";
    ScriptEngineHelper ScriptEngine;
    bool bScript = false;
    if (CFilePathHelper::FilePathExists(strScript)) {
        hr = ScriptEngine.InitFunc(strScript, L"SheetName");
        if (FAILED(hr)) {
            XLS_DIAG(op, L"ScriptEngine->InitFunc", hr);
            return hr;
        }
        bScript = true;
    }
    for (KrExcelWorksheet* pSheet : lstWritten) {
        // The position counts all sheets of the workbook from 1, not just those in the list, and
        // the sheet is found by its dispatch pointer.
        const LONG nCount = pSheets->GetCount();
        LONG nPos = 0;
        for (LONG i = 1; i <= nCount && nPos == 0; ++i) {
            KrExcelWorksheet* pOther = pSheets->GetItem(Index(i));
            CPtrAutoClean<KrExcelWorksheet> otherGuard(&pOther);
            if (pOther->GetDispatch() == pSheet->GetDispatch()) nPos = i;
        }
        CString strName;
        if (bScript) {
            VARIANT* pArgs = new VARIANT[3];
            for (int i = 0; i < 3; ++i) VariantInit(&pArgs[i]);
            CVARIANTArrayAutoClean argsGuard(&pArgs, 3);
            pArgs[0].vt = VT_I4;
            pArgs[0].lVal = nPos;
            pArgs[1].vt = VT_BSTR;
            pArgs[1].bstrVal = SysAllocString(strTemplateSheetName);
            if (pSheet->GetDispatch() != nullptr) {
                pSheet->GetDispatch()->QueryInterface(__uuidof(IDispatch),
                                                      reinterpret_cast<void**>(&pArgs[2].pdispVal));
                if (pArgs[2].pdispVal) pArgs[2].vt = VT_DISPATCH;
            }
            DISPPARAMS params = {pArgs, nullptr, 3, 0};
            CComVariant result;
            hr = ScriptEngine.Invoke(L"SheetName", &params, &result);
            if (FAILED(hr)) {
                XLS_DIAG(op, L"ScriptEngine.Invoke", hr);
                return hr;
            }
            strName = CVariantHelper::VariantToString(result);
        } else if (nPos == 1) {
            strName = strTemplateSheetName;
        } else {
            // With the template sheet name "BOM", the first sheet is "BOM", the second "BOM_1" and
            // the third "BOM_2".
            strName.Format(L"%s_%d", strTemplateSheetName.GetString(), static_cast<int>(nPos - 1));
        }
        // An empty answer from the script leaves the sheet's present name.
        if (strName.IsEmpty()) continue;
        // A name used by another sheet gets a "1" at its end, and the search starts over: "BOM",
        // "BOM1", "BOM11". The sheet itself is passed over, so a name it already has does not
        // count as a clash.
        for (LONG i = 1; i <= nCount; ++i) {
            KrExcelWorksheet* pOther = pSheets->GetItem(Index(i));
            CPtrAutoClean<KrExcelWorksheet> otherGuard(&pOther);
            if (pOther->GetDispatch() == pSheet->GetDispatch()) continue;
            if (pOther->GetName().CompareNoCase(strName) != 0) continue;
            strName += L"1";
            i = 0;
        }
        GetUniqueSheetName(pSheet, strName);
    }
    if (bScript) {
        hr = ScriptEngine.Clear();
        if (FAILED(hr)) {
            XLS_DIAG(op, L"ScriptEngine->Clear", hr);
            return hr;
        }
    }
    return S_OK;
}

// Makes the name valid, then unique among those given since Init, and sets it. The set holds names
// in small letters, so "Bom" and "BOM" clash, while the sheet gets the original spelling: a second
// "Bom" becomes "Bom(1)". Callers check the other sheets of the workbook themselves, because this
// set does not know names that came with the template.
void CBomExcel::GetUniqueSheetName(KrExcelWorksheet* pSheet, CString strName) {
    const CString strBase = CFilePathHelper::TrimFileNameToValid(strName);
    int n = 0;
    CString strCandidate = strBase;
    strCandidate.MakeLower();
    while (m_setSheetName.find(strCandidate) != m_setSheetName.end()) {
        ++n;
        strCandidate.Format(L"%s(%d)", strBase.GetString(), n);
        strCandidate.MakeLower();
    }
    CString strFinal = strBase;
    if (n != 0) strFinal.Format(L"%s(%d)", strBase.GetString(), n);
    // Entered before the renaming, so the name counts as taken even if Excel refuses it.
    m_setSheetName.insert(strCandidate);
    // Excel refuses some names, for instance those of more than 31 characters, and the wrapper
    // reports that as an exception. The user is told, the sheet keeps its old name and the report
    // goes on. MFC exceptions caught by pointer have to be deleted.
    try {
        pSheet->SetName(strFinal);
    } catch (CException* e) {
        e->ReportError(MB_OK);
        e->Delete();
    }
}

// Writes the page number and the number of pages on every sheet in the workbook, including sheets
// that hold no list rows. The number is the sheet's position.
HRESULT CBomExcel::WriteXlsPage(KrExcelWorksheets* pSheets) {
    const wchar_t* op = L"WriteXlsPage";
    CComPtr<IKrMetaReportTemplate> pTemp;
    HRESULT hr = m_pEngier->get_template(&pTemp);
    if (SUCCEEDED(hr) && !pTemp) hr = E_POINTER;
    if (FAILED(hr)) {
        XLS_DIAG(op, L"m_pEngier->get_template", hr);
        return hr;
    }
    CComPtr<IKrMetaReportOption> pOption;
    hr = pTemp->get_option(&pOption);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"pTemp->get_option", hr);
        return hr;
    }
    // A template without options has no page cells.
    if (!pOption) return S_OK;
    const LONG nCount = pSheets->GetCount();
    for (LONG i = 1; i <= nCount; ++i) {
        KrExcelWorksheet* pSheet = pSheets->GetItem(Index(i));
        CPtrAutoClean<KrExcelWorksheet> sheetGuard(&pSheet);
        hr = WriteXlsCellSequePage(pOption, pSheet, static_cast<int>(i));
        if (FAILED(hr)) {
            XLS_DIAG(op, L"WriteXlsCellSequePage", hr);
            return hr;
        }
        hr = WriteXlsCellTotalPage(pOption, pSheet, static_cast<int>(nCount));
        if (FAILED(hr)) {
            XLS_DIAG(op, L"WriteXlsCellTotalPage", hr);
            return hr;
        }
    }
    return S_OK;
}

// Writes either the page number or the total, as bTotal says. The template's options give the cell
// and, if wanted, a script; without a cell nothing is written, and without a script a text from
// the resources is used.
HRESULT CBomExcel::WritePageCell(const wchar_t* op, IKrMetaReportOption* pOption, KrExcelWorksheet* pSheet,
                                 int nNumber, bool bTotal) {
    bool bFound = false;
    CString strLocation, strScript;
    const wchar_t* pszStep = L"";
    HRESULT hr =
        OptionText(pOption, bTotal ? L"TotalPageLoation" : L"SequePageLoation", bFound, strLocation, pszStep);
    if (FAILED(hr)) {
        XLS_FAIL(op, pszStep, hr);
        return hr;
    }
    if (strLocation.IsEmpty()) return S_OK;
    hr = OptionText(pOption, bTotal ? L"TotalPageScript" : L"SequePageScript", bFound, strScript, pszStep);
    if (FAILED(hr)) {
        // Both options are read by the same helper, so a failure at the script's value is logged
        // under a name of its own to tell it from the location's.
        XLS_FAIL(
            op,
            wcscmp(pszStep, L"pProp->get_property_value") == 0 ? L"pPropScript->get_property_value" : pszStep,
            hr);
        return hr;
    }
    CComVariant value;
    if (strScript.IsEmpty()) {
        CString strFormat, strText;
        {
            CResourceHandleSwitch resourceSwitch;
            strFormat.LoadString(bTotal ? IDS_BOM_TOTAL_PAGES : IDS_BOM_PAGE_NUMBER);
        }
        // The resource text is the format itself, so each of the two texts, in every language, has
        // to contain exactly one placeholder for an int.
        strText.Format(strFormat, nNumber);
        value = strText.GetString();
    } else {
        CComBSTR bstrScript(strScript.GetString());
        hr = bTotal ? GetTotalPageByScript(nNumber, bstrScript, &value)
                    : GetSequePageByScript(nNumber, bstrScript, &value);
        if (FAILED(hr)) {
            XLS_FAIL(op, bTotal ? L"GetTotalPageByScript" : L"GetSequePageByScript", hr);
            return hr;
        }
    }
    // If the script is missing or answers with nothing, the value has no text and the cell keeps
    // what the template put there.
    hr = WriteRangVal(strLocation, pSheet, &value);
    if (FAILED(hr)) {
        XLS_FAIL(op, L"WriteRangVal", hr);
        return hr;
    }
    return S_OK;
}

HRESULT CBomExcel::WriteXlsCellSequePage(IKrMetaReportOption* pOption, KrExcelWorksheet* pSheet, int nPage) {
    return WritePageCell(L"WriteXlsCellSequePage", pOption, pSheet, nPage, false);
}

HRESULT CBomExcel::WriteXlsCellTotalPage(IKrMetaReportOption* pOption, KrExcelWorksheet* pSheet, int nCount) {
    return WritePageCell(L"WriteXlsCellTotalPage", pOption, pSheet, nCount, true);
}

// Calls the given function of a page script with one number. The file is looked for under the path
// as given and then below the configuration folder; if it is in neither place, the result is S_OK
// with an empty value. pValue must be initialised, since it is cleared first.
HRESULT CBomExcel::GetPageByScript(const wchar_t* op, const wchar_t* pszFunction, int nNumber,
                                   BSTR bstrScript, VARIANT* pValue) {
    VariantClear(pValue);
    CString strFile(bstrScript);
    if (!CFilePathHelper::FilePathExists(strFile)) {
        CString strConfig;
        HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strConfig);
        if (FAILED(hr)) {
            XLS_DIAG(op, L"CSystemPathHelper::GetApplicationConfigPath", hr);
            return hr;
        }
        // The two parts are joined without a separator, so a path relative to the configuration
        // folder has to begin with a backslash, as in "\Script\Page.txt".
        strFile = strConfig + CString(bstrScript);
        if (!CFilePathHelper::FilePathExists(strFile)) return S_OK;
    }
    ScriptEngineHelper ScriptEngine;
    HRESULT hr = ScriptEngine.InitFunc(strFile, pszFunction);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"ScriptEngine->InitFunc", hr);
        return hr;
    }
    VARIANT* pArgs = new VARIANT[1];
    VariantInit(&pArgs[0]);
    CVARIANTArrayAutoClean argsGuard(&pArgs, 1);
    pArgs[0].vt = VT_I4;
    pArgs[0].lVal = nNumber;
    DISPPARAMS params = {pArgs, nullptr, 1, 0};
    hr = ScriptEngine.Invoke(pszFunction, &params, pValue);
    if (FAILED(hr)) {
        XLS_DIAG(op, L"ScriptEngine.Invoke", hr);
        return hr;
    }
    hr = ScriptEngine.Clear();
    if (FAILED(hr)) {
        XLS_DIAG(op, L"ScriptEngine->Clear", hr);
        return hr;
    }
    return S_OK;
}

HRESULT CBomExcel::GetSequePageByScript(int nPage, BSTR bstrScript, VARIANT* pValue) {
    return GetPageByScript(L"GetSequePageByScript", L"SequePage", nPage, bstrScript, pValue);
}

HRESULT CBomExcel::GetTotalPageByScript(int nCount, BSTR bstrScript, VARIANT* pValue) {
    return GetPageByScript(L"GetTotalPageByScript", L"TotalPage", nCount, bstrScript, pValue);
}
