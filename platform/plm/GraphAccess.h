// GraphAccess: the platform's wrappers around object graphs: the composite link tree a graph
// follows, the criteria of an attach, and the recycle helper that restores deleted objects.
// Every operation answers an HRESULT and throws nothing.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <comdef.h>

#include "KrPlatform.h"

#include <list>

// A composite link tree of the model by its tree type (1: the product structure).
class KR_EXPORT CMetaCompositeLinkTreeRef {
public:
    CMetaCompositeLinkTreeRef();
    virtual ~CMetaCompositeLinkTreeRef();

    // E_UNEXPECTED while no model is loaded.
    HRESULT Create(LONG nTreeType);
    // The tree object that IKrOtlObjectGraph::put_graph_path takes (null before Create).
    IDispatch* GetLinkTree() const { return m_pTree; }
    // The tree's nodes (steps) that lead to objects of the class (or of a class derived from it),
    // in the tree's order, appended; nFlag is 0. What IKrOtlGraphCriteria::put_link_tree_node takes.
    HRESULT GetNodeBy(LPCWSTR pszClass, int nFlag, std::list<CAdapt<CComPtr<IDispatch>>>& lstNode) const;

private:
    CComPtr<IDispatch> m_pTree;
};

// The criteria of an object graph's attach, collected and handed over as one VARIANT.
class KR_EXPORT COtlGraphCriteriaHelper {
public:
    // nValue 1: the attached nodes are moved in the database (their new links replace old ones
    // the caller has erased), not copied.
    HRESULT AddMoveInDBCriteria(LONG nValue);
    HRESULT ToVariant(VARIANT& var) const;

private:
    LONG m_nMoveInDB = 0;
};

// The recycle bin as the clipboard shows it: an item of the clipboard may stand for an entry of the
// recycle bin; restoring it is an attach of the entry's graph under a destination.
class KR_EXPORT CRecycleHelper {
public:
    // nIsRecycle nonzero for a recycle-bin entry, with the entry and the deleted object it holds.
    HRESULT IsRecycleObjectInClipboard(IKrUIClipboardItem* pItem, int& nIsRecycle, IKrOtlObject** ppEntry,
                                       IKrOtlObject** ppHeld);
    // The graph that brings the entry's object back under the destination in the role.
    HRESULT CreateGraphFromRecycle(IKrOtlObject* pEntry, IKrOtlObject* pDest, LPCWSTR pszRole,
                                   IKrOtlObjectGraph** ppGraph);
    // The destination's graph and its node that the restored object is attached to.
    HRESULT CreateGraphFromObject(IKrOtlObject* pDest, IKrOtlObjectGraph** ppGraph,
                                  IKrOtlObjectGraphNode** ppNode);
    HRESULT CreateGraphParamForRecycle(VARIANT& var);
};
