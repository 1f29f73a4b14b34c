/*
 * Finds the selection behind a behaviour parameter, checks the current user's right object by
 * object, and tells the client to stop when a right is missing. The three window-specific entry
 * points differ in how they reach the selection; all pass it to CheckSelection, which runs
 * CheckClipboardBehavior and, on refusal, StopPropagation. A refusal is a successful result with
 * bAllowed false, so callers have to read both the HRESULT and the flag. A failed call returns its
 * error with the flag still false.
 */
#include "SecurityClipboard.h"

#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>

#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

namespace {

const CFailedLog LogFailed(L"CSecurityClipboard");

// The result is the method name the rights check looks up under ClipBoardBehavior. Every action
// other than cut and copy is checked as Reference.
const wchar_t* MethodOfAction(__CLIPBOARDACTIONTYPE__ eAction) {
    switch (eAction) {
    case CLIPBOARD_ACTION_CUT:
        return L"Cut";
    case CLIPBOARD_ACTION_COPY:
        return L"Copy";
    default:
        return L"Reference";
    }
}

}  // namespace

HRESULT CSecurityClipboard::CheckTreeClipboardBehavior(IKrPlmBehaviorParameter* pParam,
                                                       __CLIPBOARDACTIONTYPE__ eAction, VARIANT_BOOL& bAllowed) {
    bAllowed = VARIANT_FALSE;
    IKrUIWndPtr pWnd;
    HRESULT hr = pParam->get_current_uiwnd(&pWnd);
    if (FAILED(hr)) return LogFailed(L"CheckTreeClipboardBehavior", L"get_current_uiwnd", hr);
    // The current window is asked for its tree view interface here; the drop check below starts
    // from a node instead.
    IKrUITreeViewPtr pTreeView = pWnd;
    CComVariant varSel;
    hr = pTreeView->get_selected_node(&varSel);
    if (FAILED(hr)) return LogFailed(L"CheckTreeClipboardBehavior", L"get_selected_node", hr);
    return CheckSelection(pParam, varSel, eAction, bAllowed, L"CheckTreeClipboardBehavior");
}

HRESULT CSecurityClipboard::CheckListClipboardBehavior(IKrPlmBehaviorParameter* pParam,
                                                       __CLIPBOARDACTIONTYPE__ eAction, VARIANT_BOOL& bAllowed) {
    bAllowed = VARIANT_FALSE;
    IKrUIWndPtr pWnd;
    HRESULT hr = pParam->get_current_uiwnd(&pWnd);
    if (FAILED(hr)) return LogFailed(L"CheckListClipboardBehavior", L"get_current_uiwnd", hr);
    IKrUIListViewPtr pListView = pWnd;
    CComVariant varSel;
    hr = pListView->get_selected_item(&varSel);
    if (FAILED(hr)) return LogFailed(L"CheckListClipboardBehavior", L"get_selected_item", hr);
    return CheckSelection(pParam, varSel, eAction, bAllowed, L"CheckListClipboardBehavior");
}

HRESULT CSecurityClipboard::CheckTreeDropBehavior(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                                  VARIANT_BOOL& bAllowed) {
    bAllowed = VARIANT_FALSE;
    IKrUIWndPtr pWnd;
    HRESULT hr = pParam->get_current_uiwnd(&pWnd);
    if (FAILED(hr)) return LogFailed(L"CheckTreeDropBehavior", L"get_current_uiwnd", hr);
    // For a drop the current window is a tree node, so the tree is reached through it. What gets
    // checked is the tree's selected node, not the node the window stands for.
    IKrUITreeViewNodePtr pNode = pWnd;
    IKrUITreeViewPtr pTreeView;
    hr = pNode->get_tree(&pTreeView);
    if (FAILED(hr)) return LogFailed(L"CheckTreeDropBehavior", L"get_tree", hr);
    CComVariant varSel;
    hr = pTreeView->get_selected_node(&varSel);
    if (FAILED(hr)) return LogFailed(L"CheckTreeDropBehavior", L"get_selected_node", hr);
    return CheckSelection(pParam, varSel, eAction, bAllowed, L"CheckTreeDropBehavior");
}

HRESULT CSecurityClipboard::CheckSelection(IKrPlmBehaviorParameter* pParam, const VARIANT& varSel,
                                           __CLIPBOARDACTIONTYPE__ eAction, VARIANT_BOOL& bAllowed,
                                           const wchar_t* pszFunction) {
    HRESULT hr = CheckClipboardBehavior(varSel, eAction, bAllowed);
    if (FAILED(hr)) return LogFailed(pszFunction, L"CheckClipboardBehavior", hr);
    // Only a refusal stops the chain; a failed check has already returned its error above.
    if (bAllowed == VARIANT_FALSE) {
        hr = StopPropagation(pParam);
        if (FAILED(hr)) return LogFailed(pszFunction, L"StopPropagation", hr);
    }
    return S_OK;
}

