// Whether a destination window takes pasted items at all.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <KrPlatform.h>

class CClipboardCheck {
public:
    // bAccepted VARIANT_TRUE with S_OK when the window takes pasted items; a failure otherwise.
    HRESULT CheckDestWnd(IKrUIWnd* pWnd, VARIANT_BOOL& bAccepted);
    HRESULT GetRelatedClass(IKrUIWnd* pWnd, IKrMetaClass** ppClass);
    // S_OK accepted; E_PLM_NOT_HERE refused quietly; E_PLM_OBJECT_GONE the destination is gone.
    HRESULT CheckDestObject(IKrOtlObjectSet* pObjSet);
};
