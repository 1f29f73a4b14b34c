// The operation dialog of a drop of tree nodes or list items onto a tree node: copy, cut (checked
// when it opens) or reference; the caller switches off what the drop cannot do.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <BCGCBProInc.h>

class CDlgSelectOpType : public CBCGPDialog {
public:
    CDlgSelectOpType();
    ~CDlgSelectOpType() override;

    INT_PTR DoModal() override;

    int m_nOperateType;  // after OK: 0 cut, 1 copy, 2 reference
    int m_bEnableReference;
    int m_bEnableCopy;
    int m_bEnableCut;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()
};
