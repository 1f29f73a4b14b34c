// The control kit's dialog: an MFC dialog whose styling calls have nothing to draw here.
#include <BCGCBProInc.h>

// Supplies the kit's dialog class on top of CDialog. Construction and DoModal pass straight to the
// base class, while the styling and layout calls either record a flag or do nothing. The flags
// start as FALSE in each constructor.
IMPLEMENT_DYNAMIC(CBCGPDialog, CDialog)

BEGIN_MESSAGE_MAP(CBCGPDialog, CDialog)
END_MESSAGE_MAP()

CBCGPDialog::CBCGPDialog() : m_bVisualManagerStyle(FALSE), m_bVisualManagerNCArea(FALSE), m_bLayout(FALSE) {}

CBCGPDialog::CBCGPDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent),
      m_bVisualManagerStyle(FALSE),
      m_bVisualManagerNCArea(FALSE),
      m_bLayout(FALSE) {}

CBCGPDialog::CBCGPDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : CDialog(lpszTemplateName, pParentWnd),
      m_bVisualManagerStyle(FALSE),
      m_bVisualManagerNCArea(FALSE),
      m_bLayout(FALSE) {}

// Only the two switches are kept, and the list argument is ignored.
void CBCGPDialog::EnableVisualManagerStyle(BOOL bEnable, BOOL bNCArea, const CList<UINT, UINT>*) {
    m_bVisualManagerStyle = bEnable;
    m_bVisualManagerNCArea = bNCArea;
}

// Records the switch alone, so calling it moves no controls.
void CBCGPDialog::EnableLayout(BOOL bEnable, CRuntimeClass*, BOOL) { m_bLayout = bEnable; }
void CBCGPDialog::EnableDragClientArea(BOOL) {}
void CBCGPDialog::SetBackgroundColor(COLORREF, BOOL) {}
void CBCGPDialog::SetBackgroundImage(HBITMAP, int, BOOL, BOOL) {}

INT_PTR CBCGPDialog::DoModal() { return CDialog::DoModal(); }
