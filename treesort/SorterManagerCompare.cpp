// CSorterManager: the compare function of sibling nodes and its sources (by hand, by property, the
// extra procedure, the parameter-file options).
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <VariantAid.h>
#include <comdef.h>


#include "SortNodeReader.h"
#include "SorterManager.h"
#include "frame/BehaviorGuard.h"
#include "frame/KrToolsDll.h"

namespace {

// Stands for the object id in the records of a node that shows no object. Both Find functions pair
// it with the window name, while the id 0 is kept for a node whose object exists but has no id
// yet.
constexpr unsigned kNoObjectSet = 0xFFFFFFFFu;
// As an HRESULT this has its top bit set, so FAILED is true for it. Code that takes a missing
// property for an empty value must therefore test for it before the general failure check.
constexpr HRESULT kNoProperty = static_cast<HRESULT>(0x83060100);

// Overwrites the variant without releasing what it held, so a result that may own a string or an
// interface has to be cleared first, as CompareNodes does after a failed extra procedure.
void SetAnswer(VARIANT* pResult, LONG nValue) {
    pResult->vt = VT_I4;
    pResult->lVal = nValue;
}

// Case does not matter, and an option that is missing reads as empty and therefore counts as no.
bool IsYes(const CString& strValue) { return strValue.CompareNoCase(L"yes") == 0; }

CString Option(LPCWSTR pszName) {
    CString strValue;
    CParamFileHandler::GetOptionValue(pszName, strValue, L"");  // a missing option stays empty
    return strValue;
}

bool IsEmptyOrNull(const VARIANT& value) { return value.vt == VT_EMPTY || value.vt == VT_NULL; }

}  // namespace

// A node without object is no failure: the call succeeds, bHasObject is FALSE and uObjID keeps
// what the caller put there. Callers must look at bHasObject before they use the id.
long CSorterManager::GetNodeObjectId(IKrUITreeViewNode* pNode, unsigned& uObjID, BOOL& bHasObject) {
    bHasObject = FALSE;
    CComPtr<IKrOtlObjectSet> pSet;
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = CSortNodeReader::GetNodeObject(pNode, pSet, pObject, L"CSorterManager::GetNodeObjectId");
    if (FAILED(hr) || !pObject) return hr;
    ULONG nId = 0;
    hr = COtlObjectRef(pObject).GetID(nId);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::GetNodeObjectId failed at GetID<0x%x>\n", hr);
        return hr;
    }
    uObjID = nId;
    bHasObject = TRUE;
    return S_OK;
}

long CSorterManager::SortNodes(IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2, VARIANT* pResult) {
    // The client calls this directly for every pair it orders: nothing may be thrown back at it.
    return CBehaviorGuard::Run(L"CSorterManager::SortNodes",
                               [&] { return CompareNodes(pNode1, pNode2, pResult); });
}

