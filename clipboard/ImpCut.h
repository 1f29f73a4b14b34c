// The cut engine: the state check of the cut items, and the move (old links erased, the objects
// attached under the destination with their new links) inside the caller's transaction.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <KrPlatform.h>

class CImpCut {
public:
    // S_OK may go on; E_PLM_CUT_REFUSED with an error record when a parent's state forbids it.
    HRESULT ExeCutCheck(const VARIANT& varItems);
    HRESULT GetObjState(IKrOtlObject* pObject, ULONG& nState);
    // S_OK moved; S_FALSE declined by the platform (the caller rolls back).
    HRESULT ExeCut(const VARIANT& varOldLinks, const VARIANT& varObjects, const VARIANT& varNewLinks,
                   IKrOtlObject* pDest);

private:
    void PushRefusal(IKrOtlObject* pParent);
};
