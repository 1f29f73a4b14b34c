// The rights check of the clipboard behaviours and the tree drop: may the current user cut, copy
// or reference every selected object? A refusal shows the platform's security message for the
// first refused object and stops the client's behaviour chain.
#pragma once

#include <windows.h>
#include <KrPlatform.h>

class CSecurityClipboard {
public:
    HRESULT CheckTreeClipboardBehavior(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                       VARIANT_BOOL& bAllowed);
    HRESULT CheckListClipboardBehavior(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                       VARIANT_BOOL& bAllowed);
    HRESULT CheckTreeDropBehavior(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                  VARIANT_BOOL& bAllowed);
    HRESULT CheckClipboardBehavior(const VARIANT& varWnds, __CLIPBOARDACTIONTYPE__ eAction,
                                   VARIANT_BOOL& bAllowed);
    HRESULT StopPropagation(IKrPlmBehaviorParameter* pParam);

private:
    // Steps 4 to 6 shared by the three behaviour checks: check the selection, stop on refusal.
    HRESULT CheckSelection(IKrPlmBehaviorParameter* pParam, const VARIANT& varSel, __CLIPBOARDACTIONTYPE__ eAction,
                           VARIANT_BOOL& bAllowed, const wchar_t* pszFunction);
};