// Asks the sources of an order one after the other: the by-hand places of the common parent, the
// property rules found at the parent or above it, the extra procedure, then the options. The first
// source that applies decides, even when its decision is "no order". The result is set to 0 before
// any call that can fail, so the failure returns up to the property rules leave a valid answer
// behind.
long CSorterManager::CompareNodes(IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2, VARIANT* pResult) {
    if (pNode1 == nullptr || pNode2 == nullptr || pResult == nullptr) return E_POINTER;
    SetAnswer(pResult, 0);
    // Two children of the parent the memo holds, both read already: their places answer.
    if (m_memo.pByHand != nullptr && !m_memo.places.Empty() && m_memo.nVersion == m_nVersion &&
        m_memo.nTrees == m_lstSortItem.size() && m_memo.nEntries == m_memo.pByHand->m_lstChild.size()) {
        // Only when both nodes are in the table is the pair settled here, without a call on either
        // node. A stored -1 counts as found: it records that the node has no place, so the pair
        // keeps the answer 0. For example, places 2 and 5 give -1, the same pair swapped gives 1,
        // and -1 beside 4 gives 0. One node missing from the table sends the pair down the full
        // path.
        const int* pSort1 = m_memo.places.Find(pNode1);
        const int* pSort2 = pSort1 != nullptr ? m_memo.places.Find(pNode2) : nullptr;
        if (pSort2 != nullptr) {
            const int nSort1 = *pSort1, nSort2 = *pSort2;
            if (nSort1 != -1 && nSort2 != -1 && nSort1 != nSort2) SetAnswer(pResult, nSort1 < nSort2 ? -1 : 1);
            return S_OK;
        }
    }
    CComPtr<IKrUITreeViewNode> pParent1, pParent2;
    HRESULT hr = pNode1->get_parent_node(&pParent1);
    if (SUCCEEDED(hr)) hr = pNode2->get_parent_node(&pParent2);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodes failed at get_parent_node<0x%x>\n", hr);
        return hr;
    }
    // Nodes at the top of a tree have no parent to carry an order, so they stay as they are.
    if (!pParent1 || !pParent2) return S_OK;
    CCompareMemo* pMemo = nullptr;
    // The plain pointer tests come first because MemoServes may drop the places it finds outdated;
    // it is asked only once the parent is known to be the memo's own.
    if (pParent1 == pParent2 && pParent1.p == m_memo.pParentNode && MemoServes()) {
        // The parent the memo holds (so no other object can have its address): the same object.
        pMemo = &m_memo;
    } else {
        // One COM object may hand out different pointers for the same interface, but its IUnknown
        // is the same each time. Comparing those decides whether the nodes are really siblings;
        // nodes of different parents get no order.
        CComPtr<IUnknown> pUnknown1, pUnknown2;
        pParent1->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnknown1));
        pParent2->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&pUnknown2));
        if (pUnknown1 != pUnknown2) return S_OK;
        hr = ByHandMemo(pUnknown1, pParent1, pMemo);
    }
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodes failed at FindSortItemByHand<0x%x>\n", hr);
        return hr;
    }
    if (CSortItemByHand* pByHand = pMemo->pByHand) {
        // Reading a place may run a sort of another parent, which takes the memo over: the places
        // are then read from the nodes.
        const unsigned nGeneration = m_nMemoGeneration;
        int nSort1 = -1, nSort2 = -1;
        hr = MemoPlace(pByHand, nGeneration, pNode1, nSort1);
        if (SUCCEEDED(hr)) hr = MemoPlace(pByHand, nGeneration, pNode2, nSort2);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CSorterManager::SortNodesByHand failed at GetNodeObjectId<0x%x>\n", hr);
            g_log.Print(1, L"---- CSorterManager::SortNodes failed at SortNodesByHand<0x%x>\n", hr);
            return hr;
        }
        // A node without object or without recorded place has no order, and equal places are
        // none either: answering 1 both ways would contradict itself.
        if (nSort1 != -1 && nSort2 != -1 && nSort1 != nSort2) SetAnswer(pResult, nSort1 < nSort2 ? -1 : 1);
        // A parent with a by-hand item ends the search here. Its children without a recorded place
        // are not passed on to the property rules or the options, since mixing two kinds of order
        // among the same siblings could give contradicting answers.
        return S_OK;
    }

    CSortItemByProp* pByProp = nullptr;
    // The search starts at the parent and climbs, so a rule set at a grandparent also orders these
    // nodes unless a nearer node has an item of its own.
    hr = FindSortItemByProp(pParent1, pByProp, 1);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodes failed at FindSortItemByProp<0x%x>\n", hr);
        return hr;
    }
    if (pByProp != nullptr) {
        CComPtr<IKrOtlObjectSet> pSet1, pSet2;
        CComPtr<IKrOtlObject> pObject1, pObject2;
        hr = CSortNodeReader::GetNodeObject(pNode1, pSet1, pObject1, L"CSorterManager::SortNodes");
        if (SUCCEEDED(hr))
            hr = CSortNodeReader::GetNodeObject(pNode2, pSet2, pObject2, L"CSorterManager::SortNodes");
        if (FAILED(hr)) return hr;
        // Nodes without object have no class, so no rule orders them.
        if (!pObject1 || !pObject2) return S_OK;
        CComBSTR bstrClass1, bstrClass2;
        hr = COtlObjectRef(pObject1).GetClassName(bstrClass1);
        if (SUCCEEDED(hr)) hr = COtlObjectRef(pObject2).GetClassName(bstrClass2);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CSorterManager::SortNodes failed at GetClassName<0x%x>\n", hr);
            return hr;
        }
        // Once a property item is found, nodes of different classes, like nodes without object,
        // end with no order. They do not fall through to the extra procedure or the options.
        if (CStringHelper::BSTRCompare(bstrClass1, bstrClass2, 0) != 0) return S_OK;
        // The first rule whose moniker equals the class name, regardless of case, decides, and
        // later rules for that class are not reached. When the item has no rule for the class, the
        // loop runs out and the extra procedure and the options get their turn.
        for (CChildSortItemByProp* pRule : pByProp->m_lstChild) {
            if (pRule->m_strMoniker.CompareNoCase(bstrClass1.m_str) != 0) continue;
            hr = SortNodesByProp(pRule, pNode1, pNode2, pResult);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- CSorterManager::SortNodes failed at SortNodesByProp<0x%x>\n", hr);
                return hr;
            }
            return S_OK;
        }
    }

    CComPtr<IKrProcedureBody> pBody;
    int nType = -1;
    bool bAscend = true;
    hr = GetAddtionCompInfo(&pBody, &nType, &bAscend);
    if (FAILED(hr)) return hr;
    // A configured procedure takes the place of the options altogether: they are not consulted
    // when it gives no order, nor when it fails.
    if (pBody) {
        hr = DoAddtionCompare(pBody, nType, bAscend, pNode1, pNode2, pResult);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CSorterManager::SortNodes failed at DoAddtionCompare<0x%x>\n", hr);
            // The failed procedure may have left something in the result, so that is released
            // before the plain 0 is written. S_FALSE still passes as success under SUCCEEDED, so
            // the caller sees a pair without order, not an error.
            VariantClear(pResult);
            SetAnswer(pResult, 0);
            return S_FALSE;
        }
        return S_OK;
    }

    hr = SortNodesByoption(pNode1, pNode2, pResult);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodes failed at SortNodesByoption<0x%x>\n", hr);
        return hr;
    }
    return S_OK;
}

