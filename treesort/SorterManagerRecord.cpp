// CSorterManager: registering parents from the client's trees, recording the display order of
// their children, and the listing and deletion the dialogs use.
#include <ObjectModelAccess.h>
#include <VariantAid.h>
#include <commctrl.h>

#include <unordered_map>

#include "SortNodeReader.h"
#include "SorterManager.h"
#include "frame/ArrHelper.h"
#include "frame/KrToolsDll.h"
#include "frame/PtrAutoClean.h"

namespace {

// Stands in for the object id of a parent that has no object set or no object; such a parent is
// told apart by its window name.
constexpr unsigned kNoObjectSet = 0xFFFFFFFFu;
// Its top bit is set, so FAILED is true for it as well; it has to be tested before the general
// failure check.
constexpr HRESULT kNoProperty = static_cast<HRESULT>(0x83060100);

// Two items denote the same parent: the same object, or (for parents without object set or with an
// object that is not stored, which all carry the same id) the same window as well.
template <class Item>
bool IsSameParent(const Item* pItem, unsigned uObjID, const CString& strMoniker, const CString& strWndName) {
    // Class names are compared without regard to case.
    if (pItem->m_uObjID != uObjID || pItem->m_strMoniker.CompareNoCase(strMoniker) != 0) return false;
    // Example: two items with id 42 and the same class match even if their window names differ,
    // while two items with id 0 and the same class match only if the window names agree too.
    return (uObjID != kNoObjectSet && uObjID != 0) || pItem->m_strWndName.CompareNoCase(strWndName) == 0;
}

// Adds a parent unless the list already has it, in which case the result is FALSE. A new item goes
// to the end, which SaveSortItemByHand relies on when it takes back() afterwards. The list holds
// raw pointers, so an item taken out of it has to be freed by whoever removes it.
template <class Item>
BOOL Register(std::list<Item*>& items, unsigned uObjID, const CString& strMoniker,
              const CString& strWndName) {
    for (Item* pItem : items)
        if (IsSameParent(pItem, uObjID, strMoniker, strWndName)) return FALSE;
    Item* pItem = new Item;
    pItem->m_uObjID = uObjID;
    pItem->m_strMoniker = strMoniker;
    pItem->m_strWndName = strWndName;
    items.push_back(pItem);
    return TRUE;
}

// The parent as the sort data describe it: object id, class and (where needed) window name.
HRESULT DescribeParent(IKrUITreeViewNode* pNode, unsigned& uObjID, CString& strMoniker, CString& strWndName,
                       const wchar_t* pszCaller) {
    CComPtr<IKrOtlObjectSet> pSet;
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = CSortNodeReader::GetNodeObject(pNode, pSet, pObject, pszCaller);
    if (FAILED(hr)) return hr;
    // Emptied first so that a parent with a stored object comes back with an empty window name,
    // and one without an object with an empty class, whatever the caller's strings held.
    strMoniker.Empty();
    strWndName.Empty();
    if (!pSet || !pObject) {
        uObjID = kNoObjectSet;
        return CSortNodeReader::GetWndName(pNode, strWndName, pszCaller);
    }
    hr = CSortNodeReader::GetObjectIdentity(pObject, uObjID, strMoniker, pszCaller);
    if (FAILED(hr)) return hr;
    // An object with id 0 is not stored and shares that id with others, so the window name is
    // added to its class to identify it.
    if (uObjID == 0) return CSortNodeReader::GetWndName(pNode, strWndName, pszCaller);
    return S_OK;
}

// A node that shows an object through a reference link.
HRESULT IsReferenceNode(IKrOtlObjectSet* pSet, BOOL& bReference, const wchar_t* pszCaller) {
    bReference = FALSE;
    CComPtr<IKrOtlLink> pLink;
    HRESULT hr = pSet->to_link(&pLink);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at to_link<0x%x>\n", pszCaller, hr);
        return hr;
    }
    // A node that was not reached through a link cannot be a reference; bReference stays FALSE.
    if (!pLink) return S_OK;
    COtlLinkRef link(pLink);
    CComVariant value;
    hr = link.GetPropertyValue(L"reference", value);
    // A link without this property is an ordinary link, not an error.
    if (hr == kNoProperty) return S_OK;
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at GetPropertyValue<0x%x>\n", pszCaller, hr);
        return hr;
    }
    bReference = CVariantHelper::VariantToBool(value);
    return S_OK;
}

}  // namespace

