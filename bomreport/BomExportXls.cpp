// The workbook report file: the template workbook copied to the output path and filled there by the
// workbook writer through the spreadsheet application.
#include <ExcelAutomation.h>
#include <FileSystemAid.h>
#include <RuntimeAccess.h>
#include <VariantAid.h>
#include <shlwapi.h>

#include <list>

#include "BomCommon.h"
#include "BomExcel.h"
#include "BomExport.h"
#include "XlsArguments.h"
#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"
#include "frame/PtrAutoClean.h"

// Both drivers first replace the output file with a copy of the template and then edit only that
// copy, so the template itself stays as it is. WriteXlsReport chooses the sheet to fill and keeps
// lists of the sheets written and owned, while WriteXlsReportByLevel leaves the sheets to
// CBomExcel. Automation calls throw MFC exceptions; each driver catches them around its whole run
// and logs pszStep, which therefore has to be moved on before each new step. The locals are
// declared in the order application, quit guard, wrappers, so that on an early return the wrappers
// go first and the application is quit after them.
#define XLSR_FAIL(op, step, hr) g_log.Print(1, L"---- CBomExport::%s failed at %s<0x%x>\n", op, step, hr)

namespace {

using BomXls::Index;
using BomXls::Omitted;

// Quits the spreadsheet application when the run ends, whichever way it ends; a refused Quit
// changes nothing of the run's answer.
class CExcelQuitGuard {
public:
    // Holds only a reference, so the guard must be declared after the application and end before
    // it.
    explicit CExcelQuitGuard(KrExcelApplication& app) : m_app(app) {}
    ~CExcelQuitGuard() { Quit(); }
    // May be called more than once: FinishWorkbook quits as soon as the book is closed, and the
    // destructor's call then does nothing. An application that never started is left alone.
    void Quit() {
        if (m_bDone || !m_app.IsRunning()) return;
        // Set before the attempt, so a refused Quit is not tried again by the destructor.
        m_bDone = true;
        // The destructor runs this too, and an exception leaving a destructor would end the
        // program.
        try {
            m_app.Quit();
        } catch (CException* e) {
            e->Delete();
        }
    }
    CExcelQuitGuard(const CExcelQuitGuard&) = delete;
    CExcelQuitGuard& operator=(const CExcelQuitGuard&) = delete;

private:
    KrExcelApplication& m_app;
    bool m_bDone = false;
};

// The code of a refused automation call.
HRESULT CodeOf(CException* e) {
    // E_FAIL stands unless a dispatch exception brings a real failure code. An m_scError of 0
    // would read as success and is passed over, while one such as 0x800A03EC is returned as it is.
    HRESULT hr = E_FAIL;
    if (auto* pDispatch = dynamic_cast<COleDispatchException*>(e)) {
        if (FAILED(pDispatch->m_scError)) hr = pDispatch->m_scError;
    }
    // MFC exceptions caught by pointer have to be deleted by the catcher. This is done here, so
    // callers must not touch e afterwards.
    e->Delete();
    return hr;
}

// Steps 1 to 6 of both drivers: the template's path, the old output gone, the copy made writable.
HRESULT PrepareOutput(const wchar_t* op, const CString& strTemplateFile, const CString& strOutputFile) {
    CString strUserData;
    HRESULT hr = CSystemPathHelper::GetApplicationUserDataPath(L"", strUserData);
    if (FAILED(hr)) {
        XLSR_FAIL(op, L"CSystemPathHelper::GetApplicationUserDataPath", hr);
        return hr;
    }
    // The template is a plain file name of the template folder.
    const CString strTemplate = strUserData + L"\\template\\reports\\xls\\" + strTemplateFile;
    // Both tests come before the old output is touched, so a wrong or missing template leaves the
    // previous report in place.
    if (!CFilePathHelper::IsFileNameValid(strTemplateFile) || !PathFileExistsW(strTemplate)) {
        CString strStep;
        strStep.Format(L"!PathFileExists(%s)", strTemplate.GetString());
        XLSR_FAIL(op, strStep.GetString(), E_PLM_TEMPLATE_MISSING);
        return E_PLM_TEMPLATE_MISSING;
    }
    if (PathFileExistsW(strOutputFile)) {
        // DeleteFile refuses a read-only file, so that one bit is cleared first and the other
        // attributes are kept.
        const DWORD dwAttributes = GetFileAttributesW(strOutputFile);
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(strOutputFile, dwAttributes & ~FILE_ATTRIBUTE_READONLY);
        // Typically fails while another program has the file open, for instance the last report
        // still showing in the spreadsheet application.
        if (!DeleteFileW(strOutputFile)) {
            CString strStep;
            strStep.Format(L"!DeleteFile(%s)", strOutputFile.GetString());
            XLSR_FAIL(op, strStep.GetString(), E_PLM_OUTPUT_LOCKED);
            return E_PLM_OUTPUT_LOCKED;
        }
    }
    // The result is not tested, because a folder that is still missing shows up as a failed copy
    // right below.
    CFileHelper::CreateFolder(strOutputFile, 1, 1);
    if (!CopyFileW(strTemplate, strOutputFile, FALSE)) {
        CString strStep;
        strStep.Format(L"!CopyFile(%s->%s)", strTemplate.GetString(), strOutputFile.GetString());
        XLSR_FAIL(op, strStep.GetString(), E_PLM_TEMPLATE_COPY);
        return E_PLM_TEMPLATE_COPY;
    }
    // A read-only template gives a read-only copy.
    const DWORD dwCopy = GetFileAttributesW(strOutputFile);
    // CopyFile carries the attributes over, and with this bit left on the later Save could not
    // write to the file.
    if (dwCopy != INVALID_FILE_ATTRIBUTES && (dwCopy & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(strOutputFile, dwCopy & ~FILE_ATTRIBUTE_READONLY);
    return S_OK;
}

// Tells a missing item from an empty one: without an option or item the answer is S_OK with bFound
// false, with an empty item bFound is true and the text empty. A missing template, however, is a
// failure. bFound is already true when reading the value fails, so test the result first.
HRESULT OptionItemText(const wchar_t* op, IKrCslReportEngine* pEngine, LPCWSTR pszName, bool& bFound,
                       CString& strText) {
    bFound = false;
    strText.Empty();
    CComPtr<IKrMetaReportTemplate> pTemplate;
    HRESULT hr = pEngine->get_template(&pTemplate);
    if (SUCCEEDED(hr) && !pTemplate) hr = E_POINTER;
    if (FAILED(hr)) {
        XLSR_FAIL(op, L"_pEngier->get_template", hr);
        return hr;
    }
    CComPtr<IKrMetaReportOption> pOption;
    hr = pTemplate->get_option(&pOption);
    if (FAILED(hr)) {
        XLSR_FAIL(op, L"pTemplate->get_option", hr);
        return hr;
    }
    if (!pOption) return S_OK;
    CComPtr<IKrProperty> pProp;
    hr = pOption->get_option_item_by(CComBSTR(pszName), &pProp);
    if (FAILED(hr)) {
        XLSR_FAIL(op, L"pOption->get_option_item_by", hr);
        return hr;
    }
    if (!pProp) return S_OK;
    bFound = true;
    CComVariant value;
    hr = pProp->get_property_value(&value);
    if (FAILED(hr)) {
        XLSR_FAIL(op, L"pProp->get_property_value", hr);
        return hr;
    }
    strText = CVariantHelper::VariantToString(value);
    return S_OK;
}

// The output copy opened in the hidden application, alerts off. The calls throw as the caller's
// own do; pszStep names the step under way.
void OpenWorkbook(KrExcelApplication& app, const CString& strOutputFile, KrExcelWorkbooks*& pBooks,
                  KrExcelWorkbook*& pBook, KrExcelWorksheets*& pSheets, const wchar_t*& pszStep) {
    // The application is hidden, so a prompt would wait where nobody sees it. With the alerts off
    // the later deletion of the template sheet goes through without a question.
    app.SetDisplayAlerts(0);
    app.SetVisible(0);
    // The pointers are references to the caller's variables, so a wrapper obtained here is already
    // in its guard's reach when a later call throws.
    pBooks = app.GetWorkbooks();
    pszStep = L"pBooks->OpenFile";
    const VARIANT o = Omitted();
    pBook = pBooks->OpenFile(strOutputFile, o, o, o, o, o, o, o, o, o, o, o, o, o);
    pSheets = pBook->GetWorksheets();
}

// The page cells, then the workbook saved and closed and the application let go. The workbook
// calls throw as the caller's own do; pszStep names the step under way.
HRESULT FinishWorkbook(const wchar_t* op, CBomExcel& BomExcel, KrExcelWorksheets* pSheets,
                       KrExcelWorkbook* pBook, CExcelQuitGuard& quitGuard, const wchar_t*& pszStep) {
    pszStep = L"BomExcel.WriteXlsPage";
    HRESULT hr = BomExcel.WriteXlsPage(pSheets);
    if (FAILED(hr)) {
        XLSR_FAIL(op, pszStep, hr);
        // Leaves without saving; the caller's quit guard then ends the application.
        return hr;
    }
    pszStep = L"pBook->Save";
    pBook->Save();
    VARIANT save;
    VariantInit(&save);
    save.vt = VT_BOOL;
    save.boolVal = VARIANT_TRUE;
    const VARIANT o = Omitted();
    pBook->Close(save, o, o);
    // Quitting at once, after the book is closed, lets go of the file before the driver returns
    // and the caller perhaps opens it.
    quitGuard.Quit();
    return S_OK;
}

}  // namespace

// Tries the option as a position, then as a name, and falls back on the first sheet. With three
// sheets "2" gives the second; "5" is out of range and is looked up as a sheet named 5, and
// without such a sheet the first one is taken. Two digits, as in "12", are always a name. The
// caller owns the wrapper returned.
HRESULT CBomExport::GetTemplateSheet(IKrCslReportEngine* pEngine, KrExcelWorksheets* pSheets,
                                     KrExcelWorksheet** ppSheet) {
    *ppSheet = nullptr;
    bool bFound = false;
    CString strText;
    HRESULT hr = OptionItemText(L"GetTemplateSheet", pEngine, L"TemplateSheet", bFound, strText);
    if (FAILED(hr)) return hr;
    if (!strText.IsEmpty()) {
        const LONG nCount = pSheets->GetCount();
        if (strText.GetLength() == 1 && strText[0] >= L'1' && strText[0] <= L'9' &&
            strText[0] - L'0' <= nCount) {
            *ppSheet = pSheets->GetItem(Index(strText[0] - L'0'));
            return S_OK;
        }
        for (LONG i = 1; i <= nCount; ++i) {
            KrExcelWorksheet* pSheet = pSheets->GetItem(Index(i));
            if (pSheet->GetName().CompareNoCase(strText) == 0) {
                *ppSheet = pSheet;
                return S_OK;
            }
            // Frees only the wrapper of a sheet that did not match; the sheet stays in the
            // workbook.
            delete pSheet;
        }
    }
    *ppSheet = pSheets->GetItem(Index(1));
    return S_OK;
}

HRESULT CBomExport::GetTemplateSheetCopyMode(IKrCslReportEngine* pEngine, int& nCopyMode) {
    // Copying is the default, also when reading the option fails. Only an item reading "No", in
    // upper or lower case, changes it; another text, such as "0", does not.
    nCopyMode = 1;
    bool bFound = false;
    CString strText;
    HRESULT hr = OptionItemText(L"GetTemplateSheetCopyMode", pEngine, L"CopyTemplateSheet", bFound, strText);
    if (FAILED(hr)) return hr;
    if (bFound && strText.CompareNoCase(L"No") == 0) nCopyMode = 0;
    return S_OK;
}

HRESULT CBomExport::WriteXlsReport(CString& strTemplateFile, CString& strOutputFile, int nAppType,
                                   IKrCslReportEngine* pEngine) {
    const wchar_t* op = L"WriteXlsReport";
    HRESULT hr = PrepareOutput(op, strTemplateFile, strOutputFile);
    if (FAILED(hr)) return hr;

    KrExcelApplication app(nAppType);
    CExcelQuitGuard quitGuard(app);
    CBomCommon BomCommon;
    BomCommon.Init(pEngine);
    CBomExcel BomExcel;
    BomExcel.Init(pEngine, &BomCommon);
    LOCATION_DETAIL detail;
    hr = BomExcel.GetLocationDetail(detail);
    if (FAILED(hr)) {
        XLSR_FAIL(op, L"BomExcel.GetLocationDetail", hr);
        return hr;
    }
    // Tested after the location details are read, so a failure there is reported ahead of a
    // missing application.
    if (!app.IsRunning()) return E_PLM_SPREADSHEET_UNAVAILABLE;

    KrExcelWorkbooks* pBooks = nullptr;
    KrExcelWorkbook* pBook = nullptr;
    KrExcelWorksheets* pSheets = nullptr;
    // The guards get the addresses of the pointers, since these are still null here and are filled
    // by OpenWorkbook.
    CPtrAutoClean<KrExcelWorkbooks> booksGuard(&pBooks);
    CPtrAutoClean<KrExcelWorkbook> bookGuard(&pBook);
    CPtrAutoClean<KrExcelWorksheets> sheetsGuard(&pSheets);
    std::list<KrExcelWorksheet*> lstOwned;
    CListAutoClean<KrExcelWorksheet> ownedGuard(lstOwned);
    // Lists the sheets that hold rows and owns nothing; lstOwned alone frees the wrappers. With
    // copying, lstOwned starts with the template and its copy and lstWritten with the copy;
    // without it the template stands in both and is still freed only once.
    std::list<KrExcelWorksheet*> lstWritten;
    const wchar_t* pszStep = L"KrExcelApplication";
    try {
        OpenWorkbook(app, strOutputFile, pBooks, pBook, pSheets, pszStep);
        pszStep = L"GetTemplateSheet";
        KrExcelWorksheet* pTemplateSheet = nullptr;
        hr = GetTemplateSheet(pEngine, pSheets, &pTemplateSheet);
        if (FAILED(hr)) {
            XLSR_FAIL(op, L"GetTemplateSheet", hr);
            return hr;
        }
        // Entered at once, so that the wrapper is freed on every return or exception below.
        lstOwned.push_back(pTemplateSheet);
        int nCopyMode = 1;
        hr = GetTemplateSheetCopyMode(pEngine, nCopyMode);
        if (FAILED(hr)) {
            XLSR_FAIL(op, L"GetTemplateSheetCopyMode", hr);
            return hr;
        }
        // Without copying the rows go straight into the template sheet, and pWorkSheet is then a
        // second name for the same wrapper. That is why only the copy branch adds it to lstOwned.
        KrExcelWorksheet* pWorkSheet = pTemplateSheet;
        if (nCopyMode == 1) {
            pszStep = L"pTemplateSheet->Copy";
            hr = BomExcel.CopySheetBefore(pSheets, pTemplateSheet, &pWorkSheet);
            if (FAILED(hr)) {
                XLSR_FAIL(op, pszStep, hr);
                return hr;
            }
            lstOwned.push_back(pWorkSheet);
        }
        lstWritten.push_back(pWorkSheet);
        pszStep = L"BomExcel.WriteXlsList";
        // Gets both lists, and lstWritten is used again below, so a sheet added to it here also
        // gets its cells and name.
        hr = BomExcel.WriteXlsList(pSheets, pWorkSheet, &detail, pTemplateSheet, &lstWritten, &lstOwned);
        if (FAILED(hr)) {
            XLSR_FAIL(op, pszStep, hr);
            return hr;
        }
        // The name is read while the sheet still exists, because WriteXlsSheetName needs it after
        // the deletion. The deletion itself has to wait until WriteXlsList, which takes the
        // template sheet as an argument, is done.
        const CString strTemplateSheetName = pTemplateSheet->GetName();
        if (nCopyMode == 1) pTemplateSheet->Delete();
        pszStep = L"BomExcel.WriteXlsCell";
        hr = BomExcel.WriteXlsCell(lstWritten);
        if (FAILED(hr)) {
            XLSR_FAIL(op, pszStep, hr);
            return hr;
        }
        pszStep = L"BomExcel.WriteXlsSheetName";
        hr = BomExcel.WriteXlsSheetName(strTemplateFile, pSheets, strTemplateSheetName, lstWritten);
        if (FAILED(hr)) {
            XLSR_FAIL(op, pszStep, hr);
            return hr;
        }
        hr = FinishWorkbook(op, BomExcel, pSheets, pBook, quitGuard, pszStep);
        if (FAILED(hr)) return hr;
    } catch (CException* e) {
        hr = CodeOf(e);
        XLSR_FAIL(op, pszStep, hr);
        return hr;
    }
    return S_OK;
}

HRESULT CBomExport::WriteXlsReportByLevel(CString& strTemplateFile, CString& strOutputFile,
                                          IKrCslReportEngine* pEngine) {
    const wchar_t* op = L"WriteXlsReportByLevel";
    HRESULT hr = PrepareOutput(op, strTemplateFile, strOutputFile);
    if (FAILED(hr)) return hr;

    CString strSystemUserData;
    CSystemPathHelper::GetSystemUserDataPath(strSystemUserData);
    // This driver has no application type parameter, so output kinds 0 and 2 both come to this
    // same call.
    KrExcelApplication app(strSystemUserData, 2);
    CExcelQuitGuard quitGuard(app);
    CBomCommon BomCommon;
    BomCommon.Init(pEngine);
    CBomExcel BomExcel;
    BomExcel.Init(pEngine, &BomCommon);
    LOCATION_DETAIL detail;
    hr = BomExcel.GetLocationDetail(detail);
    if (FAILED(hr)) {
        XLSR_FAIL(op, L"BomExcel.GetLocationDetail", hr);
        return hr;
    }
    if (!app.IsRunning()) return E_PLM_SPREADSHEET_UNAVAILABLE;

    KrExcelWorkbooks* pBooks = nullptr;
    KrExcelWorkbook* pBook = nullptr;
    KrExcelWorksheets* pSheets = nullptr;
    KrExcelWorksheet* pTemplateSheet = nullptr;
    CPtrAutoClean<KrExcelWorkbooks> booksGuard(&pBooks);
    CPtrAutoClean<KrExcelWorkbook> bookGuard(&pBook);
    CPtrAutoClean<KrExcelWorksheets> sheetsGuard(&pSheets);
    // The template is the one sheet wrapper held here, so a pointer guard does instead of the
    // lists of WriteXlsReport.
    CPtrAutoClean<KrExcelWorksheet> templateGuard(&pTemplateSheet);
    const wchar_t* pszStep = L"KrExcelApplication";
    try {
        OpenWorkbook(app, strOutputFile, pBooks, pBook, pSheets, pszStep);
        pszStep = L"GetTemplateSheet";
        hr = GetTemplateSheet(pEngine, pSheets, &pTemplateSheet);
        if (FAILED(hr)) {
            XLSR_FAIL(op, pszStep, hr);
            return hr;
        }
        pszStep = L"BomExcel.WriteXlsListByLevel";
        hr = BomExcel.WriteXlsListByLevel(pSheets, &detail, pTemplateSheet);
        if (FAILED(hr)) {
            XLSR_FAIL(op, pszStep, hr);
            return hr;
        }
        // A workbook cannot be left without a sheet. The count includes the template: 4 means
        // three others and the template goes, 1 means it is the only sheet and stays.
        if (pSheets->GetCount() > 1) pTemplateSheet->Delete();
        hr = FinishWorkbook(op, BomExcel, pSheets, pBook, quitGuard, pszStep);
        if (FAILED(hr)) return hr;
    } catch (CException* e) {
        hr = CodeOf(e);
        XLSR_FAIL(op, pszStep, hr);
        return hr;
    }
    return S_OK;
}
