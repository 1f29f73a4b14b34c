/*
 * Attaches a set of objects, each with its new link, under a destination object through the
 * platform's object graphs. GraphObjAttach leads: it prepares a main graph, a target node for the
 * destination and a second graph whose entry nodes are the pairs of object and link. It then lets
 * the main graph try the attachment and carries it out only if the try is not declined. The class
 * has no state of its own; each step hands its result on through an output parameter.
 */
#include "GraphHelper.h"

#include <GraphAccess.h>

#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {

const CFailedLog LogFailed(L"CGraphHelper");

}  // namespace

HRESULT CGraphHelper::GraphObjAttach(const VARIANT& varObjects, const VARIANT& varNewLinks,
                                     VARIANT& varCriteria, IKrOtlObject* pDest) {
    CComPtr<IKrOtlObjectGraph> pGraph;
    HRESULT hr = CreateObjectGraph(pGraph);
    if (FAILED(hr)) return LogFailed(L"GraphObjAttach", L"CreateObjectGraph", hr);
    CComPtr<IKrOtlObjectGraphNode> pTarget;
    hr = CreateTargetGraphNode(pDest, pTarget);
    if (FAILED(hr)) return LogFailed(L"GraphObjAttach", L"CreateTargetGraphNode", hr);
    CComPtr<IKrOtlObjectGraph> pAttached;
    hr = CreateAttachedGraphByObj(varObjects, varNewLinks, pDest, pAttached);
    if (FAILED(hr)) return LogFailed(L"GraphObjAttach", L"CreateAttachedGraphByObj", hr);
    // The mode is set on the main graph before the try, so try_attach and attach both run under
    // it.
    hr = pGraph->put_transaction_mode(2);
    if (FAILED(hr)) return LogFailed(L"GraphObjAttach", L"put_transaction_mode", hr);
    hr = pGraph->try_attach(&varCriteria, pTarget, pAttached);
    if (FAILED(hr)) return LogFailed(L"GraphObjAttach", L"try_attach", hr);
    // S_FALSE passes FAILED, so it needs its own test; without it a declined try would run on into
    // attach.
    if (hr == S_FALSE) return S_FALSE;
    // The criteria belong to the try alone, and null is passed here. Target and attached graph are
    // the same ones that were tried.
    hr = pGraph->attach(nullptr, pTarget, pAttached);
    if (FAILED(hr)) return LogFailed(L"GraphObjAttach", L"attach", hr);
    return hr == S_FALSE ? S_FALSE : S_OK;
}

// A graph needs its path, the composite link tree, before it can be used for attaching. The
// attached graph made by CreateAttachedGraphByObj gets entry nodes instead.
HRESULT CGraphHelper::CreateObjectGraph(CComPtr<IKrOtlObjectGraph>& pGraph) {
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraph, pGraph);
    if (FAILED(hr)) return LogFailed(L"CreateObjectGraph", L"create graph", hr);
    CMetaCompositeLinkTreeRef linkTree;
    hr = linkTree.Create(1);
    if (FAILED(hr)) return LogFailed(L"CreateObjectGraph", L"CMetaCompositeLinkTreeRef::Create", hr);
    hr = pGraph->put_graph_path(linkTree.GetLinkTree());
    if (FAILED(hr)) return LogFailed(L"CreateObjectGraph", L"put_graph_path", hr);
    return S_OK;
}

// The destination's node holds the object alone, while the nodes of the moved objects also carry a
// link.
HRESULT CGraphHelper::CreateTargetGraphNode(IKrOtlObject* pDest, CComPtr<IKrOtlObjectGraphNode>& pNode) {
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraphNode, pNode);
    if (FAILED(hr)) return LogFailed(L"CreateTargetGraphNode", L"create node", hr);
    hr = pNode->put_contained_object(pDest);
    if (FAILED(hr)) return LogFailed(L"CreateTargetGraphNode", L"put_contained_object", hr);
    return S_OK;
}

HRESULT CGraphHelper::CreateAttachedGraphByObj(const VARIANT& varObjects, const VARIANT& varNewLinks,
                                               IKrOtlObject* pDest, CComPtr<IKrOtlObjectGraph>& pGraph) {
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraph, pGraph);
    if (FAILED(hr)) return LogFailed(L"CreateAttachedGraphByObj", L"create graph", hr);
    CComVariant varNodes;
    hr = CreateGraphEntryNodesByObj(varObjects, varNewLinks, pDest, &varNodes);
    if (FAILED(hr)) return LogFailed(L"CreateAttachedGraphByObj", L"CreateGraphEntryNodesByObj", hr);
    hr = pGraph->put_entry_nodes(&varNodes);
    if (FAILED(hr)) return LogFailed(L"CreateAttachedGraphByObj", L"put_entry_nodes", hr);
    return S_OK;
}

// Pairs objects and links by position: objects (A, B) with links (L1, L2) give the nodes (A, L1)
// and (B, L2). The caller must therefore build both arrays in the same order; equal length is
// checked, matching content is not.
HRESULT CGraphHelper::CreateGraphEntryNodesByObj(const VARIANT& varObjects, const VARIANT& varNewLinks,
                                                 IKrOtlObject* pDest, VARIANT* pNodes) {
    std::list<CAdapt<CComPtr<IKrOtlObject>>> lstObjects;
    std::list<CAdapt<CComPtr<IKrOtlLink>>> lstLinks;
    HRESULT hr = CArrHelper::Var2List(varObjects, lstObjects);
    if (SUCCEEDED(hr)) hr = CArrHelper::Var2List(varNewLinks, lstLinks);
    if (FAILED(hr)) return LogFailed(L"CreateGraphEntryNodesByObj", L"CArrHelper::Var2List", hr);
    // Each object needs its own link: lists of different lengths are the caller's fault.
    if (lstObjects.size() != lstLinks.size())
        return LogFailed(L"CreateGraphEntryNodesByObj", L"sizes", E_INVALIDARG);
    // The interface is asked for only as a condition: a destination that is null or no node is
    // turned away before any graph node is made.
    CComQIPtr<IKrOtlNode> pDestNode(pDest);
    if (!pDestNode) return LogFailed(L"CreateGraphEntryNodesByObj", L"IKrOtlNode", E_NOINTERFACE);
    std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>> lstNodes;
    // The link iterator runs beside the object loop without an end test of its own; the size check
    // above is what keeps it in range.
    auto itLink = lstLinks.begin();
    for (auto& object : lstObjects) {
        CComPtr<IKrOtlObjectGraphNode> pNode;
        hr = CreateGraphNodeByObj(object.m_T, itLink->m_T, pNode);
        if (FAILED(hr)) return LogFailed(L"CreateGraphEntryNodesByObj", L"CreateGraphNodeByObj", hr);
        lstNodes.push_back(pNode);
        ++itLink;
    }
    hr = CArrHelper::List2Var(lstNodes, pNodes);
    if (FAILED(hr)) return LogFailed(L"CreateGraphEntryNodesByObj", L"CArrHelper::List2Var", hr);
    return S_OK;
}

// The steps run only while the one before succeeded, so a single log entry stands for all three.
HRESULT CGraphHelper::CreateGraphNodeByObj(IKrOtlObject* pObject, IKrOtlLink* pLink,
                                           CComPtr<IKrOtlObjectGraphNode>& pNode) {
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraphNode, pNode);
    if (SUCCEEDED(hr)) hr = pNode->put_contained_object(pObject);
    if (SUCCEEDED(hr)) hr = pNode->put_contained_link(pLink);
    if (FAILED(hr)) return LogFailed(L"CreateGraphNodeByObj", L"graph node", hr);
    return S_OK;
}