// Works out the tree's name and the parent's description, then passes them to the overload that
// takes strings. The BOOL of that overload is dropped, so a parent that is already registered also
// gives S_OK. No child positions are recorded here; SaveSortItemByHand reads them from the tree.
long CSorterManager::AddSortItemByHand(IKrUITreeView* pTreeView, IKrUITreeViewNode* pNode) {
    CString strView, strMoniker, strWndName;
    HRESULT hr = CSortNodeReader::GetWndName(pTreeView, strView, L"CSorterManager::AddSortItemByHand");
    if (FAILED(hr)) return hr;
    unsigned uObjID = 0;
    hr = DescribeParent(pNode, uObjID, strMoniker, strWndName, L"CSorterManager::AddSortItemByHand");
    if (FAILED(hr)) return hr;
    AddSortItemByHand(strView, uObjID, strMoniker, strWndName);
    return S_OK;
}

// The counterpart of AddSortItemByHand for the list of parents sorted by property; the parent is
// described in the same way.
long CSorterManager::AddSortItemByProp(IKrUITreeView* pTreeView, IKrUITreeViewNode* pNode) {
    CString strView, strMoniker, strWndName;
    HRESULT hr = CSortNodeReader::GetWndName(pTreeView, strView, L"CSorterManager::AddSortItemByProp");
    if (FAILED(hr)) return hr;
    unsigned uObjID = 0;
    hr = DescribeParent(pNode, uObjID, strMoniker, strWndName, L"CSorterManager::AddSortItemByProp");
    if (FAILED(hr)) return hr;
    AddSortItemByProp(strView, uObjID, strMoniker, strWndName);
    return S_OK;
}

// Returns FALSE both for a parent that cannot be identified, with no tree name or with neither
// class nor window name, and for one that is already listed. Only the first case leaves the data
// untouched.
BOOL CSorterManager::AddSortItemByHand(const CString& strView, const unsigned& uObjID,
                                       const CString& strMoniker, const CString& strWndName) {
    if (strView.IsEmpty() || (strMoniker.IsEmpty() && strWndName.IsEmpty())) return FALSE;
    // Raised before the duplicate check, so registering a known parent again also counts as a
    // change, as its children may have been moved once more.
    ++m_nVersion;
    return Register(FindOrAddTree(strView)->m_lstByHand, uObjID, strMoniker, strWndName);
}

// Follows the same rules as the by-hand overload, but fills m_lstByProp; one parent can be in both
// lists of a tree.
BOOL CSorterManager::AddSortItemByProp(const CString& strView, const unsigned& uObjID,
                                       const CString& strMoniker, const CString& strWndName) {
    if (strView.IsEmpty() || (strMoniker.IsEmpty() && strWndName.IsEmpty())) return FALSE;
    ++m_nVersion;
    return Register(FindOrAddTree(strView)->m_lstByProp, uObjID, strMoniker, strWndName);
}

