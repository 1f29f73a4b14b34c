// The structure clipboard's behaviours: copy, cut, reference and paste of tree nodes and list items.
#pragma once

#include <windows.h>
#include <KrPlatform.h>

class AFX_EXT_CLASS CClipboardExport {
public:
    CClipboardExport();
    ~CClipboardExport();

    // Put the selected tree nodes on the platform clipboard with the action.
    static HRESULT TreeCopy(IKrPlmBehaviorParameter* pParam);
    static HRESULT TreeCut(IKrPlmBehaviorParameter* pParam);
    static HRESULT TreeReference(IKrPlmBehaviorParameter* pParam);
    // The same for the selected items of a list view.
    static HRESULT ListCopy(IKrPlmBehaviorParameter* pParam);
    static HRESULT ListCut(IKrPlmBehaviorParameter* pParam);
    static HRESULT ListReference(IKrPlmBehaviorParameter* pParam);

private:
    static HRESULT SetTreeSelNodeToClipboard(IKrUITreeViewPtr& pTreeView, __CLIPBOARDACTIONTYPE__ eAction);
    static HRESULT SetListSelNodeToClipboard(IKrUIListViewPtr& pListView, __CLIPBOARDACTIONTYPE__ eAction);

    // The selection's items onto the platform clipboard with the action.
    static HRESULT SelectionToClipboard(const VARIANT& varSel, __CLIPBOARDACTIONTYPE__ eAction,
                                        const wchar_t* pszFunction);
    static HRESULT TreeToClipboard(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                   const wchar_t* pszFunction);
    static HRESULT ListToClipboard(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                   const wchar_t* pszFunction);
};
