// Object graphs: the attach of a graph's entry nodes under a target node, as the move of a cut and
// the restore of a recycle-bin entry use it. An attach is all or nothing (a savepoint inside
// whatever transaction the caller has open); its trial gives the same answer, checking the new
// links where that is enough, else making the same changes and rolling them back.
#include "host/plm/services/ObjectGraph.h"

#include "host/com/ClassRegistry.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/objects/OtlValue.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/views/UiArray.h"
#include "host/plm/views/UiMainWnd.h"

namespace {

using kr::store::Code;
using kr::store::Id;
using kr::store::kNoId;

// The failures by which the database says that this graph cannot go there: the platform declines.
bool Declines(Code code) {
    return code == Code::Cycle || code == Code::NotFound || code == Code::InvalidArgument ||
           code == Code::Exists;
}

HRESULT StoredAttributes(IKrOtlLink* pLink, std::vector<kr::store::Property>& out) {
    CComPtr<IKrPropertySet> pInfo;
    HRESULT hr = CComQIPtr<IKrOtlAttribute>(pLink)->get_info(&pInfo);
    if (FAILED(hr) || !pInfo) return hr;
    auto store = [&out](std::wstring name, const VARIANT& value) {
        if (KrIsTransientName(name)) return S_OK;
        kr::store::Property property;
        property.name = std::move(name);
        HRESULT hrValue = KrVariantToValue(value, std::nullopt, property.value);
        if (SUCCEEDED(hrValue)) out.push_back(std::move(property));
        return hrValue;
    };
    // A set of this host gives its values without the arrays.
    std::vector<std::pair<std::wstring, CComVariant>> entries;
    if ((hr = KrHostPropertyValues(pInfo, entries)) != S_FALSE) {
        for (auto& [name, value] : entries)
            if (SUCCEEDED(hr)) hr = store(std::move(name), value);
        return hr;
    }
    LONG count = 0;
    hr = pInfo->get_number_of_properties(&count);
    if (FAILED(hr) || count == 0) return hr;
    CComVariant values, names;
    hr = pInfo->get_all_properties(count, &values, &names);
    if (FAILED(hr)) return hr;
    for (LONG i = 0; i < count; ++i) {
        CComVariant value;
        CComBSTR name;
        if (FAILED(hr = SafeArrayGetElement(values.parray, &i, &value))) return hr;
        if (FAILED(hr = SafeArrayGetElement(names.parray, &i, &name))) return hr;
        if (FAILED(hr = store(std::wstring(name ? static_cast<const wchar_t*>(name) : L""), value))) return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT KrObjectGraphNode::get_contained_object(IKrOtlObject** ppObject) {
    if (ppObject == nullptr) return E_POINTER;
    return m_object.CopyTo(ppObject);
}
HRESULT KrObjectGraphNode::put_contained_object(IKrOtlObject* pObject) {
    m_object = pObject;
    return S_OK;
}
HRESULT KrObjectGraphNode::get_contained_link(IKrOtlLink** ppLink) {
    if (ppLink == nullptr) return E_POINTER;
    return m_link.CopyTo(ppLink);
}
HRESULT KrObjectGraphNode::put_contained_link(IKrOtlLink* pLink) {
    m_link = pLink;
    return S_OK;
}
HRESULT KrObjectGraphNode::get_next_nodes(VARIANT* pNodes) {
    if (pNodes == nullptr) return E_POINTER;
    return VariantCopy(pNodes, &m_next);
}
HRESULT KrObjectGraphNode::put_next_nodes(VARIANT* pNodes) {
    if (pNodes == nullptr) return E_POINTER;
    return m_next.Copy(pNodes);
}

HRESULT KrObjectGraph::put_graph_path(IDispatch* pLinkTree) {
    m_path = pLinkTree;
    return S_OK;
}

HRESULT KrObjectGraph::put_entry_nodes(VARIANT* pNodes) {
    if (pNodes == nullptr) return E_POINTER;
    std::vector<CComPtr<IDispatch>> elements;
    HRESULT hr = KrArrayFromVariant(pNodes, elements);
    if (FAILED(hr)) return hr;
    std::vector<CComPtr<IKrOtlObjectGraphNode>> entries;
    for (const auto& element : elements) {
        CComQIPtr<IKrOtlObjectGraphNode> pNode(element);
        if (!pNode) return E_INVALIDARG;
        entries.push_back(pNode);
    }
    m_entries = std::move(entries);
    return S_OK;
}

HRESULT KrObjectGraph::put_transaction_mode(LONG nMode) {
    m_mode = nMode;
    return S_OK;
}

HRESULT KrObjectGraph::try_attach(VARIANT*, IKrOtlObjectGraphNode* pTargetNode, IKrOtlObjectGraph* pGraph) {
    return Attach(pTargetNode, pGraph, false);
}

HRESULT KrObjectGraph::attach(VARIANT*, IKrOtlObjectGraphNode* pTargetNode, IKrOtlObjectGraph* pGraph) {
    return Attach(pTargetNode, pGraph, true);
}

// A merge of stored objects attaches what is not there yet: an entry already joined to the target by
// a stored link of its class and roles keeps that link (its link in memory then names it), where an
// attach declines. A graph that brings objects in memory has them stored (GraphMerge.cpp).
HRESULT KrObjectGraph::try_merge(LONG, IKrOtlObjectGraphNode* pTargetNode, IKrOtlObjectGraph* pGraph) {
    if (KrGraphHoldsNewObjects(pGraph)) return KrMergeGraph(pTargetNode, pGraph, false);
    return Attach(pTargetNode, pGraph, false, true);
}
HRESULT KrObjectGraph::merge(LONG, IKrOtlObjectGraphNode* pTargetNode, IKrOtlObjectGraph* pGraph) {
    if (KrGraphHoldsNewObjects(pGraph)) return KrMergeGraph(pTargetNode, pGraph, true);
    return Attach(pTargetNode, pGraph, true, true);
}

void KrObjectGraph::SetRecycle(Id entry, std::wstring role) {
    m_recycleEntry = entry;
    m_recycleRole = std::move(role);
}

HRESULT KrObjectGraph::Attach(IKrOtlObjectGraphNode* pTargetNode, IKrOtlObjectGraph* pGraph, bool keep,
                              bool merge) {
    if (pTargetNode == nullptr || pGraph == nullptr) return E_POINTER;
    KrObjectGraph* attached = KrObjectGraphImpl(pGraph);
    if (attached == nullptr) return E_INVALIDARG;
    kr::store::Database* db = KrCurrentPlatform().Database();
    const kr::store::Model* model = KrCurrentPlatform().Model();
    if (db == nullptr) return E_UNEXPECTED;
    CComPtr<IKrOtlObject> pTarget;
    HRESULT hr = pTargetNode->get_contained_object(&pTarget);
    if (FAILED(hr)) return hr;
    const Id target = KrIdOf(pTarget);
    // Nothing can hang below an object that is not stored; a failing read is no such answer.
    if (target == kNoId) return S_FALSE;
    if (auto stored = db->GetObject(target); !stored)
        return Declines(stored.code()) ? S_FALSE : KrHresultOf(stored.status());

    // The new links of the entries, as the database is asked to store them.
    std::vector<kr::store::NewLink> links;
    links.reserve(attached->m_entries.size());
    bool targetAtA = true, targetAtB = true;
    for (const auto& entry : attached->m_entries) {
        auto* node = static_cast<KrObjectGraphNode*>(entry.p);
        KrOtlLink* link = KrLinkImpl(node->Link());
        if (link == nullptr) return E_INVALIDARG;
        kr::store::NewLink& newLink = links.emplace_back();
        newLink.linkClass = link->Identity().className;
        if (FAILED(hr = link->Ends(newLink.a, newLink.b))) return hr;
        if (FAILED(hr = link->Roles(newLink.roleA, newLink.roleB))) return hr;
        // Each entry hangs directly below the target.
        if (newLink.a != target && newLink.b != target) return S_FALSE;
        if (newLink.a == kNoId || newLink.b == kNoId) return S_FALSE;
        if (FAILED(hr = StoredAttributes(node->Link(), newLink.attributes))) return hr;
        targetAtA = targetAtA && newLink.a == target;
        targetAtB = targetAtB && newLink.b == target;
    }
    // What a merge finds stored already.
    std::vector<Id> existing(links.size(), kNoId);
    if (merge) {
        for (size_t i = 0; i < links.size(); ++i) {
            kr::store::LinkQuery query;
            query.a = links[i].a;
            query.b = links[i].b;
            query.linkClass = links[i].linkClass;
            query.roleA = links[i].roleA;
            query.roleB = links[i].roleB;
            auto found = db->FindLinks(query);
            if (!found) return KrHresultOf(found.status());
            if (!found->empty()) existing[i] = found->front().id;
        }
    }
    // A trial need not store the links when none of them can change the answer for another: with
    // the target at the same end of each, a path that closes a cycle through one new link would
    // have to pass the target before it, and so closes one without it. A restore changes the
    // database first and is tried for real.
    if (!keep && attached->m_recycleEntry == kNoId && (targetAtA || targetAtB)) {
        for (size_t i = 0; i < links.size(); ++i) {
            if (existing[i] != kNoId) continue;
            if (auto s = db->CheckNewLink(links[i]); !s) return Declines(s.code()) ? S_FALSE : KrHresultOf(s);
        }
        return S_OK;
    }

    kr::store::Transaction savepoint(*db);
    if (!savepoint.status()) return KrHresultOf(savepoint.status());
    std::vector<std::pair<CComPtr<IKrOtlLink>, Id>> made;
    if (attached->m_recycleEntry != kNoId) {
        auto entry = db->GetRecycleEntry(attached->m_recycleEntry);
        if (!entry) return Declines(entry.code()) ? S_FALSE : KrHresultOf(entry.status());
        const kr::store::LinkClassDef* def =
            model ? model->FindLinkByClassAndRole(entry->className, attached->m_recycleRole) : nullptr;
        if (def == nullptr) return S_FALSE;
        kr::store::RestorePlace place;
        place.parent = target;
        place.linkClass = def->name;
        place.objectEnd =
            kr::store::Model::EndOfRole(*def, attached->m_recycleRole).value_or(kr::store::End::B);
        place.objectRole = attached->m_recycleRole;
        place.parentRole = place.objectEnd == kr::store::End::B ? def->a.role : def->b.role;
        auto restored = db->Restore(attached->m_recycleEntry, place);
        if (!restored) return Declines(restored.code()) ? S_FALSE : KrHresultOf(restored.status());
    }
    // The links not stored yet, all at once: with the target at one end of each, a trial just before
    // has checked them already.
    std::vector<kr::store::NewLink> fresh;
    if (merge)
        for (size_t i = 0; i < links.size(); ++i)
            if (existing[i] == kNoId) fresh.push_back(links[i]);
    auto ids = db->CreateLinks(merge ? std::span<const kr::store::NewLink>(fresh)
                                     : std::span<const kr::store::NewLink>(links));
    if (!ids) return Declines(ids.code()) ? S_FALSE : KrHresultOf(ids.status());
    for (size_t i = 0, next = 0; i < links.size(); ++i) {
        const Id id = existing[i] != kNoId ? existing[i] : (*ids)[next++];
        made.emplace_back(static_cast<KrObjectGraphNode*>(attached->m_entries[i].p)->Link(), id);
    }
    if (!keep) return KrHresultOf(savepoint.Rollback());
    if (FAILED(hr = KrHresultOf(savepoint.Commit()))) return hr;
    // The links in memory now name what was stored.
    // Each was stored as a link of the class it carries (see links above).
    for (auto& [pLink, id] : made) KrLinkImpl(pLink)->Stored(id);
    // A restored object comes back in every tree that shows the target's structure, not only in the
    // view the paste was made in (which updates itself). The trees are only a view of what is
    // stored: their failure to read does not undo the restore.
    if (attached->m_recycleEntry != kNoId) KrShowStructureChangeBelow(target);
    return S_OK;
}

KrObjectGraph* KrObjectGraphImpl(IUnknown* p) { return p ? dynamic_cast<KrObjectGraph*>(p) : nullptr; }

namespace {

const KrClassRegistration graphClass(CLSID_KrOtlObjectGraph, [](IUnknown** pp) {
    *pp = static_cast<IKrOtlObjectGraph*>(new KrObjectGraph);
    return S_OK;
});
const KrClassRegistration graphNodeClass(CLSID_KrOtlObjectGraphNode, [](IUnknown** pp) {
    *pp = static_cast<IKrOtlObjectGraphNode*>(new KrObjectGraphNode);
    return S_OK;
});

}  // namespace