// Records the order in which the tree control now shows the children of pParent. The platform
// supplies the child nodes and the control supplies their order, so the two are matched by item
// handle. Children are numbered from 1, and entries already recorded are updated in place. An
// error part way returns at once and keeps the numbers written so far.
long CSorterManager::SaveSortItemByHand(const CString& strView, IKrUITreeViewNode* pParent, unsigned& uObjID,
                                        const CString& strMoniker, const CString& strWndName) {
    static const wchar_t* const kCaller = L"CSorterManager::SaveSortItemByHand";
    CSortItem* pSortItem = FindOrAddTree(strView);
    CSortItemByHand* pItem = nullptr;
    for (CSortItemByHand* pCandidate : pSortItem->m_lstByHand)
        if (IsSameParent(pCandidate, uObjID, strMoniker, strWndName)) {
            pItem = pCandidate;
            break;
        }
    if (pItem == nullptr) {
        // The search above found no such parent, so Register is sure to append one and back() is
        // the new item.
        Register(pSortItem->m_lstByHand, uObjID, strMoniker, strWndName);
        pItem = pSortItem->m_lstByHand.back();
    }
    ++m_nVersion;

    IKrUIWndPtr pParentWnd(pParent);
    CComVariant children;
    HRESULT hr = pParentWnd->get_all_child_wnds(&children);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at get_all_child_wnds<0x%x>\n", kCaller, hr);
        return hr;
    }
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstChild;
    CArrHelper::Var2List(children, lstChild);  // the nodes read before a failing element are used

    CComPtr<IKrUITreeView> pTreeView;
    hr = pParent->get_tree(&pTreeView);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at get_tree<0x%x>\n", kCaller, hr);
        return hr;
    }
    IKrUIWndPtr pTreeWnd(pTreeView.p);
    HWND hTree = nullptr;
    hr = pTreeWnd->get_wnd(&hTree);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at get_wnd<0x%x>\n", kCaller, hr);
        return hr;
    }
    LONG_PTR nParentId = 0;
    hr = pParent->get_node_id(&nParentId);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at get_node_id<0x%x>\n", kCaller, hr);
        return hr;
    }

    // Maps the control's item handle to the platform node. The pointers are not counted; lstChild
    // holds the references and has to live as long as the map is used.
    std::unordered_map<LONG_PTR, IKrUITreeViewNode*> byHandle;
    for (auto& child : lstChild) {
        LONG_PTR nId = 0;
        hr = child.m_T->get_node_id(&nId);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- %s failed at get_node_id<0x%x>\n", kCaller, hr);
            return hr;
        }
        byHandle.try_emplace(nId, child.m_T.p);
    }

    // Example: if the control shows A, then a node without object, then B, A gets 1 and B gets 2.
    // The number rises only when an entry is written, so skipped nodes leave no gap.
    int nPosition = 1;
    // TVGN_CHILD gives the first child and TVGN_NEXT each following sibling; a handle of 0 ends
    // the walk, at once if there are no children.
    LRESULT hItem = SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_CHILD, static_cast<LPARAM>(nParentId));
    for (; hItem != 0; hItem = SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_NEXT, static_cast<LPARAM>(hItem))) {
        auto it = byHandle.find(static_cast<LONG_PTR>(hItem));
        // An item the platform did not list as a child has no node to ask for an object, so it is
        // passed over.
        if (it == byHandle.end()) continue;
        CComPtr<IKrOtlObjectSet> pSet;
        CComPtr<IKrOtlObject> pObject;
        hr = CSortNodeReader::GetNodeObject(it->second, pSet, pObject, kCaller);
        if (FAILED(hr)) return hr;
        if (!pObject) continue;  // a child without object takes no place
        unsigned uChildID = 0;
        CString strChildClass;
        hr = CSortNodeReader::GetObjectIdentity(pObject, uChildID, strChildClass, kCaller);
        if (FAILED(hr)) return hr;
        // Entries are looked up by id and class, so a child moved from third to first place keeps
        // its entry and only its number changes from 3 to 1. If the same object is shown twice
        // below the parent, the later position wins.
        CChildSortItemByHand* pEntry = nullptr;
        for (CChildSortItemByHand* pCandidate : pItem->m_lstChild)
            if (pCandidate->m_uObjID == uChildID &&
                pCandidate->m_strMoniker.CompareNoCase(strChildClass) == 0) {
                pEntry = pCandidate;
                break;
            }
        if (pEntry == nullptr) {
            pEntry = new CChildSortItemByHand;
            pEntry->m_uObjID = uChildID;
            pEntry->m_strMoniker = strChildClass;
            pItem->m_lstChild.push_back(pEntry);
        }
        pEntry->m_nSort = nPosition++;
    }
    return S_OK;
}

