// The workbook writer of one report: the template's single cells, the list rows page by page, the
// hyperlinks, the sheet names and the page cells, written into an open workbook through the
// spreadsheet application's automation wrappers.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxstr.h>
#include <KrPlatform.h>
#include <ScriptHost.h>

#include <list>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "BomCommon.h"

class KrExcelWorksheets;
class KrExcelWorksheet;
class KrExcelRange;

// The list area of the template ("A5:H30").
struct LOCATION_DETAIL {
    ULONG nStartRow = 0;
    ULONG nEndRow = 0;  // inclusive
    CString strStartCol;
    CString strEndCol;
};

// Asks the SpaceRow script ("<config>\Script\Report\SpaceRow.txt") how many blank rows go before a
// list row; without the script none do.
class CBomExcelSpaceRowControl {
public:
    explicit CBomExcelSpaceRowControl(IKrCslReportEngine* pEngine);
    ~CBomExcelSpaceRowControl();
    CBomExcelSpaceRowControl(const CBomExcelSpaceRowControl&) = delete;
    CBomExcelSpaceRowControl& operator=(const CBomExcelSpaceRowControl&) = delete;

    HRESULT Init();
    // pPrevItem null for the first row. The answer is never below 0.
    HRESULT ComputeSpaceRow(IKrCslReportResultItem* pItem, IKrCslReportResultItem* pPrevItem, long* pSpace);

    int m_bHasScript;
    ScriptEngineHelper m_ScriptEngine;
    CComPtr<IKrCslReportEngine> m_pEngine;
};

class CBomExcel {
public:
    CBomExcel();
    ~CBomExcel();
    CBomExcel(const CBomExcel&) = delete;
    CBomExcel& operator=(const CBomExcel&) = delete;

    HRESULT Init(IKrCslReportEngine* pEngine, CBomCommon* pBomCommon);

    // The list area from the template list's location; a location without a row in both of its
    // parts is refused (HRESULT_FROM_WIN32(ERROR_INVALID_DATA)).
    HRESULT GetLocationDetail(LOCATION_DETAIL& detail);

    // Copies pSource before itself and hands back the copy's wrapper (new, the caller's).
    HRESULT CopySheetBefore(KrExcelWorksheets* pSheets, KrExcelWorksheet* pSource, KrExcelWorksheet** ppCopy);
    HRESULT WriteXlsCell(std::list<KrExcelWorksheet*>& lstSheets);
    HRESULT WriteXlsCellByLevel(KrExcelWorksheets* pSheets, KrExcelWorksheet* pSheet,
                                IKrCslReportResultItem* pItem);
    // S_FALSE when the list item has no index (no column).
    HRESULT GetReportListItemCol(CComPtr<IKrMetaReportListItem>& pItem, LOCATION_DETAIL* pDetail,
                                 CString& strCol);
    HRESULT WriteRangVal(LPCWSTR pszCell, KrExcelWorksheet* pSheet, VARIANT* pValue);

    // Rows of the ordinary list, from pFirstSheet on; each further page is a fresh copy of the
    // template sheet as it was before any row, and goes into both lists in page order.
    HRESULT WriteXlsList(KrExcelWorksheets* pSheets, KrExcelWorksheet* pFirstSheet, LOCATION_DETAIL* pDetail,
                         KrExcelWorksheet* pTemplateSheet, std::list<KrExcelWorksheet*>* pWritten,
                         std::list<KrExcelWorksheet*>* pOwned);
    // One or more sheets per assembly of the result set, before the template sheet.
    HRESULT WriteXlsListByLevel(KrExcelWorksheets* pSheets, LOCATION_DETAIL* pDetail,
                                KrExcelWorksheet* pTemplateSheet);

    HRESULT GetXlsCellItemHyLink(IKrOtlObject* pObject, IKrMetaReportCell* pMetaCell, VARIANT* pHyperLink);
    HRESULT GetXlsListItemHyLink(IKrMetaReportListItem* pListItem, IKrCslReportResultItem* pItem,
                                 VARIANT* pHyperLink);
    HRESULT WriteXlsHyLink(LPCWSTR pszCell, KrExcelWorksheet* pSheet, VARIANT* pHyperLink);

    HRESULT WriteXlsSheetName(CString strTemplateFile, KrExcelWorksheets* pSheets,
                              CString strTemplateSheetName, std::list<KrExcelWorksheet*>& lstWritten);
    void GetUniqueSheetName(KrExcelWorksheet* pSheet, CString strName);
    HRESULT WriteXlsPage(KrExcelWorksheets* pSheets);
    HRESULT WriteXlsCellSequePage(IKrMetaReportOption* pOption, KrExcelWorksheet* pSheet, int nPage);
    HRESULT WriteXlsCellTotalPage(IKrMetaReportOption* pOption, KrExcelWorksheet* pSheet, int nCount);
    HRESULT GetSequePageByScript(int nPage, BSTR bstrScript, VARIANT* pValue);
    HRESULT GetTotalPageByScript(int nCount, BSTR bstrScript, VARIANT* pValue);