// The table holds bare node pointers that are only valid while held keeps the nodes alive, so both
// are emptied together and the table goes first. Resetting bChildrenRead lets the next MemoPlace
// make a new pass over the children.
void CSorterManager::CCompareMemo::ClearPlaces() {
    places.Clear();
    held.clear();
    bChildrenRead = false;
}

// More than a test: when only the entry count has changed, the parent and its item stay and just
// the places are dropped. With nEntries 4 and a list of 5, the places are cleared, the generation
// rises by one, nEntries becomes 5 and the answer is true. The version and tree count must be
// checked before pByHand is touched, because after a change of the lists the item may no longer
// exist.
bool CSorterManager::MemoServes() {
    if (!m_memo.pParent || m_memo.nVersion != m_nVersion || m_memo.nTrees != m_lstSortItem.size()) return false;
    if (m_memo.pByHand != nullptr && m_memo.nEntries != m_memo.pByHand->m_lstChild.size()) {
        // Entries were added: read the places again.
        m_memo.ClearPlaces();
        // A compare still running with the old generation sees the change and neither reads from
        // the emptied table nor writes to it.
        ++m_nMemoGeneration;
        m_memo.nEntries = m_memo.pByHand->m_lstChild.size();
    }
    return true;
}

// A parent without by-hand item is remembered too, with pByHand null, so that the lookup is not
// repeated for each pair of its children. pParent has to be the IUnknown of pParentNode, as the
// memo recognises its parent by it.
long CSorterManager::ByHandMemo(IUnknown* pParent, IKrUITreeViewNode* pParentNode, CCompareMemo*& pMemo) {
    pMemo = &m_memo;
    if (m_memo.pParent == pParent && MemoServes()) {
        m_memo.pParentNode = pParentNode;
        return S_OK;
    }
    // The old memo is dropped before the lookup. If the lookup fails, pParent stays null,
    // MemoServes answers false and the next compare tries again instead of trusting a half-filled
    // memo.
    m_memo = CCompareMemo();
    ++m_nMemoGeneration;
    CSortItemByHand* pByHand = nullptr;
    HRESULT hr = FindSortItemByHand(pParentNode, pByHand);
    if (FAILED(hr)) return hr;
    m_memo.pParent = pParent;
    m_memo.pParentNode = pParentNode;
    m_memo.nVersion = m_nVersion;
    m_memo.nTrees = m_lstSortItem.size();
    m_memo.pByHand = pByHand;
    m_memo.nEntries = pByHand != nullptr ? pByHand->m_lstChild.size() : 0;
    return S_OK;
}

// Success with nSort -1 covers both a node without object and an object the item has no entry for;
// only a failed reading of the id is reported as a failure.
long CSorterManager::ReadPlace(CSortItemByHand* pByHand, IKrUITreeViewNode* pNode, int& nSort) {
    nSort = -1;
    unsigned uObjID = 0;
    BOOL bHasObject = FALSE;
    HRESULT hr = GetNodeObjectId(pNode, uObjID, bHasObject);
    if (FAILED(hr)) return hr;
    if (bHasObject)
        if (CChildSortItemByHand* pEntry = pByHand->FindChild(uObjID)) nSort = pEntry->m_nSort;
    return S_OK;
}

