// CClipboardExport: the paste of a cut. Every item gets a new link of the paste's link class to the
// destination, carrying its old link's attributes; the old links are erased and the objects attached
// under the destination in one transaction. Every check runs before anything changes.
#include "ClipboardExport.h"

#include <ClipboardAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <commctrl.h>

#include "ImpCut.h"
#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

namespace {

// Failed steps go through this log with the method and step name. The refusals E_PLM_NOT_HERE and
// E_PLM_LINK_EXISTS are returned past it, because they are ordinary outcomes of a paste.
const CFailedLog LogFailed(L"CClipboardExport");

bool SameStoredObject(IKrOtlObject* pFirst, IKrOtlObject* pSecond) {
    // A null pointer or a comparison that fails counts as different. A tree node that shows no
    // object can therefore be compared without a test of its own.
    if (pFirst == nullptr || pSecond == nullptr) return false;
    COtlObjectRef first;
    BOOL bEqual = FALSE;
    if (FAILED(first.CreateFrom(pFirst)) || FAILED(first.IsEqual(pSecond, bEqual))) return false;
    return bEqual != FALSE;
}

// The destination takes end A unless the items take role A.
HRESULT DestinationSide(IKrMetaLink* pMetaLink, const wchar_t* pszRole, bool& bDestAtA,
                        CComBSTR& bstrDestRole) {
    // The role names of both ends come from the relationship interface. A link class that does not
    // offer it cannot be pasted with, so the method stops before it sets either result.
    CComQIPtr<IKrMetaRelationship> pRelation(pMetaLink);
    if (!pRelation) return E_POINTER;
    CComBSTR bstrRoleA, bstrRoleB;
    HRESULT hr = pRelation->get_roleA(&bstrRoleA);
    if (SUCCEEDED(hr)) hr = pRelation->get_roleB(&bstrRoleB);
    if (FAILED(hr)) return hr;
    // A null role is compared as an empty one. With ends "X" and "Y" and items in role "Y", the
    // destination gets end A and role "X". With items in role "X" it gets end B and role "Y". If
    // both ends carry the same role, the first test wins and the items stand at A. A role matching
    // neither end leaves the destination at A with an empty role.
    const wchar_t* pszItemRole = pszRole ? pszRole : L"";
    if (CStringHelper::BSTRCompare(pszItemRole, bstrRoleA, 0) == 0) {
        bDestAtA = false;
        bstrDestRole = bstrRoleB;
    } else if (CStringHelper::BSTRCompare(pszItemRole, bstrRoleB, 0) == 0) {
        bDestAtA = true;
        bstrDestRole = bstrRoleA;
    } else {
        bDestAtA = true;
        bstrDestRole = L"";
    }
    return S_OK;
}

}  // namespace

// Checks that the cut nodes are still in place and hands the same item array on to ExeTreeCut,
// which does the move. S_FALSE means that the user was told of a refusal and nothing moved, so a
// caller must not read every success code as a finished paste.
HRESULT CClipboardExport::TreeCutTo(IKrUITreeViewNode* pDestNode, IKrMetaLinkPtr& pMetaLink,
                                    const wchar_t* pszRole, IKrUIClipboardPtr& pClipboard) {
    const wchar_t* const kMethod = L"TreeCutTo";
    IKrUIClipboardDataPtr pData;
    HRESULT hr = pClipboard->get_clipboard_data(&pData);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_clipboard_data", hr);
    if (pData == nullptr) return E_INVALIDARG;
    CComVariant varItems;
    hr = pData->get_all_items(&varItems);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_all_items", hr);
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstNodes;
    hr = CArrHelper::Var2List(varItems, lstNodes);
    if (FAILED(hr)) return LogFailed(kMethod, L"CArrHelper::Var2List", hr);
    // Every cut node must still stand in its tree, below a parent.
    for (auto& node : lstNodes) {
        LONG_PTR nItem = 0;
        hr = node.m_T->get_node_id(&nItem);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_node_id", hr);
        CComPtr<IKrUITreeView> pTree;
        hr = node.m_T->get_tree(&pTree);
        if (SUCCEEDED(hr) && !pTree) hr = E_POINTER;
        if (FAILED(hr)) return LogFailed(kMethod, L"get_tree", hr);
        CComQIPtr<IKrUIWnd> pTreeWnd(pTree);
        HWND hTree = nullptr;
        hr = pTreeWnd ? pTreeWnd->get_wnd(&hTree) : E_POINTER;
        if (FAILED(hr)) return LogFailed(kMethod, L"get_wnd", hr);
        // The node id serves as the item handle of the tree control. The control answers 0 both
        // for a vanished item and for one at the root, so a root node is refused with the same
        // message: without a parent there is no link to cut.
        LRESULT hParentItem = SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_PARENT, static_cast<LPARAM>(nItem));
        if (hParentItem == 0) {
            CResourceHandleSwitch resourceSwitch;
            QELUIMsgBox(IDS_CLIPBOARD_NODE_GONE, MB_ICONERROR | MB_OK, 0);
            return S_FALSE;
        }
    }
    hr = ExeTreeCut(pDestNode, pMetaLink, pszRole, varItems);
    if (FAILED(hr)) {
        // These two refusals pass through unchanged for the caller to tell apart. S_FALSE is no
        // failure and reaches the return below.
        if (hr == E_PLM_NOT_HERE || hr == E_PLM_LINK_EXISTS) return hr;
        return LogFailed(kMethod, L"ExeTreeCut", hr);
    }
    return hr;
}

