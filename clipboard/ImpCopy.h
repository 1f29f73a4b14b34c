// The platform's copy of the clipboard's items under the destination of the input object set.
#pragma once

#include <windows.h>
#include <KrPlatform.h>

class AFX_EXT_CLASS CImpCopy {
public:
    explicit CImpCopy(IKrPlmBehaviorParameter* pParam);
    ~CImpCopy();
    CImpCopy(const CImpCopy& other);
    CImpCopy& operator=(const CImpCopy& other);

    // The lifecycle manager's copy, without a transaction of the module: the manager's own
    // operation is all or nothing.
    HRESULT ExeBehaviorCopy(LPCWSTR pszRole);

private:
    IKrPlmBehaviorParameter* m_pParam = nullptr;
};