// Fills the table as far as it can and reports nothing: whatever is left out here is read singly
// by MemoPlace, which does return the failure.
void CSorterManager::ReadChildPlaces(unsigned nGeneration) {
    CSortItemByHand* pByHand = m_memo.pByHand;
    // Held for the whole pass, because a sort started by the calls below may replace the memo and
    // release the parent it was holding.
    CComPtr<IKrUITreeViewNode> pParent(m_memo.pParentNode);
    CComVariant children;
    // A parent whose children were not read yet reads them now, and may sort them meanwhile.
    if (FAILED(pParent->get_child_node(&children)) || children.vt != VT_DISPATCH || children.pdispVal == nullptr)
        return;
    CComPtr<IKrIDispatchArray> pArray;
    if (FAILED(CoCreateInstance(CLSID_KrIDispatchArray, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IKrIDispatchArray),
                                reinterpret_cast<void**>(&pArray))) ||
        FAILED(pArray->create_from(&children)))
        return;
    ULONG nCount = 0;
    // If the generation moved while the children were being listed, the memo now belongs to
    // another parent or to a newer set of entries, and places found under pByHand must not get
    // into it.
    if (FAILED(pArray->size(&nCount)) || m_nMemoGeneration != nGeneration) return;
    m_memo.places.Reserve(m_memo.held.size() + nCount);
    for (ULONG i = 0; i < nCount; ++i) {
        CComPtr<IDispatch> pElement;
        CComPtr<IKrUITreeViewNode> pChild, pChildParent;
        // A child that does not name this very parent pointer as its parent is skipped, so that
        // the table holds nothing but children of the memo's parent.
        if (FAILED(pArray->get_element(static_cast<LONG>(i), &pElement)) || !pElement ||
            FAILED(pElement->QueryInterface(__uuidof(IKrUITreeViewNode), reinterpret_cast<void**>(&pChild))) ||
            FAILED(pChild->get_parent_node(&pChildParent)) || pChildParent != pParent)
            continue;
        // A child whose place cannot be read is read again when it is compared, and fails there.
        int nSort = -1;
        CComPtr<IKrOtlObjectSet> pSet;
        CComPtr<IKrOtlObject> pObject;
        CComPtr<IKrUIWnd> pWnd;
        if (FAILED(pChild->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(&pWnd))) ||
            FAILED(pWnd->get_obj_set(&pSet)))
            continue;
        // A child without object set, or whose set gives no object, is still added with -1. That
        // way its missing place is known and is not looked up again for each pair.
        if (pSet) {
            ULONG nId = 0;
            if (FAILED(pSet->to_object(&pObject))) continue;
            if (pObject) {
                if (FAILED(COtlObjectRef(pObject).GetID(nId))) continue;
                if (CChildSortItemByHand* pEntry = pByHand->FindChild(nId)) nSort = pEntry->m_nSort;
            }
        }
        // Checked for every child, since the calls on the child just made may have led to another
        // sort that took the memo over.
        if (m_nMemoGeneration != nGeneration) return;
        m_memo.Add(pChild, nSort);
    }
}

// Tries the table, then the one pass over all children, then the node itself. pByHand and
// nGeneration must come from the same moment, before the first place of the pair is read: once the
// generation differs, the table is left alone and the place is read from the node under the
// pByHand passed in.
long CSorterManager::MemoPlace(CSortItemByHand* pByHand, unsigned nGeneration, IKrUITreeViewNode* pNode,
                               int& nSort) {
    nSort = -1;
    if (m_nMemoGeneration == nGeneration) {
        if (const int* pSort = m_memo.places.Find(pNode)) {
            nSort = *pSort;
            return S_OK;
        }
        if (!m_memo.bChildrenRead) {
            // Set before the pass and not after it, so that a compare started from within the pass
            // for the same parent does not begin a second one. It also means that a pass that
            // failed is not repeated for each node.
            m_memo.bChildrenRead = true;
            ReadChildPlaces(nGeneration);
            if (m_nMemoGeneration == nGeneration)
                if (const int* pSort = m_memo.places.Find(pNode)) {
                    nSort = *pSort;
                    return S_OK;
                }
        }
    }
    HRESULT hr = ReadPlace(pByHand, pNode, nSort);
    if (FAILED(hr)) return hr;
    // Reading the node may itself have changed the memo, so the generation is compared once more
    // before the place is stored.
    if (m_nMemoGeneration == nGeneration) m_memo.Add(pNode, nSort);
    return S_OK;
}

