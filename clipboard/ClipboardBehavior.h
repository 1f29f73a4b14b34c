// Puts the platform clipboard's items into the behaviour parameter's input object set.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <KrPlatform.h>

class CClipboardBehavior {
public:
    explicit CClipboardBehavior(IKrPlmBehaviorParameter* pParam) : m_pParam(pParam) {}

    // "*ListObjSet" on the current object set's related data: one copy of each clipboard item's
    // object set, each with "*FirstObjRole" = the role.
    HRESULT PutClipboardDataIntObjSet(LPCWSTR pszRole);

private:
    CComPtr<IKrPlmBehaviorParameter> m_pParam;
};
