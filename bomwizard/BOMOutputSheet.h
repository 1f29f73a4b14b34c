// The report wizard: a property sheet in wizard mode whose pages choose the output kind, the
// report template, the output file, whether the report is opened when written and the production
// number. The caller shows it modally and, after Finish, reads the choices from its members; the
// sheet also holds the query conditions that the condition page builds. The last choices are kept
// in "tempset.xml" below the application user-data folder's "template\reports".
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <BCGCBProInc.h>
#include <KrPlatform.h>
#include <atlbase.h>

#include <list>

#include "BOMConditionPage.h"
#include "BOMTypeOptionPage.h"
#include "BOMTypeOutputPage.h"
#include "BOMTypeSelTemplatePage.h"

// Output kinds (m_nOption): the type page's radio index and the report template type.
#define BOM_OUTPUT_EXCEL 0
#define BOM_OUTPUT_XML 1
#define BOM_OUTPUT_WPS 2

class KR_EXPORT CBOMOutputSheet : public CBCGPPropertySheet {
    DECLARE_DYNAMIC(CBOMOutputSheet)
public:
    CBOMOutputSheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0,
                    BOOL bWithCondition = FALSE, BOOL bDisableXml = FALSE);
    CBOMOutputSheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0,
                    BOOL bWithCondition = FALSE, BOOL bDisableXml = FALSE);
    ~CBOMOutputSheet() override;

    BOOL OnInitDialog() override;
    // The wizard's run: ID_WIZFINISH when the user finished it, IDCANCEL when cancelled, -1 when
    // it could not be shown. Unless it was finished, the output path is emptied, so that no
    // caller can take the remembered file for a confirmed one.
    INT_PTR DoModal() override;

    // The settings file: "<application user data>\template\reports\tempset.xml".
    static CString GetSettingsFilePath();
    // The folder of the report templates: "<application user data>\template\reports".
    static CString GetReportTemplateFolder();

    CBOMConditionPage m_ConditionPage;
    CBOMTypeOptionPage m_TypeOptionPage;
    CBOMTypeSelTemplatePage m_SelTemplatePage;
    CBOMTypeOutputPage m_OutputPage;
    // The query conditions in the order they were added; each element holds its own reference.
    std::list<CComPtr<IKrDalWhereClause>> m_lstWhereClause;
    int m_nOption;
    CString m_strTemplateFile;
    CString m_strOutput;
    BOOL m_bAutoOpen;
    UINT m_nProduceNumber;
    BOOL m_bWithCondition;
    BOOL m_bDisableXml;
    // TRUE once the output page's Finish has handed over the choices. A sheet that could not be
    // shown, or was cancelled, leaves it FALSE, and its members are not the user's choices.
    BOOL m_bFinished;

    const std::list<CComPtr<IKrDalWhereClause>>& GetWhereClauses() const { return m_lstWhereClause; }

protected:
    void Init(BOOL bWithCondition, BOOL bDisableXml);
    // The window's icon, loaded from its file; the window does not own it.
    HICON m_hIcon;
    void ReadSettings();
    void SetFailureSettings();

    DECLARE_MESSAGE_MAP()
};