// pItem must be null on entry, as a set pointer is taken for an answer already found. It stays
// null when the tree has no data or the node has no item, and the call still succeeds.
long CSorterManager::FindSortItemByHand(IKrUITreeViewNode* pNode, CSortItemByHand*& pItem) {
    if (pItem != nullptr) return S_OK;
    CString strView;
    HRESULT hr = CSortNodeReader::GetNodeTreeName(pNode, strView, L"CSorterManager::FindSortItemByHand");
    if (FAILED(hr)) return hr;
    CSortItem* pSortItem = FindTree(strView);
    if (pSortItem == nullptr) return S_OK;
    unsigned uObjID = 0;
    BOOL bHasObject = FALSE;
    hr = GetNodeObjectId(pNode, uObjID, bHasObject);
    if (FAILED(hr)) return hr;
    if (bHasObject && uObjID != 0) {
        // Indexed by object id: the compare runs for every pair a sort compares.
        pItem = pSortItem->FindByHand(uObjID, m_nVersion);
        return S_OK;
    }
    // A node without a stored object is known by its window.
    const unsigned uRecorded = bHasObject ? 0u : kNoObjectSet;
    CString strWndName;
    hr = CSortNodeReader::GetWndName(pNode, strWndName, L"CSorterManager::FindSortItemByHand");
    if (FAILED(hr)) return hr;
    for (CSortItemByHand* pCandidate : pSortItem->m_lstByHand)
        if (pCandidate->m_uObjID == uRecorded && pCandidate->m_strWndName.CompareNoCase(strWndName) == 0) {
            pItem = pCandidate;
            break;
        }
    return S_OK;
}

// Works like FindSortItemByHand, but searches the list directly and, with bInherit set, goes on to
// the parent. The climb ends at the first node with an item, at the top of the tree, or at a node
// that shows no object. As there, pItem must be null on entry.
long CSorterManager::FindSortItemByProp(IKrUITreeViewNode* pNode, CSortItemByProp*& pItem, int bInherit) {
    if (pItem != nullptr) return S_OK;
    CString strView;
    HRESULT hr = CSortNodeReader::GetNodeTreeName(pNode, strView, L"CSorterManager::FindSortItemByProp");
    if (FAILED(hr)) return hr;
    CSortItem* pSortItem = FindTree(strView);
    if (pSortItem == nullptr) return S_OK;
    unsigned uObjID = 0;
    BOOL bHasObject = FALSE;
    hr = GetNodeObjectId(pNode, uObjID, bHasObject);
    if (FAILED(hr)) return hr;
    if (!bHasObject || uObjID == 0) {
        // An object with id 0 is looked up by its window under 0, a node without object under
        // kNoObjectSet. The two therefore never match each other's records, even when their
        // windows have the same name.
        const unsigned uRecorded = bHasObject ? 0u : kNoObjectSet;
        CString strWndName;
        hr = CSortNodeReader::GetWndName(pNode, strWndName, L"CSorterManager::FindSortItemByProp");
        if (FAILED(hr)) return hr;
        for (CSortItemByProp* pCandidate : pSortItem->m_lstByProp)
            if (pCandidate->m_uObjID == uRecorded &&
                pCandidate->m_strWndName.CompareNoCase(strWndName) == 0) {
                pItem = pCandidate;
                return S_OK;
            }
        if (!bHasObject) return S_OK;  // a node without object set does not pass the search on
    } else {
        for (CSortItemByProp* pCandidate : pSortItem->m_lstByProp)
            if (pCandidate->m_uObjID == uObjID) {
                pItem = pCandidate;
                return S_OK;
            }
    }
    if (!bInherit) return S_OK;
    CComPtr<IKrUITreeViewNode> pParent;
    hr = pNode->get_parent_node(&pParent);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::FindSortItemByProp failed at get_parent_node<0x%x>\n", hr);
        return hr;
    }
    if (!pParent) return S_OK;
    hr = FindSortItemByProp(pParent, pItem, 1);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::FindSortItemByProp failed at FindSortItemByProp<0x%x>\n", hr);
        return hr;
    }
    return S_OK;
}

