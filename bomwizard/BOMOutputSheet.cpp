/*
 * Runs the report wizard and carries its choices from page to page. Construction fills the members
 * with defaults, lets the settings file overwrite them and then adds the pages, which reach the
 * sheet through their parent window. The template page writes its choice back on Next, the output
 * page the rest on Finish, and DoModal then decides whether the output path may stand. The icon is
 * loaded once the window exists and lives as long as the sheet.
 */
#include "BOMOutputSheet.h"

#include <DialogFrame.h>
#include <FileSystemAid.h>
#include <RuntimeAccess.h>
#include <XmlIo.h>

#include <climits>
#include <cwchar>

#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CBOMOutputSheet, CBCGPPropertySheet)

BEGIN_MESSAGE_MAP(CBOMOutputSheet, CBCGPPropertySheet)
END_MESSAGE_MAP()

namespace {

// The C run time's text-to-int conversion: leading blanks, an optional sign, then digits up to
// the first other character; no digits give 0.
int TextToInt(const CString& strText) {
    const wchar_t* pszText = strText;
    // Parsed in 64 bits so that a number too large for an int is clamped and does not wrap:
    // "3000000000" gives 2147483647.
    long long nValue = std::wcstoll(pszText, nullptr, 10);
    if (nValue > INT_MAX) return INT_MAX;
    if (nValue < INT_MIN) return INT_MIN;
    return static_cast<int>(nValue);
}

// Cuts the text just before its last "\" (or, without one, its last "/").
void CutLastComponent(CString& strPath) {
    int nPos = strPath.ReverseFind(L'\\');
    if (nPos < 0) nPos = strPath.ReverseFind(L'/');
    // A path with neither separator stays as it is.
    if (nPos >= 0) strPath = strPath.Left(nPos);
}

}  // namespace

CBOMOutputSheet::CBOMOutputSheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage, BOOL bWithCondition,
                                 BOOL bDisableXml)
    : CBCGPPropertySheet(nIDCaption, pParentWnd, iSelectPage) {
    Init(bWithCondition, bDisableXml);
}

CBOMOutputSheet::CBOMOutputSheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage, BOOL bWithCondition,
                                 BOOL bDisableXml)
    : CBCGPPropertySheet(pszCaption, pParentWnd, iSelectPage) {
    Init(bWithCondition, bDisableXml);
}

CBOMOutputSheet::~CBOMOutputSheet() {
    m_lstWhereClause.clear();
    // An icon loaded from a file is not a shared one, so the sheet has to destroy it itself.
    if (m_hIcon) ::DestroyIcon(m_hIcon);
}

// The defaults must be set before ReadSettings, because an attribute missing from the file leaves
// its member untouched. The order of the AddPage calls is the order of the wizard's pages.
void CBOMOutputSheet::Init(BOOL bWithCondition, BOOL bDisableXml) {
    m_hIcon = NULL;
    EnableVisualManagerStyle(TRUE, FALSE);
    m_nOption = BOM_OUTPUT_EXCEL;
    m_strTemplateFile = L"bom.xls";
    m_strOutput.Empty();
    m_bAutoOpen = TRUE;
    m_nProduceNumber = 1;
    m_bFinished = FALSE;
    ReadSettings();
    // The condition page, when asked for, is the first page.
    m_bWithCondition = bWithCondition;
    if (m_bWithCondition) AddPage(&m_ConditionPage);
    AddPage(&m_TypeOptionPage);
    AddPage(&m_SelTemplatePage);
    AddPage(&m_OutputPage);
    m_bDisableXml = bDisableXml;
}

// FillTemplateList of the template page spells the same subfolder itself, so a move of the folder
// has to change both places.
CString CBOMOutputSheet::GetReportTemplateFolder() {
    CString strFolder;
    CSystemPathHelper::GetApplicationUserDataPath(L"", strFolder);
    return strFolder + L"\\template\\reports";
}

CString CBOMOutputSheet::GetSettingsFilePath() { return GetReportTemplateFolder() + L"\\tempset.xml"; }

