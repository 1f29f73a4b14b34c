/*
 * Puts the selection of a tree or list view on the platform clipboard for a later paste. Each
 * public behaviour runs under CBehaviorGuard and passes its action and its own name to
 * TreeToClipboard or ListToClipboard. These check the user's rights, find the current window and
 * read its selection, and both paths meet in SelectionToClipboard. The class keeps no state: what
 * a paste needs later, items and action, lies on the platform clipboard.
 */
#include "ClipboardExport.h"

#include <ClipboardAccess.h>

#include <optional>

#include "SecurityClipboard.h"
#include "frame/ArrHelper.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ResourceHandleSwitch.h"

namespace {
const CFailedLog LogFailed(L"CClipboardExport");
}  // namespace

CClipboardExport::CClipboardExport() {}

CClipboardExport::~CClipboardExport() {}

// The short name passed along serves the log lines of the shared code, so they show which
// behaviour failed.
HRESULT CClipboardExport::TreeCopy(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::TreeCopy",
                               [&] { return TreeToClipboard(pParam, CLIPBOARD_ACTION_COPY, L"TreeCopy"); });
}

HRESULT CClipboardExport::TreeCut(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::TreeCut",
                               [&] { return TreeToClipboard(pParam, CLIPBOARD_ACTION_CUT, L"TreeCut"); });
}

HRESULT CClipboardExport::TreeReference(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::TreeReference", [&] {
        return TreeToClipboard(pParam, CLIPBOARD_ACTION_REFERENCE, L"TreeReference");
    });
}

HRESULT CClipboardExport::ListCopy(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::ListCopy",
                               [&] { return ListToClipboard(pParam, CLIPBOARD_ACTION_COPY, L"ListCopy"); });
}

HRESULT CClipboardExport::ListCut(IKrPlmBehaviorParameter* pParam) {
    // The switch is a local of this lambda, so it is in force before the rights check and lasts
    // until ListToClipboard has returned, on failures too.
    return CBehaviorGuard::Run(L"CClipboardExport::ListCut", [&] {
        // The list cut runs its rights check and refusal message with the module's resources too.
        CResourceHandleSwitch resourceSwitch;
        return ListToClipboard(pParam, CLIPBOARD_ACTION_CUT, L"ListCut");
    });
}

HRESULT CClipboardExport::ListReference(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::ListReference", [&] {
        return ListToClipboard(pParam, CLIPBOARD_ACTION_REFERENCE, L"ListReference");
    });
}

// Shared by the tree's copy, cut and reference, which differ only in the action checked and
// stored.
HRESULT CClipboardExport::TreeToClipboard(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                          const wchar_t* pszFunction) {
    if (pParam == nullptr) return E_POINTER;
    // Starts as refused, so a check that succeeds without granting anything puts nothing on the
    // clipboard.
    VARIANT_BOOL bAllowed = VARIANT_FALSE;
    CSecurityClipboard securityClip;
    HRESULT hr = securityClip.CheckTreeClipboardBehavior(pParam, eAction, bAllowed);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CClipboardExport::%s failed at SecurityClip.CheckTreeClipboardBehavior<hr=0x%x>!\n",
                    pszFunction, hr);
        return hr;
    }
    // A refusal is not a failure: the caller gets S_OK, just as after a copy, and the clipboard
    // keeps what it held.
    if (bAllowed == VARIANT_FALSE) return S_OK;

    // The tree cut takes its resources from the module once the check has granted it.
    std::optional<CResourceHandleSwitch> resourceSwitch;
    // The optional lets the switch be made for a cut only and still live to the end of the
    // function. A plain local inside the if would be gone before the window is looked up.
    if (eAction == CLIPBOARD_ACTION_CUT) resourceSwitch.emplace();

    IKrUIWndPtr pWnd;
    hr = GetCurrentWnd(pszFunction, pParam, pWnd);
    if (FAILED(hr)) return hr;
    // The assignment asks the window for its tree view interface, so this path must be run on a
    // tree view.
    IKrUITreeViewPtr pTreeView = pWnd;
    hr = SetTreeSelNodeToClipboard(pTreeView, eAction);
    if (FAILED(hr)) return LogFailed(pszFunction, L"SetTreeSelNodeToClipboard", hr);
    return S_OK;
}

// Follows the same steps as TreeToClipboard but makes no resource switch, because ListCut has
// already made one around the whole call.
HRESULT CClipboardExport::ListToClipboard(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                          const wchar_t* pszFunction) {
    if (pParam == nullptr) return E_POINTER;
    VARIANT_BOOL bAllowed = VARIANT_FALSE;
    CSecurityClipboard securityClip;
    HRESULT hr = securityClip.CheckListClipboardBehavior(pParam, eAction, bAllowed);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CClipboardExport::%s failed at SecurityClip.CheckListClipboardBehavior<hr=0x%x>!\n",
                    pszFunction, hr);
        return hr;
    }
    if (bAllowed == VARIANT_FALSE) return S_OK;

    IKrUIWndPtr pWnd;
    hr = GetCurrentWnd(pszFunction, pParam, pWnd);
    if (FAILED(hr)) return hr;
    // Asks for the list view interface, so the behaviour must be run on a list view.
    IKrUIListViewPtr pListView = pWnd;
    hr = SetListSelNodeToClipboard(pListView, eAction);
    if (FAILED(hr)) return LogFailed(pszFunction, L"SetListSelNodeToClipboard", hr);
    return S_OK;
}

// Reads the selection as one variant, which may stand for several nodes, and leaves unpacking it
// to SelectionToClipboard.
HRESULT CClipboardExport::SetTreeSelNodeToClipboard(IKrUITreeViewPtr& pTreeView, __CLIPBOARDACTIONTYPE__ eAction) {
    CComVariant varSel;
    HRESULT hr = pTreeView->get_selected_node(&varSel);
    if (FAILED(hr)) return LogFailed(L"SetTreeSelNodeToClipboard", L"pTreeView->get_selected_node", hr);
    return SelectionToClipboard(varSel, eAction, L"SetTreeSelNodeToClipboard");
}

HRESULT CClipboardExport::SetListSelNodeToClipboard(IKrUIListViewPtr& pListView, __CLIPBOARDACTIONTYPE__ eAction) {
    CComVariant varSel;
    HRESULT hr = pListView->get_selected_item(&varSel);
    if (FAILED(hr)) return LogFailed(L"SetListSelNodeToClipboard", L"pListView->get_selected_item", hr);
    return SelectionToClipboard(varSel, eAction, L"SetListSelNodeToClipboard");
}

// Nothing is removed from the view, not even for a cut: the action is only stored with the items,
// and the move is left to the paste. pszFunction names the tree or list caller in the log.
HRESULT CClipboardExport::SelectionToClipboard(const VARIANT& varSel, __CLIPBOARDACTIONTYPE__ eAction,
                                               const wchar_t* pszFunction) {
    // CAdapt hides the overloaded address operator of CComPtr, which can get in the way of
    // standard containers.
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    HRESULT hr = CArrHelper::Var2List(varSel, lstItems);
    if (FAILED(hr)) return LogFailed(pszFunction, L"CArrHelper::Var2List", hr);
    hr = CStaticClipBoard::SetLstUIClipboardItemToClipboard(lstItems, eAction);
    if (FAILED(hr)) return LogFailed(pszFunction, L"CStaticClipBoard::SetLstUIClipboardItemToClipboard", hr);
    return S_OK;
}