// Compares by reading both ids from the nodes, without the memo. It writes pResult only when there
// is an order, so the caller must have set it to 0 beforehand.
long CSorterManager::SortNodesByHand(CSortItemByHand* pItem, IKrUITreeViewNode* pNode1,
                                     IKrUITreeViewNode* pNode2, VARIANT* pResult) {
    unsigned uId1 = 0, uId2 = 0;
    BOOL bHas1 = FALSE, bHas2 = FALSE;
    HRESULT hr = GetNodeObjectId(pNode1, uId1, bHas1);
    if (SUCCEEDED(hr)) hr = GetNodeObjectId(pNode2, uId2, bHas2);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodesByHand failed at GetNodeObjectId<0x%x>\n", hr);
        return hr;
    }
    if (!bHas1 || !bHas2) return S_OK;  // a node without object has no recorded place
    CChildSortItemByHand* pEntry1 = pItem->FindChild(uId1);
    CChildSortItemByHand* pEntry2 = pItem->FindChild(uId2);
    if (pEntry1 == nullptr || pEntry2 == nullptr || pEntry1->m_nSort == -1 || pEntry2->m_nSort == -1)
        return S_OK;
    // Equal places are no order: answering 1 both ways would contradict itself.
    if (pEntry1->m_nSort != pEntry2->m_nSort)
        SetAnswer(pResult, pEntry1->m_nSort < pEntry2->m_nSort ? -1 : 1);
    return S_OK;
}

// Reads the rule's property from both nodes, compares the values and turns the answer round for a
// descending rule. Values 3 and 7 compare as -1, which becomes 1 when m_bAssendFlag is off. An
// empty value, first in ascending order, thus comes last in descending order.
long CSorterManager::SortNodesByProp(CChildSortItemByProp* pRule, IKrUITreeViewNode* pNode1,
                                     IKrUITreeViewNode* pNode2, VARIANT* pResult) {
    CComVariant value1, value2;
    HRESULT hr = GetNodePartByPropName(pRule->m_strPropName.GetString(), pNode1, value1);
    if (SUCCEEDED(hr)) hr = GetNodePartByPropName(pRule->m_strPropName.GetString(), pNode2, value2);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodesByProp failed at GetNodePartByPropName<0x%x>\n", hr);
        return hr;
    }
    // CompareVaiant finds no order between two dispatch values, so lookups are replaced by their
    // plain values first. A dispatch object that is no lookup stays as it is and the pair ends
    // with 0.
    if (value1.vt == VT_DISPATCH && value2.vt == VT_DISPATCH) {
        for (CComVariant* pValue : {&value1, &value2}) {
            CComQIPtr<IKrOtlLookup> pLookup(pValue->pdispVal);
            if (!pLookup) continue;
            CComVariant plain;
            hr = COtlLookupRef(pLookup).ToVariant(plain);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- CSorterManager::SortNodesByProp failed at ToVariant<0x%x>\n", hr);
                return hr;
            }
            *pValue = plain;
        }
    }
    hr = CompareVaiant(&value1, &value2, pResult);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodesByProp failed at CompareVaiant<0x%x>\n", hr);
        return hr;
    }
    if (!pRule->m_bAssendFlag && pResult->vt == VT_I4 && (pResult->lVal == -1 || pResult->lVal == 1))
        pResult->lVal = -pResult->lVal;
    return S_OK;
}