// Shared by the menu paste and the drop, so the items may be tree nodes or list items and are
// handled as plain windows. pszRole is the role the items take, not the destination's. The method
// finds the destination object and its end, collects objects and old links, refuses a move into
// itself, lets ExeCutItems do the database work and only then changes the views.
HRESULT CClipboardExport::ExeTreeCut(IKrUITreeViewNode* pDestNode, IKrMetaLinkPtr& pMetaLink,
                                     const wchar_t* pszRole, CComVariant& varItems) {
    const wchar_t* const kMethod = L"ExeTreeCut";
    if (pDestNode == nullptr || pMetaLink == nullptr) return E_POINTER;
    std::list<CAdapt<CComPtr<IKrUIWnd>>> lstWnds;
    HRESULT hr = CArrHelper::Var2List(varItems, lstWnds);
    if (FAILED(hr)) return LogFailed(kMethod, L"CArrHelper::Var2List", hr);
    CComPtr<IKrUITreeView> pTreeView;
    hr = pDestNode->get_tree(&pTreeView);
    if (SUCCEEDED(hr) && !pTreeView) hr = E_POINTER;
    if (FAILED(hr)) return LogFailed(kMethod, L"get_tree", hr);
    CComQIPtr<IKrUIWnd> pDestWnd(pDestNode);
    if (!pDestWnd) return LogFailed(kMethod, L"IKrUIWnd", E_NOINTERFACE);
    CComPtr<IKrOtlObjectSet> pDestSet;
    hr = pDestWnd->get_obj_set(&pDestSet);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_obj_set", hr);

    bool bDestAtA = true;
    CComBSTR bstrDestRole;
    hr = DestinationSide(pMetaLink, pszRole, bDestAtA, bstrDestRole);
    if (FAILED(hr)) return LogFailed(kMethod, L"DestinationSide", hr);
    CComPtr<IKrOtlObject> pDestObject;
    if (pDestSet) {
        hr = pDestSet->to_object(&pDestObject);
        if (FAILED(hr)) return LogFailed(kMethod, L"to_object", hr);
    }
    // Reached when the node has no object set and also when its set holds no object. From here on
    // pDestObject is not null, which ExeCutItems relies on.
    if (!pDestObject) {
        // A node that shows no object gets a placeholder of the class at the destination's end.
        CMetaLinkRef linkRef(pMetaLink);
        CMetaClassRef endClass;
        CComBSTR bstrEndRole, bstrClass;
        // The end must be the one DestinationSide chose, because CreateLink later puts this object
        // there: bDestAtA true takes the class of end A, false that of end B.
        hr = bDestAtA ? linkRef.GetNodeA(endClass, bstrEndRole) : linkRef.GetNodeB(endClass, bstrEndRole);
        if (SUCCEEDED(hr)) hr = endClass.GetInternalName(bstrClass);
        if (FAILED(hr)) return LogFailed(kMethod, L"GetNode", hr);
        CComPtr<IKrOtlObjectFactory> pFactory;
        hr = CObjectCreator::Create(CLSID_KrOtlObjectFactory, pFactory);
        if (SUCCEEDED(hr)) hr = pFactory->raw_create(bstrClass, &pDestObject);
        if (FAILED(hr)) return LogFailed(kMethod, L"raw_create", hr);
        CComQIPtr<IKrOtlIdentifier> pIdentifier(pDestObject);
        if (pIdentifier) pIdentifier->set_id(0);
    }

    // The items' objects and old links; the destination must not be an item or lie below one.
    std::list<CAdapt<CComPtr<IKrOtlObject>>> lstObjects;
    // Both lists run parallel to lstWnds: the first object, the first old link and the first
    // window belong to one item. Later loops pair them by position, so nothing may be skipped or
    // reordered here. An item without an object or without a link therefore fails the whole paste.
    std::list<CAdapt<CComPtr<IKrOtlLink>>> lstOldLinks;
    for (auto& wnd : lstWnds) {
        CComPtr<IKrOtlObjectSet> pSet;
        hr = wnd.m_T->get_obj_set(&pSet);
        if (SUCCEEDED(hr) && !pSet) hr = E_POINTER;
        CComPtr<IKrOtlObject> pObject;
        CComPtr<IKrOtlLink> pLink;
        if (SUCCEEDED(hr)) hr = pSet->to_object(&pObject);
        if (SUCCEEDED(hr)) hr = pSet->to_link(&pLink);
        if (SUCCEEDED(hr) && (!pObject || !pLink)) hr = E_POINTER;
        if (FAILED(hr)) return LogFailed(kMethod, L"item object set", hr);
        lstObjects.push_back(pObject);
        lstOldLinks.push_back(pLink);
    }
    // The walk starts at the destination itself and climbs to the root. If P is cut and the
    // destination is D, a grandchild of P, the steps are D, its parent, then P, which matches and
    // refuses. Stored objects are compared instead of nodes, so another node showing the same
    // object is caught too.
    for (CComPtr<IKrUITreeViewNode> pAbove = pDestNode; pAbove;) {
        CComQIPtr<IKrUIWnd> pAboveWnd(pAbove);
        CComPtr<IKrOtlObjectSet> pAboveSet;
        CComPtr<IKrOtlObject> pAboveObject;
        if (pAboveWnd && SUCCEEDED(pAboveWnd->get_obj_set(&pAboveSet)) && pAboveSet)
            pAboveSet->to_object(&pAboveObject);
        for (auto& object : lstObjects)
            if (SameStoredObject(object.m_T, pAboveObject)) return E_PLM_NOT_HERE;
        CComPtr<IKrUITreeViewNode> pParent;
        hr = pAbove->get_parent_node(&pParent);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_parent_node", hr);
        // At the root the parent is null, which ends the loop.
        pAbove = pParent;
    }

    std::list<CAdapt<CComPtr<IKrOtlLink>>> lstNewLinks;
    hr = ExeCutItems(pDestObject, bDestAtA, pMetaLink, lstObjects, lstOldLinks, varItems, true, lstNewLinks,
                     kMethod);
    // S_FALSE has to leave here as well: nothing was committed, and moving the nodes would show a
    // change the database does not have.
    if (hr != S_OK) return hr;

    // The views follow the committed move. The move stands whatever a view does: a view that
    // cannot follow is logged and reads the database again on its next refresh, and the paste
    // still empties the clipboard of the items that have moved.
    auto itLink = lstNewLinks.begin();
    for (auto& wnd : lstWnds) {
        CComPtr<IKrOtlLink> pNewLink = itLink->m_T;
        // The step forward comes before any continue below. If it came later, a list item in first
        // place would leave its link to the tree node in second place. No end test is needed,
        // since ExeCutItems made one link for each object and there is one object for each window.
        ++itLink;
        CComQIPtr<IKrUIListViewItem> pListItem(wnd.m_T);
        // A list item has no place in the destination tree, so it is only taken out of the list it
        // was cut from.
        if (pListItem) {
            CComPtr<IKrUIWnd> pParentWnd;
            hr = wnd.m_T->get_parent(&pParentWnd);
            CComQIPtr<IKrUIListView> pList(pParentWnd);
            if (SUCCEEDED(hr) && !pList) hr = E_POINTER;
            if (SUCCEEDED(hr)) hr = pList->remove_item(pListItem);
            if (FAILED(hr)) LogFailed(kMethod, L"remove_item", hr);
            continue;
        }
        CComQIPtr<IKrUITreeViewNode> pNode(wnd.m_T);
        if (!pNode) continue;
        CComBSTR bstrEvent(L"SelChanged");
        // The move would otherwise let the node's selection event run while its object set still
        // describes the old place. The event is switched on again before the result is tested, so
        // a failed move does not leave it off.
        wnd.m_T->enable_catch_one_event(bstrEvent, VARIANT_FALSE);
        hr = pTreeView->move_node(pNode, pDestNode, nullptr);
        wnd.m_T->enable_catch_one_event(bstrEvent, VARIANT_TRUE);
        if (FAILED(hr)) {
            LogFailed(kMethod, L"move_node", hr);
            continue;
        }
        CComPtr<IKrOtlObjectSet> pSet;
        CComPtr<IKrOtlObject> pObject;
        hr = wnd.m_T->get_obj_set(&pSet);
        if (SUCCEEDED(hr) && !pSet) hr = E_POINTER;
        if (SUCCEEDED(hr)) hr = pSet->to_object(&pObject);
        COtlObjectSetRef newSet;
        // The node's present set is the one the old link was read from, and that link is now
        // erased. The new set joins the same object to the new parent and the new link, so that
        // the next cut of this node finds a link that exists.
        if (SUCCEEDED(hr)) hr = newSet.Create(pObject, bstrDestRole, pDestObject, pszRole, pNewLink);
        if (SUCCEEDED(hr)) hr = wnd.m_T->put_obj_set(newSet);
        if (FAILED(hr)) LogFailed(kMethod, L"put_obj_set", hr);
    }
    return S_OK;
}

