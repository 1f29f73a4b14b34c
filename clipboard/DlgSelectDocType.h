// The dialog in which the user picks the document type of files dropped on a document list that
// shows several: one radio button per offered type, made when the dialog opens, the first checked.
#pragma once

#include <windows.h>
#include <afxwin.h>

#include <list>
#include <utility>
#include <vector>

class CDlgSelectDocType : public CDialog {
    DECLARE_DYNAMIC(CDlgSelectDocType)
public:
    // The offered types as (class internal name, display name), in the order of their buttons.
    explicit CDlgSelectDocType(const std::list<std::pair<CString, CString>>& lstDocType);
    ~CDlgSelectDocType() override;

    // The class of the checked button after OK; empty before.
    CString GetSelectedType() const { return m_strSelType; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnBnClickedOk();

    DECLARE_MESSAGE_MAP()

private:
    std::list<std::pair<CString, CString>> m_lstDocType;
    std::vector<CButton*> m_vecRadio;  // owned, in the order of m_lstDocType
    CString m_strSelType;
    int m_nRadioId;
    CButton m_btnGroup;
};