// Orders nothing unless the option "sort" is yes. Parts are compared with each other whatever
// their exact classes; other nodes only when their classes are equal, and then by their label.
long CSorterManager::SortNodesByoption(IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2,
                                       VARIANT* pResult) {
    if (!IsYes(Option(L"sort"))) return S_OK;
    CComBSTR bstrClass1, bstrClass2;
    int bPart1 = TRUE, bPart2 = TRUE;
    // A definition that shows no class shows no part.
    auto isPart = [](const CComBSTR& bstrClass, int& bPart) -> HRESULT {
        if (bstrClass.Length() == 0) {
            bPart = FALSE;
            return S_OK;
        }
        return CMetaClassRef::IsDescendentOrSelfClass(L"Part", bstrClass, bPart);
    };
    HRESULT hr = GetNodeMetaName(pNode1, &bstrClass1);
    if (SUCCEEDED(hr)) hr = isPart(bstrClass1, bPart1);
    if (SUCCEEDED(hr)) hr = GetNodeMetaName(pNode2, &bstrClass2);
    if (SUCCEEDED(hr)) hr = isPart(bstrClass2, bPart2);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodesByoption failed at IsDescendentOrSelfClass<0x%x>\n",
                    hr);
        return hr;
    }
    // A part beside a node that is no part has no order, whichever of them comes first.
    if ((bPart1 != 0) != (bPart2 != 0)) return S_OK;

    // Both nodes must be read by the same getter, so it is chosen once, before either value is
    // read. With "sortpart" yes, "property" 1 selects the SerialNO of the link and 2 the Name; any
    // other setting leaves parts ordered by IdentityNo.
    long (CSorterManager::*pGetter)(IKrUITreeViewNode*, CComVariant&) = &CSorterManager::GetNodeText;
    if (bPart1) {
        pGetter = &CSorterManager::GetNodePartCode;
        if (IsYes(Option(L"sortpart"))) {
            CString strProperty = Option(L"property");
            if (strProperty == L"1")
                pGetter = &CSorterManager::GetNodeDetailNo;
            else if (strProperty == L"2")
                pGetter = &CSorterManager::GetNodePartName;
        }
    } else if (CStringHelper::BSTRCompare(bstrClass1, bstrClass2, 0) != 0) {
        return S_OK;
    }
    CComVariant value1, value2;
    hr = (this->*pGetter)(pNode1, value1);
    if (SUCCEEDED(hr)) hr = (this->*pGetter)(pNode2, value2);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodesByoption failed at GetValue<0x%x>\n", hr);
        return hr;
    }
    hr = CompareVaiant(&value1, &value2, pResult);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::SortNodesByoption failed at CompareVaiant<0x%x>\n", hr);
        return hr;
    }
    return S_OK;
}

// Compares only values of the same type. Of two different types, the empty or null one comes
// first; otherwise there is no order, so a VT_I4 of 3 beside a VT_R8 of 4.0 gives 0. Two empty
// values reach the default case and give 0 too.
long CSorterManager::CompareVaiant(VARIANT* pValue1, VARIANT* pValue2, VARIANT* pResult) {
    SetAnswer(pResult, 0);
    const VARIANT& v1 = *pValue1;
    const VARIANT& v2 = *pValue2;
    auto order = [](auto a, auto b) -> LONG { return a > b ? 1 : a < b ? -1 : 0; };
    if (v1.vt != v2.vt) {
        if (IsEmptyOrNull(v1))
            pResult->lVal = -1;
        else if (IsEmptyOrNull(v2))
            pResult->lVal = 1;
        return S_OK;
    }
    switch (v1.vt) {
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_INT:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UINT:
        case VT_I8:
        case VT_UI8:
        case VT_BOOL:
            try {
                // Both conversions stand inside the try, so if either value does not fit, both are
                // converted again and the two sides are compared in the same form. A VT_I8 of
                // 5000000000 against 7 is compared as reals and gives 1.
                pResult->lVal = order(CVariantHelper::VariantToLong(v1), CVariantHelper::VariantToLong(v2));
            } catch (const _com_error&) {
                // A value beyond 32 bits: compare as reals instead.
                pResult->lVal =
                    order(CVariantHelper::VariantToDouble(v1), CVariantHelper::VariantToDouble(v2));
            }
            break;
        case VT_R4:
        case VT_R8:
        case VT_DECIMAL:
            pResult->lVal = order(CVariantHelper::VariantToDouble(v1), CVariantHelper::VariantToDouble(v2));
            break;
        case VT_DATE:
            pResult->lVal = order(v1.date, v2.date);
            break;
        case VT_BSTR: {
            CPlmSystemRef systemRef;
            HRESULT hr = systemRef.Create();
            if (FAILED(hr)) {
                g_log.Print(2, L"---- CSorterManager::CompareVaiant at systemRef.Create<hr=0x%x>.\n", hr);
                return hr;
            }
            CComVariant param;
            hr = systemRef.GetQELGlobalParam(L"STRING_COMPARE_BY_NUMBER", param);
            if (FAILED(hr)) {
                g_log.Print(
                    2, L"---- CSorterManager::CompareVaiant at systemRef.GetQELGlobalParam<hr=0x%x>.\n", hr);
                return hr;
            }
            // The choice stays 1, the pinyin comparison, when the parameter is empty or cannot be
            // turned into a number; any other number selects the plain string comparison. Failing
            // to read the parameter at all is returned as a failure.
            LONG nChoice = 1;
            if (!IsEmptyOrNull(param)) {
                try {
                    nChoice = CVariantHelper::VariantToLong(param);
                } catch (const _com_error&) {
                    nChoice = 1;
                }
            }
            CString str1 = CVariantHelper::VariantToString(v1);
            CString str2 = CVariantHelper::VariantToString(v2);
            pResult->lVal = nChoice == 1 ? CStringHelper::PinyinCompare(str1, str2)
                                         : CStringHelper::CStrCompare(str1, str2);
            break;
        }
        default:
            break;
    }
    return S_OK;
}

