// The control kit's property sheet and page: MFC's, with styling calls that draw nothing here.
#include <BCGCBProInc.h>

// These classes pass construction on to MFC's page and sheet and add only flags that remember
// which style was asked for. Nothing in this code reads the flags back, and they start as FALSE in
// every constructor.
IMPLEMENT_DYNAMIC(CBCGPPropertyPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CBCGPPropertySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CBCGPPropertyPage, CPropertyPage)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CBCGPPropertySheet, CPropertySheet)
END_MESSAGE_MAP()

CBCGPPropertyPage::CBCGPPropertyPage() : m_bVisualManagerStyle(FALSE) {}
CBCGPPropertyPage::CBCGPPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPage(nIDTemplate, nIDCaption), m_bVisualManagerStyle(FALSE) {}
CBCGPPropertyPage::CBCGPPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption)
    : CPropertyPage(lpszTemplateName, nIDCaption), m_bVisualManagerStyle(FALSE) {}

// Only the switch is kept; the list of control ids is ignored, so a page cannot exempt single
// controls.
void CBCGPPropertyPage::EnableVisualManagerStyle(BOOL bEnable, const CList<UINT, UINT>*) {
    m_bVisualManagerStyle = bEnable;
}
// Accepts the call so that callers need no special case, but records nothing: controls stay where
// the page put them.
void CBCGPPropertyPage::EnableLayout(BOOL, CRuntimeClass*, BOOL) {}

CBCGPPropertySheet::CBCGPPropertySheet() : m_bVisualManagerStyle(FALSE), m_bVisualManagerNCArea(FALSE) {}
CBCGPPropertySheet::CBCGPPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage),
      m_bVisualManagerStyle(FALSE),
      m_bVisualManagerNCArea(FALSE) {}
CBCGPPropertySheet::CBCGPPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage),
      m_bVisualManagerStyle(FALSE),
      m_bVisualManagerNCArea(FALSE) {}

// Both flags are overwritten on each call, so a later call has to repeat the bNCArea value it
// wants to keep.
void CBCGPPropertySheet::EnableVisualManagerStyle(BOOL bEnable, BOOL bNCArea) {
    m_bVisualManagerStyle = bEnable;
    m_bVisualManagerNCArea = bNCArea;
}
void CBCGPPropertySheet::EnableLayout(BOOL, CRuntimeClass*, BOOL) {}
