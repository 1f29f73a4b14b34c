/*
 * Carries out a cut in two separate parts. ExeCutCheck finds the parent of each clipboard item
 * through the item's link and refuses the cut when a parent's state forbids it, leaving a record
 * for the user by way of PushRefusal. ExeCut erases the old links and attaches the objects with
 * their new links through CGraphHelper. ExeCut does not look at states itself, so a caller that
 * wants the rule kept runs the check first.
 */
#include "ImpCut.h"

#include <GraphAccess.h>
#include <ObjectModelAccess.h>
#include <StringAid.h>
#include <VariantAid.h>

#include "GraphHelper.h"
#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {

const CFailedLog LogFailed(L"CImpCut");

// COM promises a stable pointer only for IUnknown, so both sides are asked for it before
// comparing; other interface pointers of one object may differ. Null equals nothing, not even
// another null.
bool SameObject(IUnknown* pFirst, IUnknown* pSecond) {
    if (pFirst == nullptr || pSecond == nullptr) return false;
    CComPtr<IUnknown> pUnk1, pUnk2;
    pFirst->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pUnk1));
    pSecond->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pUnk2));
    return pUnk1 == pUnk2;
}

// Objects are compared by what they stand for: two wrappers of one stored object are one object.
bool SameStoredObject(IKrOtlObject* pFirst, IKrOtlObject* pSecond) {
    if (SameObject(pFirst, pSecond)) return true;
    COtlObjectRef first, second;
    BOOL bEqual = FALSE;
    // An object that cannot be read counts as different, so a failure here never makes two objects
    // pass for one.
    if (FAILED(first.CreateFrom(pFirst)) || FAILED(first.IsEqual(pSecond, bEqual))) return false;
    return bEqual != FALSE;
}

}  // namespace

// Gives the ID of the object's state, or 1 where there is no state property or its value is not an
// object. ExeCutCheck takes 1 as permission, so objects without a state can be cut from.
HRESULT CImpCut::GetObjState(IKrOtlObject* pObject, ULONG& nState) {
    nState = 1;
    COtlObjectRef objRef;
    HRESULT hr = objRef.CreateFrom(pObject);
    if (FAILED(hr)) return hr;
    CComVariant varState;
    hr = objRef.GetPropertyValue(L"state", varState);
    if (hr == E_PLM_NO_PROPERTY) return S_OK;
    if (FAILED(hr)) return hr;
    if (varState.vt != VT_DISPATCH && varState.vt != VT_UNKNOWN) return S_OK;
    // VT_DISPATCH and VT_UNKNOWN keep their pointer in the same place of the union, and IDispatch
    // derives from IUnknown, so punkVal serves for both.
    CComQIPtr<IKrOtlLookup> pLookup(varState.punkVal);
    if (!pLookup) return E_NOINTERFACE;
    COtlLookupRef lookupRef(pLookup);
    return lookupRef.GetID(nState);
}