    CBomCommon* m_pBomCommon;
    CComPtr<IKrCslReportEngine> m_pEngier;
    std::set<CString> m_setSheetName;

private:
    HRESULT GetTemplateCells(const wchar_t* op, CComPtr<IKrMetaReportTemplate>& pKrMetaReportTemplate,
                             std::list<CAdapt<CComPtr<IDispatch>>>& lstCells);
    HRESULT WriteTemplateCells(const wchar_t* op, const std::list<CAdapt<CComPtr<IDispatch>>>& lstCells,
                               IKrOtlObject* pObject, const std::list<KrExcelWorksheet*>& lstSheets);
    HRESULT WriteLinkAndValue(const wchar_t* op, LPCWSTR pszCell, KrExcelWorksheet* pSheet, VARIANT* pLink,
                              VARIANT* pValue);
    // The folder of the report's hyperlink scripts (the configuration's script folder and the
    // template's name), the same for every cell of a report: found once.
    CString m_strHyperLinkRoot;
    // Whether the folders of the list's and of the cells' scripts are there (-1: not yet asked).
    int m_nListScriptFolder = -1, m_nCellScriptFolder = -1;
    // Whether there is a script, by list folder, class and property (a report has few of them).
    struct CHyperLinkScript {
        const wchar_t* pszFolder;
        CString strClass, strProperty;
        BOOL bExists;
    };
    std::list<CHyperLinkScript> m_lstHyperLinkScript;

    // A list item as the rows use it: its interface and its column (none: left out), and its
    // hyperlink flag and property, found once per report; the template does not change while
    // the report is written. The column is found again for a list area of another start column.
    struct CListLink;
    struct CListColumn {
        CComPtr<IDispatch> pKey;  // keeps the key's item alive
        CComPtr<IKrMetaReportListItem> pItem;
        CString strStartCol;
        CString strCol;
        bool bColumn = false;
        LONG nColumn = 0;  // the column's number where it is plain letters, else 0
        mutable CListLink* pLink = nullptr;  // its hyperlink flag and property, once read
    };
    std::unordered_map<IDispatch*, CListColumn> m_mapListColumn;
    struct CListLink {
        CComPtr<IKrMetaReportListItem> pItem;  // keeps the key's item alive
        VARIANT_BOOL bFlag = VARIANT_FALSE;
        bool bProperty = false;  // the property name was read
        CComBSTR bstrProperty;
    };
    std::unordered_map<IKrMetaReportListItem*, CListLink> m_mapListLink;
    // Whether the column, as earlier rows found it, gives no cell a link: no hyperlink flag, and no
    // property or no script folder for the list.
    bool HasNoListLink(const CListLink* pLink) const {
        return pLink != nullptr && !pLink->bFlag && pLink->bProperty && !m_strHyperLinkRoot.IsEmpty() &&
               (pLink->bstrProperty.Length() == 0 || m_nListScriptFolder == 0);
    }
    // GetXlsListItemHyLink with the item's entry of m_mapListLink found before (null: not yet).
    HRESULT GetListItemHyLink(IKrMetaReportListItem* pListItem, IKrCslReportResultItem* pItem,
                              VARIANT* pHyperLink, CListLink*& pLink);
    // The range at A1 of the sheet the list rows were written into last: a plain column's value
    // goes into the cell given by the row and column number from there.
    KrExcelRange* m_pRowsRange = nullptr;
    IDispatch* m_pRowsSheet = nullptr;
    KrExcelRange* RowsRange(KrExcelWorksheet* pSheet);
    // The columns of the list being written, in the order of its items, as the first row found
    // them (every row of one list has the same items and list area).
    std::vector<const CListColumn*> m_vecRowColumns;
    void ForgetRowsRange();

    HRESULT WriteListRow(const wchar_t* op, KrExcelWorksheet* pSheet, LOCATION_DETAIL* pDetail, ULONG nRow,
                         int nRowNumber, IKrCslReportResultItem* pItem,
                         std::list<CAdapt<CComPtr<IDispatch>>>& lstItems, SameResultMap& mapWritten);
    HRESULT WritePageCell(const wchar_t* op, IKrMetaReportOption* pOption, KrExcelWorksheet* pSheet,
                          int nNumber, bool bTotal);
    HRESULT GetPageByScript(const wchar_t* op, const wchar_t* pszFunction, int nNumber, BSTR bstrScript,
                            VARIANT* pValue);
    HRESULT GetItemHyLink(const wchar_t* op, const wchar_t* pszFolder, IKrOtlObject* pObject,
                          VARIANT_BOOL bFlag, const CComBSTR& bstrProperty, IDispatch* pArgument,
                          VARIANT* pHyperLink);
};
