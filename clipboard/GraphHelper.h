// The move graph of a cut: the moved objects with their new links, attached under the destination.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <KrPlatform.h>

class CGraphHelper {
public:
    // S_OK attached; S_FALSE the platform declined.
    HRESULT GraphObjAttach(const VARIANT& varObjects, const VARIANT& varNewLinks, VARIANT& varCriteria,
                           IKrOtlObject* pDest);
    HRESULT CreateObjectGraph(CComPtr<IKrOtlObjectGraph>& pGraph);
    HRESULT CreateTargetGraphNode(IKrOtlObject* pDest, CComPtr<IKrOtlObjectGraphNode>& pNode);
    HRESULT CreateAttachedGraphByObj(const VARIANT& varObjects, const VARIANT& varNewLinks,
                                     IKrOtlObject* pDest, CComPtr<IKrOtlObjectGraph>& pGraph);
    HRESULT CreateGraphEntryNodesByObj(const VARIANT& varObjects, const VARIANT& varNewLinks,
                                       IKrOtlObject* pDest, VARIANT* pNodes);
    HRESULT CreateGraphNodeByObj(IKrOtlObject* pObject, IKrOtlLink* pLink,
                                 CComPtr<IKrOtlObjectGraphNode>& pNode);
};
