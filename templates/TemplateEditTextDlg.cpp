/*
 * Runs a modal dialog around one editor control that is created at run time, in the place of a
 * static from the dialog template. OnInitDialog loads the file, and OnOK saves it and closes the
 * dialog once the save has worked. m_bUnreadable carries a failed load from the first to the
 * second.
 */
#include "TemplateEditTextDlg.h"

#include <RuntimeAccess.h>
#include <fileapi.h>

#include "frame/ModalEntry.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CTemplateEditTextDlg, CBCGPDialog)
ON_WM_CREATE()
END_MESSAGE_MAP()

CTemplateEditTextDlg::CTemplateEditTextDlg()
    : CBCGPDialog(IDD_TEMPLATE_EDIT_TEXT, NULL), m_bUnreadable(FALSE) {}

CTemplateEditTextDlg::~CTemplateEditTextDlg() {}

INT_PTR CTemplateEditTextDlg::DoModal() { return CModalEntry::DoModalKit(*this); }

int CTemplateEditTextDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CBCGPDialog::OnCreate(lpCreateStruct) == -1) return -1;
    return 0;
}

void CTemplateEditTextDlg::DoDataExchange(CDataExchange* pDX) {
    CBCGPDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEMPLATE_EDIT_PLACE, m_staticPlace);
}

BOOL CTemplateEditTextDlg::OnInitDialog() {
    // The base call runs DoDataExchange, so m_staticPlace has its window before its rectangle is
    // read below.
    CBCGPDialog::OnInitDialog();
    EnableVisualManagerStyle(TRUE, FALSE, NULL);
    SetWindowText(m_strFilePath);

    m_editText.m_bKeepTabs = TRUE;
    CRect rect;
    m_staticPlace.GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while Create expects a child's rectangle in the
    // parent's client coordinates.
    ScreenToClient(&rect);
    m_editText.m_nLeftMarginWidth = 0;
    m_editText.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this, 1, NULL);
    m_editText.ShowScrollBar(SB_HORZ, FALSE);
    m_editText.m_nTabSize = 4;

    // A file that is there but cannot be read opens empty; saving must not silently put the
    // empty or new text in its place.
    if (!m_editText.LoadFile(m_strFilePath) && !m_strFilePath.IsEmpty() &&
        GetFileAttributesW(m_strFilePath) != INVALID_FILE_ATTRIBUTES)
        m_bUnreadable = TRUE;
    return TRUE;
}

void CTemplateEditTextDlg::OnOK() {
    // Without a path there is nothing to write, and OK just closes the dialog.
    if (!m_strFilePath.IsEmpty()) {
        if (m_bUnreadable) {
            CString strAsk;
            strAsk.Format(CString(MAKEINTRESOURCE(IDS_TEMPLATE_EDIT_UNREADABLE)), m_strFilePath.GetString());
            // Any answer but Yes returns before the base OnOK, so the dialog stays open and the
            // file is untouched.
            if (QELUIMsgBox(strAsk, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        }
        if (!m_editText.SaveFile(m_strFilePath)) {
            // The text stays in the editor, so that the user can try again or copy it away.
            CString strFailed;
            strFailed.Format(CString(MAKEINTRESOURCE(IDS_TEMPLATE_EDIT_SAVE_FAILED)),
                             m_strFilePath.GetString());
            QELUIMsgBox(strFailed, MB_ICONERROR);
            return;
        }
        m_bUnreadable = FALSE;
    }
    CBCGPDialog::OnOK();
}