long CSorterManager::GetNodePartCode(IKrUITreeViewNode* pNode, CComVariant& value) {
    return GetNodePartByPropName(L"IdentityNo", pNode, value);
}

long CSorterManager::GetNodePartName(IKrUITreeViewNode* pNode, CComVariant& value) {
    return GetNodePartByPropName(L"Name", pNode, value);
}

// The value is left empty, with success, when the node shows no object or its class lacks the
// property. CompareVaiant then places such a node before one that has a value.
long CSorterManager::GetNodePartByPropName(const wchar_t* pszProp, IKrUITreeViewNode* pNode,
                                           CComVariant& value) {
    value.Clear();
    CComPtr<IKrOtlObjectSet> pSet;
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr =
        CSortNodeReader::GetNodeObject(pNode, pSet, pObject, L"CSorterManager::GetNodePartByPropName");
    if (FAILED(hr)) return hr;
    if (!pObject) return S_OK;  // nothing to read: the value stays empty
    hr = COtlObjectRef(pObject).GetPropertyValue(pszProp, value);
    if (hr == kNoProperty) return S_OK;
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::GetNodePartByPropName failed at GetPropertyValue<0x%x>\n", hr);
        return hr;
    }
    return S_OK;
}

// Reads the number from the link behind the node's object set, not from the object itself. Without
// a set or a link the value stays empty, so the node comes before numbered ones.
long CSorterManager::GetNodeDetailNo(IKrUITreeViewNode* pNode, CComVariant& value) {
    value.Clear();
    CComPtr<IKrOtlObjectSet> pSet;
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = CSortNodeReader::GetNodeObject(pNode, pSet, pObject, L"CSorterManager::GetNodeDetailNo");
    if (FAILED(hr) || !pSet) return hr;
    CComPtr<IKrOtlLink> pLink;
    hr = pSet->to_link(&pLink);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::GetNodeDetailNo failed at to_link<0x%x>\n", hr);
        return hr;
    }
    if (!pLink) return S_OK;
    hr = COtlLinkRef(pLink).GetPropertyValue(L"SerialNO", value);
    if (hr == kNoProperty) return S_OK;
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::GetNodeDetailNo failed at GetPropertyValue<0x%x>\n", hr);
        return hr;
    }
    return S_OK;
}

long CSorterManager::GetNodeText(IKrUITreeViewNode* pNode, CComVariant& value) {
    value.Clear();
    CComBSTR bstrLabel;
    HRESULT hr = pNode->get_labe(&bstrLabel);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::GetNodeText failed at get_labe<0x%x>\n", hr);
        return hr;
    }
    // The label shown in the tree is preferred; the object's Name only stands in for an empty
    // label, and a node with neither gives an empty value.
    if (bstrLabel.Length() > 0) {
        value = bstrLabel;
        return S_OK;
    }
    return GetNodePartByPropName(L"Name", pNode, value);
}

// Goes from the node's window to its definition, from there to the related class and takes that
// class's internal name. What pName points to is freed first, so it must be null or a valid BSTR,
// and the caller owns the string returned. A null name with success means that the definition
// shows no class, which SortNodesByoption treats as no part.
long CSorterManager::GetNodeMetaName(IKrUITreeViewNode* pNode, BSTR* pName) {
    SysFreeString(*pName);
    *pName = nullptr;
    IKrUIWndPtr pWnd(pNode);
    IKrUIMetaWndPtr pMetaWnd;
    HRESULT hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::GetNodeMetaName failed at get_uimeta_wnd<0x%x>\n", hr);
        return hr;
    }
    CComPtr<IKrMetaClass> pClass;
    hr = pMetaWnd->get_related_class(&pClass);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::GetNodeMetaName failed at get_related_class<0x%x>\n", hr);
        return hr;
    }
    if (!pClass) return S_OK;  // a definition that shows no class
    IKrMetaElementPtr pElement(pClass.p);
    hr = pElement->get_internal_name(pName);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CSorterManager::GetNodeMetaName failed at get_internal_name<0x%x>\n", hr);
        return hr;
    }
    return S_OK;
}
