// The last wizard page: production number, report file and auto-open. Finish checks the path,
// asks before an existing file is replaced, makes the folder, hands the choices to the sheet and
// writes "tempset.xml".
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <BCGCBProInc.h>
#include <BCGPEdit.h>

class CBOMTypeOutputPage : public CBCGPPropertyPage {
    DECLARE_DYNCREATE(CBOMTypeOutputPage)
public:
    CBOMTypeOutputPage();
    ~CBOMTypeOutputPage() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;

    BOOL m_bAutoOpen;
    CString m_strOutput;
    CBCGPEdit m_editOutput;
    UINT m_nProduceNumber;

    // Whether a report written to the path would land in the report template folders (the
    // folder itself or any folder below it, whatever the letter case, separators or "..").
    static BOOL IsInTemplateFolder(const CString& strOutput, const CString& strTemplateFolder);
    // The path with the extension of the output kind ("xml", or the template's, else "xls").
    static CString WithKindExtension(const CString& strOutput, int nType, const CString& strTemplateFile);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL WriteSettings();

    DECLARE_MESSAGE_MAP()
};