HRESULT CSecurityClipboard::CheckClipboardBehavior(const VARIANT& varWnds, __CLIPBOARDACTIONTYPE__ eAction,
                                                   VARIANT_BOOL& bAllowed) {
    bAllowed = VARIANT_FALSE;
    CPlmSystemRef sysRef;
    HRESULT hr = sysRef.Create();
    if (FAILED(hr)) return LogFailed(L"CheckClipboardBehavior", L"CPlmSystemRef::Create", hr);
    CComBSTR bstrAppName;
    hr = sysRef.GetApplicationName(bstrAppName);
    if (FAILED(hr)) return LogFailed(L"CheckClipboardBehavior", L"GetApplicationName", hr);
    CComPtr<IKrCslPerson> pUser;
    hr = sysRef.GetCurUser(&pUser);
    if (FAILED(hr)) return LogFailed(L"CheckClipboardBehavior", L"GetCurUser", hr);

    std::list<CAdapt<CComPtr<IKrUIWnd>>> lstWnds;
    hr = CArrHelper::Var2List(varWnds, lstWnds);
    if (FAILED(hr)) return LogFailed(L"CheckClipboardBehavior", L"CArrHelper::Var2List", hr);

    // Method name and helper are the same for the whole selection, so they are made once before
    // the loop.
    const wchar_t* pszMethod = MethodOfAction(eAction);
    CSecurityHelper security(pUser, bstrAppName);
    for (auto& wnd : lstWnds) {
        CComPtr<IKrOtlObjectSet> pObjSet;
        hr = wnd.m_T->get_obj_set(&pObjSet);
        if (FAILED(hr)) return LogFailed(L"CheckClipboardBehavior", L"get_obj_set", hr);
        CComPtr<IKrOtlObject> pObj;
        // The right is checked on an object, not on a window, so each window's object set is first
        // turned into its object.
        hr = IKrOtlObjectSetPtr(pObjSet)->to_object(&pObj);
        if (FAILED(hr)) return LogFailed(L"CheckClipboardBehavior", L"to_object", hr);
        SHORT sGranted = 0;
        hr = security.CheckObjectBehaviorMethod(pObj, L"ClipBoardBehavior", pszMethod, &sGranted);
        if (FAILED(hr)) return LogFailed(L"CheckClipboardBehavior", L"CheckObjectBehaviorMethod", hr);
        if (sGranted != 0) continue;

        // Refused: tell the user about this object and check no further.
        CString strOperation;
        // Cut has a string resource, loaded while resourceSwitch is in scope; copy takes glossary
        // term 88 and any other action term 17.
        if (eAction == CLIPBOARD_ACTION_CUT) {
            CResourceHandleSwitch resourceSwitch;
            strOperation.LoadString(IDS_CLIPBOARD_CUT);
        } else {
            strOperation = CGlossaryTable::GetTerm(eAction == CLIPBOARD_ACTION_COPY ? 88 : 17, L"");
        }
        CString strMessage;
        CErrMsgCreator errMsgCreator;
        hr = errMsgCreator.CreateSecurityErrMsg(pObj, strOperation, 0, strMessage);
        if (FAILED(hr)) return LogFailed(L"CheckClipboardBehavior", L"CreateSecurityErrMsg", hr);
        QELUIMsgBox(strMessage, MB_ICONWARNING, 0);
        // S_OK with bAllowed still false is the refusal; error codes are kept for calls that
        // failed. Returning here shows one message however many objects are selected.
        return S_OK;
    }
    // Reached when no object was refused: with three objects granted, granted and refused, the
    // loop returns at the third and the flag is never raised.
    bAllowed = VARIANT_TRUE;
    return S_OK;
}

HRESULT CSecurityClipboard::StopPropagation(IKrPlmBehaviorParameter* pParam) {
    CComPtr<IKrPlmBehaviorResult> pResult;
    HRESULT hr = pParam->get_result(&pResult);
    if (FAILED(hr)) return LogFailed(L"StopPropagation", L"get_result", hr);
    hr = pResult->put_execution_directive(KR_EXECUTION_DIRECTIVE_STOP);
    if (FAILED(hr)) return LogFailed(L"StopPropagation", L"put_execution_directive", hr);
    return S_OK;
}