// Takes the attributes of each node named TEMPLATESET, so the outer element that WriteSettings
// writes without attributes changes nothing. "autoopen" counts as set for the number 1 only: "0",
// "2" and "yes" all give 0. If reading throws, SetFailureSettings replaces all four values, so
// that no half-read mixture remains.
void CBOMOutputSheet::ReadSettings() {
    CString strPath = GetSettingsFilePath();
    try {
        CXmlReader reader;
        reader.LoadFile(strPath);
        while (reader.Read()) {
            if (reader.GetNodeName().CompareNoCase(L"TEMPLATESET") != 0) continue;
            while (reader.ReadAttribute()) {
                CString strName = reader.GetAttrbuteName();
                CString strValue = reader.GetAttrbuteValue();
                if (strName.CompareNoCase(L"option") == 0)
                    m_nOption = TextToInt(strValue);
                else if (strName.CompareNoCase(L"templatefile") == 0)
                    m_strTemplateFile = strValue;
                else if (strName.CompareNoCase(L"output") == 0)
                    m_strOutput = strValue;
                else if (strName.CompareNoCase(L"autoopen") == 0)
                    m_bAutoOpen = TextToInt(strValue) == 1 ? 1 : 0;
            }
        }
        reader.Close();
    } catch (CException* e) {
        e->Delete();
        SetFailureSettings();
    } catch (...) {
        SetFailureSettings();
    }
}

void CBOMOutputSheet::SetFailureSettings() {
    m_nOption = BOM_OUTPUT_EXCEL;
    {
        CResourceHandleSwitch resourceSwitch;
        m_strTemplateFile.LoadString(IDS_BOM_DEFAULT_TEMPLATE);
    }
    m_bAutoOpen = 1;
    CString strPath;
    CSystemPathHelper::GetApplicationPath(L"", strPath);
    // Two cuts climb two levels: "C:\App\bin\x64" becomes "C:\App", and the output path
    // "C:\App\Bom\bom.xls".
    CutLastComponent(strPath);
    CutLastComponent(strPath);
    m_strOutput = strPath + L"\\Bom\\bom.xls";
}

INT_PTR CBOMOutputSheet::DoModal() {
    m_bFinished = FALSE;
    INT_PTR nResult = CBCGPPropertySheet::DoModal();
    // Settings are read in the constructor only, so a sheet shown again after a cancel starts with
    // an empty output path.
    if (nResult != ID_WIZFINISH || !m_bFinished) m_strOutput.Empty();
    return nResult;
}

BOOL CBOMOutputSheet::OnInitDialog() {
    BOOL bResult = CBCGPPropertySheet::OnInitDialog();
    if (!::IsWindow(m_hWnd)) return bResult;

    CPlmSystemRef system;
    system.Create();
    CComBSTR bstrApplication;
    system.GetApplicationName(bstrApplication);
    CString strApplication = bstrApplication ? static_cast<LPCWSTR>(bstrApplication) : L"";

    // Appended to a configuration folder, the ".." steps to its sibling: "C:\App\config" leads to
    // "C:\App\UICfg\Images\application.ico". The application's folder is tried first, the system's
    // only if no icon file is there.
    const wchar_t* pszIcon = L"\\..\\UICfg\\Images\\application.ico";
    CString strFolder;
    CSystemPathHelper::GetApplicationConfigPath(strApplication, strFolder);
    CString strIcon = strFolder + pszIcon;
    if (!CFilePathHelper::FilePathExists(strIcon)) {
        strFolder.Empty();
        CSystemPathHelper::GetSystemConfigPath(strFolder);
        strIcon = strFolder + pszIcon;
    }
    if (CFilePathHelper::FilePathExists(strIcon)) {
        if (m_hIcon) ::DestroyIcon(m_hIcon);
        m_hIcon = static_cast<HICON>(::LoadImageW(NULL, strIcon, IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        if (m_hIcon) {
            SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
            SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
        }
    }
    return bResult;
}
