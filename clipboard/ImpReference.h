// The platform's reference of the clipboard's items under the destination, in one transaction.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <KrPlatform.h>

class CImpReference {
public:
    explicit CImpReference(IKrPlmBehaviorParameter* pParam) : m_pParam(pParam) {}

    HRESULT ExeBehaviorReference(LPCWSTR pszRole);

private:
    CComPtr<IKrPlmBehaviorParameter> m_pParam;
};
