// DialogFrame: the client's themed dialog base and the paths of its look (the application icon).
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <BCGCBProInc.h>

class KR_EXPORT CQELUICfgPathHelper {
public:
    // The application's icon file, "UICfg\Images\application.ico" beside the application
    // configuration folder (whether the file exists is not tested); a failure when the
    // application configuration folder is not known.
    static HRESULT GetApplicationIcon(CString& strPath);
};

// The client's themed, resizable dialog. Controls registered with UserInput follow the dialog's
// size: mode 0 moves the control (horizontally by the percentage of the growth), 1 moves it down,
// 2 moves it both ways, 3 widens it and 4 makes it taller, each by the percentage of the growth.
// CtlDefaultChange records the dialog's size as the one the controls were laid out for.
class KR_EXPORT CQELUIDialogBase : public CBCGPDialog {
    DECLARE_DYNAMIC(CQELUIDialogBase)
public:
    explicit CQELUIDialogBase(UINT nIDTemplate, CWnd* pParent = NULL);
    ~CQELUIDialogBase() override;

    void UserInput(CWnd* pWnd, int nMode, int nPercent);
    void CtlDefaultChange();

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    struct Layout {
        HWND hwnd;
        int nMode;
        int nPercent;
        CRect rcStart;
    };
    std::vector<Layout> m_layout;
    CSize m_sizeStart;
};
