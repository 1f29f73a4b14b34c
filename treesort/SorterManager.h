// The owner of all sort data of the client's trees, kept in "sort.xml" of the application
// configuration folder's "bufdata", and the compare function of sibling nodes that applies them.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxstr.h>
#include <KrPlatform.h>

#include <list>
#include <vector>

#include "NodePlaceTable.h"
#include "SortItem.h"

class AFX_EXT_CLASS CSorterManager {
public:
    CSorterManager();
    // Copies share the source's items and never delete them (only the source owns them).
    CSorterManager(const CSorterManager& other);
    CSorterManager& operator=(const CSorterManager& other);
    virtual ~CSorterManager();

    // Reads "sort.xml": S_OK (also for a missing file), S_FALSE when the file cannot be read, or a
    // failure code. A failed reading keeps what memory held, so that unsaved moves survive it.
    virtual long Load();
    // Records the by-hand orders of the open trees and writes all data, replacing the file at once.
    virtual long Save();
    // Deletes all data, then saves.
    virtual long Clear();

    // --- Recording (registration of parents, listing and deletion).
    long AddSortItemByHand(IKrUITreeView* pTreeView, IKrUITreeViewNode* pNode);
    long AddSortItemByProp(IKrUITreeView* pTreeView, IKrUITreeViewNode* pNode);
    long GetSortViewsByHand(std::list<CString>& lstViews);
    long GetViewSortItemsByHand(const CString& strView, std::list<CSortItemByHand*>*& pLstItems);
    long DeleteViewSortItemByHand(const CString& strView, CSortItemByHand* pItem);
    long DeleteViewSortItemByProp(const CString& strView, CSortItemByProp* pItem);

    // --- The compare function: VT_I4 -1 (node1 first), 0 (no order) or 1 (node1 after node2).
    long SortNodes(IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2, VARIANT* pResult);
    long FindSortItemByHand(IKrUITreeViewNode* pNode, CSortItemByHand*& pItem);
    long FindSortItemByProp(IKrUITreeViewNode* pNode, CSortItemByProp*& pItem, int bInherit);

    BOOL m_bLoaded;
    std::list<CSortItem*> m_lstSortItem;

protected:
    BOOL AddSortItemByHand(const CString& strView, const unsigned& uObjID, const CString& strMoniker,
                           const CString& strWndName);
    BOOL AddSortItemByProp(const CString& strView, const unsigned& uObjID, const CString& strMoniker,
                           const CString& strWndName);
    long SaveSortItemByHand(const CString& strView, IKrUITreeViewNode* pParent, unsigned& uObjID,
                            const CString& strMoniker, const CString& strWndName);
    long LocateSortItemByHand(const CString& strView, IKrUITreeView* pTreeView, IKrUITreeViewNode* pStart,
                              unsigned& uObjID, const CString& strMoniker, const CString& strWndName,
                              int& bFound);

private:
    long SortNodesByHand(CSortItemByHand* pItem, IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2,
                         VARIANT* pResult);
    long SortNodesByProp(CChildSortItemByProp* pRule, IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2,
                         VARIANT* pResult);
    long SortNodesByoption(IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2, VARIANT* pResult);
    long CompareVaiant(VARIANT* pValue1, VARIANT* pValue2, VARIANT* pResult);
    long GetNodePartCode(IKrUITreeViewNode* pNode, CComVariant& value);
    long GetNodePartName(IKrUITreeViewNode* pNode, CComVariant& value);
    long GetNodePartByPropName(const wchar_t* pszProp, IKrUITreeViewNode* pNode, CComVariant& value);
    long GetNodeDetailNo(IKrUITreeViewNode* pNode, CComVariant& value);
    long GetNodeText(IKrUITreeViewNode* pNode, CComVariant& value);
    long GetNodeMetaName(IKrUITreeViewNode* pNode, BSTR* pName);
    long GetAddtionCompInfo(IKrProcedureBody** ppBody, int* pType, bool* pAscend);
    long DoAddtionCompare(IKrProcedureBody* pBody, int nType, bool bAscend, IKrUITreeViewNode* pNode1,
                          IKrUITreeViewNode* pNode2, VARIANT* pResult);