// Searches the tree depth first for the recorded parent and, at the first match, has
// SaveSortItemByHand record its children. A null pStart begins at the root nodes; the recursion
// then passes each node in turn. bFound has to be 0 on the first call, since this method only ever
// sets it to 1. S_OK with bFound still 0 means that no node matched.
long CSorterManager::LocateSortItemByHand(const CString& strView, IKrUITreeView* pTreeView,
                                          IKrUITreeViewNode* pStart, unsigned& uObjID,
                                          const CString& strMoniker, const CString& strWndName, int& bFound) {
    static const wchar_t* const kCaller = L"CSorterManager::LocateSortItemByHand";
    CComVariant nodes;
    HRESULT hr = S_OK;
    if (pStart == nullptr) {
        // A parent recorded with a class the model does not have (a renamed class, a hand edit)
        // cannot be compared with any node: it stays as it was read, and the others are still saved.
        if (uObjID != kNoObjectSet && uObjID != 0) {
            COtlObjectRef recorded;
            hr = recorded.RawCreate(strMoniker);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- %s kept the sort item %u of class '%s' in %s as read<0x%x>\n", kCaller,
                            uObjID, strMoniker.GetString(), strView.GetString(), hr);
                return S_FALSE;
            }
        }
        hr = pTreeView->get_root_node(&nodes);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- %s failed at get_root_node<0x%x>\n", kCaller, hr);
            return hr;
        }
    } else {
        IKrUIWndPtr pWnd(pStart);
        // Fetched before the node itself is compared; the list is used only if this node is not
        // the one sought.
        hr = pWnd->get_all_child_wnds(&nodes);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- %s failed at get_all_child_wnds<0x%x>\n", kCaller, hr);
            return hr;
        }
        CComPtr<IKrOtlObjectSet> pSet;
        CComPtr<IKrOtlObject> pObject;
        hr = CSortNodeReader::GetNodeObject(pStart, pSet, pObject, kCaller);
        if (FAILED(hr)) return hr;
        BOOL bReference = FALSE;
        // Without an object set there is no link to ask about, so the node counts as no reference.
        if (pSet) {
            hr = IsReferenceNode(pSet, bReference, kCaller);
            if (FAILED(hr)) return hr;
        }
        bool bMatch = false;
        if (uObjID == kNoObjectSet || uObjID == 0) {
            // Parents without a stored object are found by their window.
            unsigned uId = 0;
            CString strClass;
            if (pObject && !bReference) {
                hr = CSortNodeReader::GetObjectIdentity(pObject, uId, strClass, kCaller);
                if (FAILED(hr)) return hr;
            }
            // Decides whether the window names are worth comparing. A recorded kNoObjectSet needs
            // a node without object, and a recorded 0 needs a node whose id came out as 0; an
            // object with id 42 is passed over in both cases. A reference node is compared by
            // window whichever of the two was recorded.
            if ((uObjID == kNoObjectSet && !pObject) || (uObjID == 0 && uId == 0) || bReference) {
                CString strNodeWnd;
                hr = CSortNodeReader::GetWndName(pStart, strNodeWnd, kCaller);
                if (FAILED(hr)) return hr;
                bMatch = strNodeWnd.CompareNoCase(strWndName) == 0;
            }
        } else if (pObject && !bReference) {
            // A stored parent is rebuilt from its class and id and compared as an object.
            // Reference nodes are left out, so the match is the node that holds the object and not
            // one that links to it.
            COtlObjectRef object(pObject);
            COtlObjectRef recorded;
            hr = recorded.RawCreate(strMoniker);
            // Each step runs only if the one before succeeded, so hr keeps the first failure for
            // the check below.
            if (SUCCEEDED(hr)) hr = recorded.SetID(uObjID);
            BOOL bEqual = FALSE;
            if (SUCCEEDED(hr)) hr = object.IsEqual(recorded, bEqual);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- %s failed at IsEqual<0x%x>\n", kCaller, hr);
                return hr;
            }
            bMatch = bEqual != FALSE;
        }
        if (bMatch) {
            // Set before saving, so that each level of the recursion above sees it and returns
            // without visiting further nodes.
            bFound = 1;
            return SaveSortItemByHand(strView, pStart, uObjID, strMoniker, strWndName);
        }
    }

    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstNode;
    // Holds the root nodes on the first call and the children of pStart on the deeper ones.
    CArrHelper::Var2List(nodes, lstNode);
    for (auto& node : lstNode) {
        // An S_FALSE cannot come from here for a node that is not null: the class test that
        // returns it belongs to the start at the roots.
        hr = LocateSortItemByHand(strView, pTreeView, node.m_T, uObjID, strMoniker, strWndName, bFound);
        if (FAILED(hr)) {
            g_log.Print(
                1, L"---- CSorterManager::LocateSortItemByHand failed at LocateSortItemByHand<0x%x>\n", hr);
            return hr;
        }
        if (bFound) return S_OK;
    }
    return S_OK;
}

