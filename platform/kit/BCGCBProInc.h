// The control kit's classes. Its dialogs are MFC's with the kit's look; the look has no meaning
// here, so the styling calls are kept and do nothing.
#pragma once

#include <afxwin.h>
#include <afxdlgs.h>
#include <afxext.h>
#include <afxcmn.h>

#ifndef BCGCBPRODLLEXPORT
// The guard keeps a value that was defined earlier, and the kit's other headers repeat it, so they
// can be included in any order or alone. KR_EXPORT has to be known by the first class that uses
// it.
#define BCGCBPRODLLEXPORT KR_EXPORT
#endif

class BCGCBPRODLLEXPORT CBCGPDialog : public CDialog {
    // Gives run-time type tests such as IsKindOf but no creation by class name; it needs a
    // matching IMPLEMENT_DYNAMIC in one source file.
    DECLARE_DYNAMIC(CBCGPDialog)
public:
    CBCGPDialog();
    // A literal 0 as the only argument fits both this constructor and the one taking a template
    // name, so the call is ambiguous; pass a typed UINT.
    explicit CBCGPDialog(UINT nIDTemplate, CWnd* pParent = NULL);
    explicit CBCGPDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);

    void EnableVisualManagerStyle(BOOL bEnable = TRUE, BOOL bNCArea = FALSE,
                                  const CList<UINT, UINT>* plstNonSubclassedItems = NULL);
    BOOL IsVisualManagerStyle() const { return m_bVisualManagerStyle; }
    BOOL IsVisualManagerNCArea() const { return m_bVisualManagerNCArea; }
    void EnableLayout(BOOL bEnable = TRUE, CRuntimeClass* pRTC = NULL, BOOL bResizeBox = TRUE);
    BOOL IsLayoutEnabled() const { return m_bLayout; }
    void EnableDragClientArea(BOOL bEnable = TRUE);
    void SetBackgroundColor(COLORREF color, BOOL bRepaint = TRUE);
    void SetBackgroundImage(HBITMAP hBitmap, int location = 0, BOOL bAutoDestroy = TRUE,
                            BOOL bRepaint = TRUE);

    INT_PTR DoModal() override;

protected:
    // These flags have no initialisers here, so each of the three constructors must set them
    // before a getter reads them.
    BOOL m_bVisualManagerStyle;
    BOOL m_bVisualManagerNCArea;
    BOOL m_bLayout;

    DECLARE_MESSAGE_MAP()
};

class BCGCBPRODLLEXPORT CBCGPPropertyPage : public CPropertyPage {
    DECLARE_DYNAMIC(CBCGPPropertyPage)
public:
    CBCGPPropertyPage();
    // With nIDCaption 0, MFC takes the tab's text from the caption in the dialog template.
    explicit CBCGPPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CBCGPPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);

    // Unlike the dialog and the sheet, a page has no bNCArea parameter: the second argument is the
    // list pointer, so a call with (TRUE, TRUE) does not compile.
    void EnableVisualManagerStyle(BOOL bEnable = TRUE,
                                  const CList<UINT, UINT>* plstNonSubclassedItems = NULL);
    BOOL IsVisualManagerStyle() const { return m_bVisualManagerStyle; }
    // bResizeBox defaults to FALSE here but to TRUE in the dialog and the sheet, since a page is a
    // child window inside its sheet.
    void EnableLayout(BOOL bEnable = TRUE, CRuntimeClass* pRTC = NULL, BOOL bResizeBox = FALSE);

protected:
    BOOL m_bVisualManagerStyle;

    DECLARE_MESSAGE_MAP()
};

class BCGCBPRODLLEXPORT CBCGPPropertySheet : public CPropertySheet {
    DECLARE_DYNAMIC(CBCGPPropertySheet)
public:
    CBCGPPropertySheet();
    // iSelectPage is the zero-based index of the page shown first.
    explicit CBCGPPropertySheet(UINT nIDCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    explicit CBCGPPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);

    void EnableVisualManagerStyle(BOOL bEnable = TRUE, BOOL bNCArea = FALSE);
    BOOL IsVisualManagerStyle() const { return m_bVisualManagerStyle; }
    void EnableLayout(BOOL bEnable = TRUE, CRuntimeClass* pRTC = NULL, BOOL bResizeBox = TRUE);

protected:
    BOOL m_bVisualManagerStyle;
    BOOL m_bVisualManagerNCArea;

    DECLARE_MESSAGE_MAP()
};
// The kit's tree control: MFC's, with the kit's look.
class BCGCBPRODLLEXPORT CBCGPTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CBCGPTreeCtrl)
public:
    CBCGPTreeCtrl();
    // Draws the tree in the visual manager's colours.
    BOOL m_bVisualManagerStyle;
};

#include "BCGPGridCtrl.h"