    // Helpers of this implementation.
    long CompareNodes(IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2, VARIANT* pResult);
    CSortItem* FindTree(const CString& strView);
    CSortItem* FindOrAddTree(const CString& strView);
    void DeleteAll();
    long GetStorePath(CString& strPath);
    // The object id of the node's object; FALSE in bHasObject when it shows none.
    long GetNodeObjectId(IKrUITreeViewNode* pNode, unsigned& uObjID, BOOL& bHasObject);

    // The extra comparison procedure of "Setting.xml", read when the first comparison needs it
    // and again after a reading that failed; kept for the life of the loaded module.
    struct CAddtionCompInfo {
        int nRead = 0;
        int nType = -1;
        bool bAscend = true;
        int nBodyType = 0;
        CString strBodyName;
        int nProcedureType = 0;
        CString strProcedureName;
    };
    CAddtionCompInfo m_addtionInfo;

    // What the compare looked up for the parent of the pairs it was last asked about: the parent's
    // by-hand item and each sibling's recorded place in it, by the sibling's node object. A sort
    // compares the children of one parent many times over; the memo serves those compares without
    // a call on the nodes, and is read anew for another parent and after any change of the stored
    // orders (m_nVersion, the item's entry count). The places of all the parent's children are
    // read in one pass when the first is needed.
    struct CCompareMemo {
        CCompareMemo() = default;
        CCompareMemo(const CCompareMemo&) = delete;
        CCompareMemo& operator=(const CCompareMemo&) = delete;
        CCompareMemo& operator=(CCompareMemo&&) = default;
        CComPtr<IUnknown> pParent;  // held, so that no other node object takes its address meanwhile
        IKrUITreeViewNode* pParentNode = nullptr;  // the same object, as the compare last got it
        unsigned nVersion = 0;
        size_t nTrees = 0;
        CSortItemByHand* pByHand = nullptr;
        size_t nEntries = 0;
        bool bChildrenRead = false;  // the one pass over the parent's children was made
        // The places read; every node in it is held (in held, in the order read), so no other
        // object takes its address.
        CNodePlaceTable places;
        std::vector<CComPtr<IKrUITreeViewNode>> held;
        void Add(IKrUITreeViewNode* pNode, int nSort) {
            if (places.Add(pNode, nSort)) held.emplace_back(pNode);
        }
        void ClearPlaces();
    };
    // Whether the memo still serves its parent: nothing changed since it was read.
    bool MemoServes();
    // The memo for pParent (an IUnknown identity), read anew when it does not serve it.
    long ByHandMemo(IUnknown* pParent, IKrUITreeViewNode* pParentNode, CCompareMemo*& pMemo);
    // The recorded place under pByHand (-1: none) of a child of the memo's parent, through the memo
    // while it is still the one of nGeneration.
    long MemoPlace(CSortItemByHand* pByHand, unsigned nGeneration, IKrUITreeViewNode* pNode, int& nSort);
    // The one pass: the places of all children of the memo's parent (children the host cannot
    // list, or whose place cannot be read, are left to MemoPlace).
    void ReadChildPlaces(unsigned nGeneration);
    // The node's place under pByHand, read from the node (-1: none).
    long ReadPlace(CSortItemByHand* pByHand, IKrUITreeViewNode* pNode, int& nSort);
    CCompareMemo m_memo;
    unsigned m_nMemoGeneration = 0;  // counts the readings of the memo's places

    bool m_bOwner;        // a copy shares the items and never deletes them
    bool m_bUnreadable;   // the file on disk could not be read at the last Load
    unsigned m_nVersion;  // counts changes of the lists, for the lookup indexes
};
