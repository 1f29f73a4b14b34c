// The host's object graphs and graph nodes (made by class id), and what the recycle helper adds to
// a graph: the recycle-bin entry whose object the attach brings back.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <string>
#include <vector>

#include "host/com/ComObject.h"
#include "host/plm/store/Records.h"

class KrObjectGraphNode final : public KrComObject<IKrOtlObjectGraphNode> {
public:
    HRESULT STDMETHODCALLTYPE get_contained_object(IKrOtlObject** ppObject) override;
    HRESULT STDMETHODCALLTYPE put_contained_object(IKrOtlObject* pObject) override;
    HRESULT STDMETHODCALLTYPE get_contained_link(IKrOtlLink** ppLink) override;
    HRESULT STDMETHODCALLTYPE put_contained_link(IKrOtlLink* pLink) override;
    HRESULT STDMETHODCALLTYPE get_next_nodes(VARIANT* pNodes) override;
    HRESULT STDMETHODCALLTYPE put_next_nodes(VARIANT* pNodes) override;

    IKrOtlObject* Object() const { return m_object; }
    IKrOtlLink* Link() const { return m_link; }

private:
    CComPtr<IKrOtlObject> m_object;
    CComPtr<IKrOtlLink> m_link;
    CComVariant m_next;
};

// A graph attached under a target node: each entry node's object is joined to the target by the
// entry node's link (made in memory with both ends), or, for a graph of the recycle helper, the
// recycle-bin entry's object is restored under the target.
class KrObjectGraph final : public KrComObject<IKrOtlObjectGraph> {
public:
    HRESULT STDMETHODCALLTYPE put_graph_path(IDispatch* pLinkTree) override;
    HRESULT STDMETHODCALLTYPE put_entry_nodes(VARIANT* pNodes) override;
    HRESULT STDMETHODCALLTYPE put_transaction_mode(LONG nMode) override;
    HRESULT STDMETHODCALLTYPE try_attach(VARIANT* pCriteria, IKrOtlObjectGraphNode* pTargetNode,
                                         IKrOtlObjectGraph* pGraph) override;
    HRESULT STDMETHODCALLTYPE attach(VARIANT* pCriteria, IKrOtlObjectGraphNode* pTargetNode,
                                     IKrOtlObjectGraph* pGraph) override;
    HRESULT STDMETHODCALLTYPE try_merge(LONG nFlags, IKrOtlObjectGraphNode* pTargetNode,
                                        IKrOtlObjectGraph* pGraph) override;
    HRESULT STDMETHODCALLTYPE merge(LONG nFlags, IKrOtlObjectGraphNode* pTargetNode,
                                    IKrOtlObjectGraph* pGraph) override;

    // The recycle-bin entry this graph restores, and the role its object takes under the target.
    void SetRecycle(kr::store::Id entry, std::wstring role);

    const std::vector<CComPtr<IKrOtlObjectGraphNode>>& Entries() const { return m_entries; }

private:
    // Attaches inside a savepoint; keep false rolls it back (the trial). S_FALSE: declined. merge:
    // entries joined to the target already keep their stored links.
    HRESULT Attach(IKrOtlObjectGraphNode* pTargetNode, IKrOtlObjectGraph* pGraph, bool keep,
                   bool merge = false);

    std::vector<CComPtr<IKrOtlObjectGraphNode>> m_entries;
    CComPtr<IDispatch> m_path;
    LONG m_mode = 0;
    kr::store::Id m_recycleEntry = kr::store::kNoId;
    std::wstring m_recycleRole;
};

KrObjectGraph* KrObjectGraphImpl(IUnknown* p);

// The merge of a graph of new objects and links under the target node (GraphMerge.cpp): every
// object and link of the graph that is not stored yet is stored, all or nothing; a document whose
// information names its file ("*FileName") and store ("*Quarn") gets its file copied there. keep
// false: the trial, which stores nothing and answers as the merge would (S_FALSE: the database
// declines).
HRESULT KrMergeGraph(IKrOtlObjectGraphNode* pTargetNode, IKrOtlObjectGraph* pGraph, bool keep);
// Whether a node of the graph (at any depth) holds an object that is not stored.
bool KrGraphHoldsNewObjects(IKrOtlObjectGraph* pGraph);