HRESULT CImpCut::ExeCutCheck(const VARIANT& varItems) {
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    HRESULT hr = CArrHelper::Var2List(varItems, lstItems);
    if (FAILED(hr)) return LogFailed(L"ExeCutCheck", L"CArrHelper::Var2List", hr);
    // The items of one cut mostly share their parent: its state is read once.
    CComPtr<IKrOtlObject> pAllowedParent;
    for (auto& item : lstItems) {
        CComQIPtr<IKrUIWnd> pWnd(item.m_T);
        if (!pWnd) return LogFailed(L"ExeCutCheck", L"IKrUIWnd", E_NOINTERFACE);
        CComPtr<IKrOtlObjectSet> pSet;
        hr = pWnd->get_obj_set(&pSet);
        // A successful call may still hand back null; it is turned into an error here so that the
        // calls below have a set to work on.
        if (SUCCEEDED(hr) && !pSet) hr = E_POINTER;
        if (FAILED(hr)) return LogFailed(L"ExeCutCheck", L"get_obj_set", hr);
        CComPtr<IKrOtlObject> pObject;
        CComPtr<IKrOtlLink> pLink;
        hr = pSet->to_object(&pObject);
        if (SUCCEEDED(hr)) hr = pSet->to_link(&pLink);
        if (SUCCEEDED(hr) && (!pObject || !pLink)) hr = E_POINTER;
        if (FAILED(hr)) return LogFailed(L"ExeCutCheck", L"to_link", hr);
        CComPtr<IKrOtlNode> pNodeA, pNodeB;
        hr = pLink->get_nodeA(&pNodeA);
        if (SUCCEEDED(hr)) hr = pLink->get_nodeB(&pNodeB);
        if (FAILED(hr)) return LogFailed(L"ExeCutCheck", L"get_node", hr);
        CComQIPtr<IKrOtlObject> pObjA(pNodeA), pObjB(pNodeB);
        CComPtr<IKrOtlObject> pParent;
        // The parent is the end of the link that is not the item. With the folder at A and the
        // item at B, the first test fails, the second matches and the parent is A. Both directions
        // are tried, so the link's orientation does not matter.
        if (SameStoredObject(pObjA, pObject)) {
            pParent = pObjB;
        } else if (SameStoredObject(pObjB, pObject)) {
            pParent = pObjA;
        }
        // A link that does not hold the item has no parent of it to ask.
        if (!pParent) return LogFailed(L"ExeCutCheck", L"other end", E_INVALIDARG);
        // Only the last allowed parent is remembered. For items under P1, P1, P2, P1 the state is
        // read three times: the second item is skipped, P2 replaces P1, and the last item has P1
        // read again.
        if (pAllowedParent && SameStoredObject(pParent, pAllowedParent)) continue;
        ULONG nState = 1;
        hr = GetObjState(pParent, nState);
        // Class and ID are read to tell the one tolerated failure from the others. If they cannot
        // be read, that error is returned in place of the first.
        if (FAILED(hr)) {
            COtlObjectRef parentRef;
            CComBSTR bstrClass;
            ULONG nId = 0;
            HRESULT hrRead = parentRef.CreateFrom(pParent);
            if (SUCCEEDED(hrRead)) hrRead = parentRef.GetClassName(bstrClass);
            if (SUCCEEDED(hrRead)) hrRead = parentRef.GetID(nId);
            if (FAILED(hrRead)) return LogFailed(L"ExeCutCheck", L"parent", hrRead);
            // The product folder the client shows before it is stored has no state to forbid.
            if (hr == E_PLM_OBJECT_GONE && nId == 0 &&
                CStringHelper::BSTRCompare(bstrClass, L"FolderOfProduct", 0) == 0)
                return S_OK;
            return LogFailed(L"ExeCutCheck", L"GetObjState", hr);
        }
        if (nState == 1) {
            pAllowedParent = pParent;
            continue;
        }
        // The first forbidden parent ends the check, so the user is told of one parent even if
        // several forbid the cut.
        PushRefusal(pParent);
        return E_PLM_CUT_REFUSED;
    }
    return S_OK;
}

// Adds the refusal, with the parent's name as its parameter, to the platform's error collector. It
// returns nothing and gives up quietly if an object cannot be made, because ExeCutCheck refuses
// the cut with or without the message.
void CImpCut::PushRefusal(IKrOtlObject* pParent) {
    COtlObjectRef parentRef;
    CComVariant varName;
    if (SUCCEEDED(parentRef.CreateFrom(pParent))) parentRef.GetPropertyValue(L"name", varName);
    CString strName = CVariantHelper::VariantToString(varName);
    CComPtr<IKrErrorCollector> pCollector;
    CComPtr<IKrErrorRecord> pRecord;
    CComPtr<IKrStringArray> pParams;
    if (FAILED(CObjectCreator::Create(CLSID_KrErrorCollector, pCollector)) ||
        FAILED(CObjectCreator::Create(CLSID_KrErrorRecord, pRecord)) ||
        FAILED(CObjectCreator::Create(CLSID_KrStringArray, pParams)))
        return;
    pParams->add_string(CComBSTR(strName));
    pRecord->put_code(E_PLM_CUT_REFUSED);
    pRecord->put_parameters(pParams);
    pRecord->put_source(CComBSTR(L"ImpCut:133"));
    pRecord->put_object(pParent);
    pCollector->add_record(pRecord);
}

// Old links go first, then the objects are attached with their new ones. Nothing here brings an
// erased link back, neither after a failure nor after S_FALSE, so the caller must treat both as a
// move that did not happen and undo the whole.
HRESULT CImpCut::ExeCut(const VARIANT& varOldLinks, const VARIANT& varObjects, const VARIANT& varNewLinks,
                        IKrOtlObject* pDest) {
    std::list<CAdapt<CComPtr<IKrOtlPersistObject>>> lstOldLinks;
    HRESULT hr = CArrHelper::Var2List(varOldLinks, lstOldLinks);
    if (FAILED(hr)) return LogFailed(L"ExeCut", L"CArrHelper::Var2List", hr);
    for (auto& link : lstOldLinks) {
        hr = link.m_T->erase();
        if (FAILED(hr)) return LogFailed(L"ExeCut", L"erase", hr);
    }
    COtlGraphCriteriaHelper criteria;
    CComVariant varCriteria;
    // The criteria reach only the trial step in GraphObjAttach, where they mark the attachment as
    // a move.
    criteria.AddMoveInDBCriteria(1);
    criteria.ToVariant(varCriteria);
    CGraphHelper graphHelper;
    hr = graphHelper.GraphObjAttach(varObjects, varNewLinks, varCriteria, pDest);
    if (FAILED(hr)) return LogFailed(L"ExeCut", L"GraphObjAttach", hr);
    return hr == S_FALSE ? S_FALSE : S_OK;
}