// Appends to lstViews without emptying it first. The names come from the common list of trees, so
// a tree with parents sorted only by property is listed too.
long CSorterManager::GetSortViewsByHand(std::list<CString>& lstViews) {
    for (CSortItem* pSortItem : m_lstSortItem) lstViews.push_back(pSortItem->m_strName);
    return S_OK;
}

// Hands out the address of the manager's own list, not a copy, so a deletion through
// DeleteViewSortItemByHand shows in it at once. A tree without sort data gives null, still with
// S_OK.
long CSorterManager::GetViewSortItemsByHand(const CString& strView, std::list<CSortItemByHand*>*& pLstItems) {
    CSortItem* pSortItem = FindTree(strView);
    pLstItems = pSortItem != nullptr ? &pSortItem->m_lstByHand : nullptr;
    return S_OK;
}

// The item is found by its address, so pItem has to be a pointer taken from the list of
// GetViewSortItemsByHand. An unknown tree or item changes nothing and also gives S_OK.
long CSorterManager::DeleteViewSortItemByHand(const CString& strView, CSortItemByHand* pItem) {
    CSortItem* pSortItem = FindTree(strView);
    if (pSortItem == nullptr) return S_OK;
    for (auto it = pSortItem->m_lstByHand.begin(); it != pSortItem->m_lstByHand.end(); ++it) {
        if (*it != pItem) continue;
        // Erasing makes the iterator invalid, so the loop has to end with this item.
        pSortItem->m_lstByHand.erase(it);
        ++m_nVersion;
        // Takes over the item once it is out of the list. It gets the address of the parameter, so
        // the caller's own pointer variable is not changed and must not be used afterwards.
        CPtrAutoClean<CSortItemByHand> clean(&pItem);
        break;
    }
    return S_OK;
}

// Does for m_lstByProp what DeleteViewSortItemByHand does for the by-hand list, again matching by
// address.
long CSorterManager::DeleteViewSortItemByProp(const CString& strView, CSortItemByProp* pItem) {
    CSortItem* pSortItem = FindTree(strView);
    if (pSortItem == nullptr) return S_OK;
    for (auto it = pSortItem->m_lstByProp.begin(); it != pSortItem->m_lstByProp.end(); ++it) {
        if (*it != pItem) continue;
        pSortItem->m_lstByProp.erase(it);
        ++m_nVersion;
        CPtrAutoClean<CSortItemByProp> clean(&pItem);
        break;
    }
    return S_OK;
}
