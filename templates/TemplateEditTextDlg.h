// Editing a local XML template as text: the caption is the file's path, Save writes the text back
// (UTF-8 without byte-order mark), Cancel writes nothing. The caller sets m_strFilePath before
// DoModal.
#pragma once

#include <afxwin.h>
#include <BCGCBProInc.h>

#include "EditCtrlBcgEx.h"

class CTemplateEditTextDlg : public CBCGPDialog {
public:
    CTemplateEditTextDlg();
    ~CTemplateEditTextDlg() override;

    INT_PTR DoModal() override;

    CEditCtrlBcgEx m_editText;
    CStatic m_staticPlace;
    CString m_strFilePath;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);

    DECLARE_MESSAGE_MAP()

private:
    // The file was there but could not be read: the editor opened empty, and saving over the
    // file needs the user's answer.
    BOOL m_bUnreadable;
};