// The destination is the object of the current window. Unlike ExeTreeCut this needs a real object
// and makes no placeholder. Items come as clipboard items, not windows, so no view is moved here
// and the new links are dropped after the call.
HRESULT CClipboardExport::ListCutTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                    const wchar_t* pszRole, IKrUIClipboardPtr& pClipboard) {
    const wchar_t* const kMethod = L"ListCutTo";
    IKrUIClipboardDataPtr pData;
    HRESULT hr = pClipboard->get_clipboard_data(&pData);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_clipboard_data", hr);
    if (pData == nullptr) return E_INVALIDARG;
    IKrUIWndPtr pCurWnd;
    hr = pParam->get_current_uiwnd(&pCurWnd);
    if (SUCCEEDED(hr) && pCurWnd == nullptr) hr = E_POINTER;
    if (FAILED(hr)) return LogFailed(kMethod, L"get_current_uiwnd", hr);
    CComPtr<IKrOtlObjectSet> pDestSet;
    hr = pCurWnd->get_obj_set(&pDestSet);
    if (SUCCEEDED(hr) && !pDestSet) hr = E_POINTER;
    CComPtr<IKrOtlObject> pDestObject;
    if (SUCCEEDED(hr)) hr = pDestSet->to_object(&pDestObject);
    if (SUCCEEDED(hr) && !pDestObject) hr = E_POINTER;
    if (FAILED(hr)) return LogFailed(kMethod, L"destination", hr);
    bool bDestAtA = true;
    CComBSTR bstrDestRole;
    hr = DestinationSide(pMetaLink, pszRole, bDestAtA, bstrDestRole);
    if (FAILED(hr)) return LogFailed(kMethod, L"DestinationSide", hr);
    CComVariant varItems;
    hr = pData->get_all_items(&varItems);
    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstItems;
    if (SUCCEEDED(hr)) hr = CArrHelper::Var2List(varItems, lstItems);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_all_items", hr);
    std::list<CAdapt<CComPtr<IKrOtlObject>>> lstObjects;
    std::list<CAdapt<CComPtr<IKrOtlLink>>> lstOldLinks;
    for (auto& item : lstItems) {
        CComPtr<IKrOtlObject> pObject;
        CComPtr<IKrOtlLink> pLink;
        hr = CStaticClipBoard::GetFromUIClipboardItem(item.m_T, pObject, pLink);
        if (SUCCEEDED(hr) && (!pObject || !pLink)) hr = E_POINTER;
        if (FAILED(hr)) return LogFailed(kMethod, L"CStaticClipBoard::GetFromUIClipboardItem", hr);
        // An item cut into its own list of documents would hang below itself.
        if (SameStoredObject(pObject, pDestObject)) return E_PLM_NOT_HERE;
        lstObjects.push_back(pObject);
        lstOldLinks.push_back(pLink);
    }
    std::list<CAdapt<CComPtr<IKrOtlLink>>> lstNewLinks;
    // The false puts the search for existing links ahead of the state check, so an item that is
    // already linked is reported as such even if its state would also forbid the cut.
    return ExeCutItems(pDestObject, bDestAtA, pMetaLink, lstObjects, lstOldLinks, varItems, false,
                       lstNewLinks, kMethod);
}

