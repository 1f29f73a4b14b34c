// The text editor of the template editor: the control kit's editor without a horizontal scroll
// bar, which loads a file as UTF-8 and saves its text as UTF-8 without byte-order mark.
#pragma once

#include <afxwin.h>
#include <BCGPEditCtrl.h>

class CEditCtrlBcgEx : public CBCGPEditCtrl {
public:
    CEditCtrlBcgEx();
    ~CEditCtrlBcgEx() override;

    // Replaces the text by the file's (read in text mode: CR LF becomes LF). FALSE when the file
    // cannot be opened for reading; the text is then left as it was.
    BOOL LoadFile(const CString& strPath);
    // Writes the text to the file; FALSE when it could not be written whole.
    BOOL SaveFile(const CString& strPath);

    void UpdateScrollBars() override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);

    DECLARE_MESSAGE_MAP()
};
