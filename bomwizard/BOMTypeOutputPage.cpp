/*
 * Takes the production number, the report path and the auto-open flag, and completes the wizard.
 * Each activation proposes the sheet's path with an extension that fits the chosen kind and
 * template. Finish validates the path, refuses the template folders, asks about an existing file
 * and creates the folder; only when all of that has passed does it fill the sheet's members and
 * save the settings from them. Path comparison works on resolved components, not on the raw text.
 */
#include "BOMTypeOutputPage.h"

#include <FileSystemAid.h>
#include <RuntimeAccess.h>
#include <XmlIo.h>
#include <shlwapi.h>

#include <vector>

#include "BOMOutputSheet.h"
#include "frame/ModalEntry.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CBOMTypeOutputPage, CBCGPPropertyPage)

BEGIN_MESSAGE_MAP(CBOMTypeOutputPage, CBCGPPropertyPage)
END_MESSAGE_MAP()

namespace {

// The components of a path as Windows resolves them: "\" and "/" both separate, empty and "."
// components drop out and ".." takes back the one before it.
std::vector<CString> PathComponents(const CString& strPath) {
    std::vector<CString> lstParts;
    CString strPart;
    // Ends the current component. "C:\a\.\b/..\c.xls" gives "C:", "a", "c.xls": the "." is
    // dropped, and ".." removes "b". A ".." with nothing before it is ignored.
    auto flush = [&] {
        if (strPart.IsEmpty() || strPart == L".") {
        } else if (strPart == L"..") {
            if (!lstParts.empty()) lstParts.pop_back();
        } else {
            lstParts.push_back(strPart);
        }
        strPart.Empty();
    };
    for (int i = 0; i < strPath.GetLength(); ++i) {
        wchar_t ch = strPath[i];
        if (ch == L'\\' || ch == L'/')
            flush();
        else
            strPart += ch;
    }
    // The last component has no separator behind it; after a trailing separator the part is empty
    // and nothing is added.
    flush();
    return lstParts;
}

int ShowText(UINT nStringId, UINT nStyle) {
    // Stays in force until the function returns, so it covers the message box's lookup of the
    // string id.
    CResourceHandleSwitch resourceSwitch;
    return QELUIMsgBox(nStringId, nStyle);
}

}  // namespace

CBOMTypeOutputPage::CBOMTypeOutputPage()
    : CBCGPPropertyPage(IDD_BOM_OUTPUT), m_bAutoOpen(FALSE), m_nProduceNumber(1) {}

CBOMTypeOutputPage::~CBOMTypeOutputPage() = default;

INT_PTR CBOMTypeOutputPage::DoModal() { return CModalEntry::DoModalPlain(*this); }

void CBOMTypeOutputPage::DoDataExchange(CDataExchange* pDX) {
    CBCGPPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_BOM_AUTO_OPEN, m_bAutoOpen);
    DDX_Text(pDX, IDC_BOM_OUTPUT_PATH, m_strOutput);
    DDX_Control(pDX, IDC_BOM_OUTPUT_PATH, m_editOutput);
    DDX_Text(pDX, IDC_BOM_PRODUCE_NUMBER, m_nProduceNumber);
    // A number outside 1 to 1000 makes UpdateData(TRUE) fail, which keeps OnWizardFinish from
    // going on.
    DDV_MinMaxUInt(pDX, m_nProduceNumber, 1, 1000);
}

BOOL CBOMTypeOutputPage::OnInitDialog() {
    CBCGPPropertyPage::OnInitDialog();
    EnableVisualManagerStyle(TRUE);
    // Must follow the base call, whose data exchange attaches m_editOutput to the control.
    m_editOutput.EnableFileBrowseButton(NULL, NULL, NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    return TRUE;
}

CString CBOMTypeOutputPage::WithKindExtension(const CString& strOutput, int nType,
                                              const CString& strTemplateFile) {
    // Too short for a drive, a separator and a file name, as with "C:\" or an empty path, so it is
    // left alone.
    if (strOutput.GetLength() <= 3) return strOutput;
    CString strName, strExt;
    CFilePathHelper::SplitFileName(strOutput, strName, strExt);
    // A path that names no file (it ends with a separator) gets no extension.
    if (strName.IsEmpty() && strExt.IsEmpty()) return strOutput;
    // Only the extension is cut and a dot is added if none is left. For kind XML, "D:\out\bom.xls"
    // becomes "D:\out\bom." and then "D:\out\bom.xml"; "D:\out\bom" first gains the dot and ends
    // the same way.
    CString strResult = strOutput.Left(strOutput.GetLength() - strExt.GetLength());
    if (strResult.IsEmpty() || strResult[strResult.GetLength() - 1] != L'.') strResult += L'.';
    if (nType != BOM_OUTPUT_EXCEL && nType != BOM_OUTPUT_WPS) {
        strResult += L"xml";
    } else {
        CString strTemplateName, strTemplateExt;
        if (strTemplateFile.GetLength() > 3)
            CFilePathHelper::SplitFileName(strTemplateFile, strTemplateName, strTemplateExt);
        strResult += strTemplateExt.IsEmpty() ? CString(L"xls") : strTemplateExt;
    }
    return strResult;
}

BOOL CBOMTypeOutputPage::IsInTemplateFolder(const CString& strOutput, const CString& strTemplateFolder) {
    std::vector<CString> lstOutput = PathComponents(strOutput);
    std::vector<CString> lstFolder = PathComponents(strTemplateFolder);
    if (lstOutput.empty() || lstFolder.empty()) return FALSE;
    lstOutput.pop_back();  // the file name
    // A path with fewer folders than the template folder cannot lie inside it.
    if (lstOutput.size() < lstFolder.size()) return FALSE;
    // Comparing whole components keeps a sibling apart: "C:\U\template\reports2\x.xls" differs
    // from "C:\U\template\reports" in the last one, although the text begins alike.
    for (size_t i = 0; i < lstFolder.size(); ++i)
        if (lstOutput[i].CompareNoCase(lstFolder[i]) != 0) return FALSE;
    return TRUE;
}

BOOL CBOMTypeOutputPage::OnSetActive() {
    if (CWnd* pParent = GetParent()) pParent->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
    CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent());
    if (pSheet) {
        // Worked out anew on each activation, because the user may have gone back and changed the
        // kind or the template.
        m_strOutput = WithKindExtension(pSheet->m_strOutput, pSheet->m_TypeOptionPage.m_nType,
                                        pSheet->m_strTemplateFile);
        m_bAutoOpen = pSheet->m_bAutoOpen;
    }
    UpdateData(FALSE);
    return CBCGPPropertyPage::OnSetActive();
}