// The common core of both pastes. S_OK means committed; S_FALSE means refused or rolled back with
// nothing moved. lstNewLinks must arrive empty, because links are appended in the order of
// lstObjects and the caller pairs them by position. pszMethod puts the caller's name into the log.
HRESULT CClipboardExport::ExeCutItems(IKrOtlObject* pDestObject, bool bDestAtA, IKrMetaLinkPtr& pMetaLink,
                                      std::list<CAdapt<CComPtr<IKrOtlObject>>>& lstObjects,
                                      std::list<CAdapt<CComPtr<IKrOtlLink>>>& lstOldLinks,
                                      CComVariant& varItems, bool bCheckStateFirst,
                                      std::list<CAdapt<CComPtr<IKrOtlLink>>>& lstNewLinks,
                                      const wchar_t* pszMethod) {
    // The loop that builds the links advances through lstOldLinks without an end test, so unequal
    // lists would run past its end.
    if (lstObjects.size() != lstOldLinks.size()) return LogFailed(pszMethod, L"item lists", E_INVALIDARG);
    CImpCut impCut;
    HRESULT hr = S_OK;
    // The check runs once, either here or after the search for links. The flag decides only which
    // refusal comes first when both apply.
    if (bCheckStateFirst) {
        hr = impCut.ExeCutCheck(varItems);
        if (FAILED(hr)) return LogFailed(pszMethod, L"ExeCutCheck", hr);
    }
    IKrOtlObjectPtr pDest(pDestObject);
    for (auto& object : lstObjects) {
        IKrOtlObjectPtr pItem(object.m_T.p);
        VARIANT_BOOL bHave = VARIANT_FALSE;
        // HaveLink takes the object at end A first, in the same order as CreateLink below. With
        // the destination at A the pair is destination, item; otherwise item, destination.
        hr = bDestAtA ? HaveLink(pMetaLink, pDest, pItem, bHave) : HaveLink(pMetaLink, pItem, pDest, bHave);
        if (FAILED(hr)) return LogFailed(pszMethod, L"HaveLink", hr);
        // One linked item refuses the whole paste, also when the others could be moved.
        if (bHave != VARIANT_FALSE) return E_PLM_LINK_EXISTS;
    }
    if (!bCheckStateFirst) {
        hr = impCut.ExeCutCheck(varItems);
        if (FAILED(hr)) return LogFailed(pszMethod, L"ExeCutCheck", hr);
    }
    // The right to create the new link, for every item: the first refusal is told and stops the cut.
    CMetaLinkRef linkRef(pMetaLink);
    CComBSTR bstrLinkClass;
    hr = linkRef.GetInternalName(bstrLinkClass);
    if (FAILED(hr)) return LogFailed(pszMethod, L"GetInternalName", hr);
    CSecurityHelper security;
    for (auto& object : lstObjects) {
        short nAllowed = 0;
        hr = security.CheckNewObjectBehaviorMethod(object.m_T, pDestObject, bstrLinkClass, &nAllowed);
        if (FAILED(hr)) return LogFailed(pszMethod, L"CheckNewObjectBehaviorMethod", hr);
        // Zero is the refusal; any other value lets the loop go on to the next item.
        if (nAllowed != 0) continue;
        CErrMsgCreator msgCreator;
        CString strMessage;
        hr = msgCreator.CreateSecurityErrMsg(object.m_T, L"BaseBehavior", L"Create", strMessage);
        if (FAILED(hr)) return LogFailed(pszMethod, L"CreateSecurityErrMsg", hr);
        CResourceHandleSwitch resourceSwitch;
        QELUIMsgBox(strMessage, MB_ICONWARNING | MB_OK, 0);
        return S_FALSE;
    }
    auto itOld = lstOldLinks.begin();
    // The new links are made before the transaction begins, so a failure in this loop has nothing
    // to roll back.
    for (auto& object : lstObjects) {
        CComQIPtr<IKrOtlAttribute> pOldAttr(itOld->m_T);
        ++itOld;
        if (!pOldAttr) return LogFailed(pszMethod, L"IKrOtlAttribute", E_POINTER);
        CComPtr<IKrPropertySet> pAttributes;
        // Attributes are taken from the old link while it still exists. They go on to a link that
        // may be of another class.
        hr = pOldAttr->get_info(&pAttributes);
        if (FAILED(hr)) return LogFailed(pszMethod, L"get_info", hr);
        CComQIPtr<IKrOtlNode> pDestNode(pDestObject), pItemNode(object.m_T);
        if (!pDestNode || !pItemNode) return LogFailed(pszMethod, L"IKrOtlNode", E_POINTER);
        CComPtr<IKrOtlLink> pNewLink;
        hr = bDestAtA ? CreateLink(pMetaLink, pDestNode, pItemNode, pAttributes, &pNewLink)
                      : CreateLink(pMetaLink, pItemNode, pDestNode, pAttributes, &pNewLink);
        if (FAILED(hr)) return LogFailed(pszMethod, L"CreateLink", hr);
        lstNewLinks.push_back(pNewLink);
    }
    CComVariant varOldLinks, varObjects, varNewLinks;
    hr = CArrHelper::List2Var(lstOldLinks, &varOldLinks);
    if (SUCCEEDED(hr)) hr = CArrHelper::List2Var(lstObjects, &varObjects);
    if (SUCCEEDED(hr)) hr = CArrHelper::List2Var(lstNewLinks, &varNewLinks);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CArrHelper::List2Var", hr);

    // One transaction for the whole move; released without Commit on a failure, it ends uncommitted.
    CCslTransactionRef transaction(0, nullptr);
    // Prepare has to succeed before Begin. From Begin on, each early return leaves without Commit.
    hr = transaction.Prepare(nullptr);
    if (SUCCEEDED(hr)) hr = transaction.Begin();
    if (FAILED(hr)) return LogFailed(pszMethod, L"Begin", hr);
    hr = impCut.ExeCut(varOldLinks, varObjects, varNewLinks, pDestObject);
    if (FAILED(hr)) return LogFailed(pszMethod, L"ExeCut", hr);
    // S_FALSE passes the FAILED test above, so without this branch a refused cut would be
    // committed. The rollback's own failure is reported as an error, since the caller could not
    // otherwise rely on nothing having moved.
    if (hr == S_FALSE) {
        hr = transaction.Rollback();
        if (FAILED(hr)) return LogFailed(pszMethod, L"Rollback", hr);
        return S_FALSE;
    }
    hr = transaction.Commit();
    if (FAILED(hr)) return LogFailed(pszMethod, L"Commit", hr);
    return S_OK;
}

// Builds a link object of the given class between two nodes and does not store it; ExeCutItems
// hands it to ExeCut for that. The caller has already settled which node stands at which end. On
// success the caller owns the reference in ppLink, and on failure ppLink is left untouched.
HRESULT CClipboardExport::CreateLink(IKrMetaLink* pMetaLink, IKrOtlNode* pNodeA, IKrOtlNode* pNodeB,
                                     IKrPropertySet* pAttributes, IKrOtlLink** ppLink) {
    const wchar_t* const kMethod = L"CreateLink";
    if (ppLink == nullptr) return E_POINTER;
    CComPtr<IKrOtlLinkFactory> pFactory;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlLinkFactory, pFactory);
    if (FAILED(hr)) return LogFailed(kMethod, L"create link factory", hr);
    CMetaLinkRef linkRef(pMetaLink);
    CComBSTR bstrName;
    hr = linkRef.GetInternalName(bstrName);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetInternalName", hr);
    CComPtr<IKrOtlLink> pLink;
    hr = pFactory->raw_create(bstrName, &pLink);
    if (FAILED(hr)) return LogFailed(kMethod, L"raw_create", hr);
    hr = pLink->put_nodeA(pNodeA);
    if (SUCCEEDED(hr)) hr = pLink->put_nodeB(pNodeB);
    if (FAILED(hr)) return LogFailed(kMethod, L"put_node", hr);
    CComQIPtr<IKrOtlAttribute> pAttr(pLink);
    if (!pAttr) return LogFailed(kMethod, L"IKrOtlAttribute", E_POINTER);
    // Without attributes the link keeps what the factory gave it, and that is no failure.
    if (pAttributes) {
        hr = pAttr->set_info(pAttributes);
        if (FAILED(hr)) return LogFailed(kMethod, L"set_info", hr);
    }
    *ppLink = pLink.Detach();
    return S_OK;
}