BOOL CBOMTypeOutputPage::OnWizardFinish() {
    // Returning FALSE, here and below, keeps the wizard open on this page with the sheet's members
    // unchanged.
    if (!UpdateData(TRUE)) return FALSE;
    CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent());
    if (!pSheet) return FALSE;

    CString strName, strExt;
    CFilePathHelper::SplitFileName(m_strOutput, strName, strExt);
    if (m_strOutput.IsEmpty() || !CFilePathHelper::IsFilePathValid(m_strOutput) || strName.IsEmpty() ||
        !CFilePathHelper::IsFileNameValid(strName)) {
        ShowText(IDS_BOM_PATH_INVALID, MB_ICONWARNING);
        return FALSE;
    }
    // Refused before anything is asked or made, so that nothing appears in the template folders.
    if (IsInTemplateFolder(m_strOutput, CBOMOutputSheet::GetReportTemplateFolder())) {
        ShowText(IDS_BOM_OUTPUT_IN_TEMPLATES, MB_ICONWARNING);
        return FALSE;
    }
    if (::PathFileExistsW(m_strOutput)) {
        CString strAsk;
        {
            CResourceHandleSwitch resourceSwitch;
            strAsk.Format(IDS_BOM_OUTPUT_EXISTS, static_cast<LPCWSTR>(m_strOutput));
        }
        if (QELUIMsgBox(strAsk, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
    }
    // Done after the user has agreed to replace a file, so that a "No" leaves no new folder
    // behind.
    if (!CFileHelper::CreateFolder(m_strOutput, 1, 1)) {
        ShowText(IDS_BOM_PATH_INVALID, MB_ICONWARNING);
        return FALSE;
    }

    pSheet->m_bAutoOpen = m_bAutoOpen;
    pSheet->m_strOutput = m_strOutput;
    // The kind reaches the sheet only here; until then it lives in the type page.
    pSheet->m_nOption = pSheet->m_TypeOptionPage.m_nType;
    pSheet->m_nProduceNumber = m_nProduceNumber;
    // DoModal empties the output path unless this is set, so it belongs after the last check that
    // can refuse.
    pSheet->m_bFinished = TRUE;

    // The settings only spare the user typing next time: a file that cannot be written is told
    // once and does not keep the report from running.
    WriteSettings();
    return CBCGPPropertyPage::OnWizardFinish();
}

BOOL CBOMTypeOutputPage::WriteSettings() {
    // Reads the sheet's members, so OnWizardFinish has to fill them first. The production number
    // is not saved and starts at 1 in a new sheet.
    CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent());
    if (!pSheet) return FALSE;
    try {
        CString strOption;
        strOption.Format(L"%d", pSheet->m_nOption);
        CXmlWriter writer;
        writer.WriteStartDocument();
        writer.WriteStartElement(L"TEMPLATESET");
        writer.WriteStartElement(L"TEMPLATESET");
        writer.WriteAttributeString(L"option", strOption);
        writer.WriteAttributeString(L"templatefile", pSheet->m_strTemplateFile);
        writer.WriteAttributeString(L"output", pSheet->m_strOutput);
        writer.WriteAttributeString(L"autoopen", m_bAutoOpen ? L"1" : L"0");
        writer.WriteEndElement();
        writer.WriteEndElement();
        writer.WriteEndDocument();
        writer.Save(CBOMOutputSheet::GetSettingsFilePath());
    } catch (CXmlException* e) {
        e->ReportError(MB_ICONINFORMATION);
        e->Delete();
        return FALSE;
    } catch (CException* e) {
        e->ReportError(MB_ICONINFORMATION);
        e->Delete();
        return FALSE;
    }
    return TRUE;
}
