// The graph traversal and its criteria: the graph of nodes met from a start node along the
// criteria's composite link tree.
#include "host/plm/services/GraphTraversal.h"

#include <set>

#include "host/com/ClassRegistry.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/services/GraphPath.h"
#include "host/plm/services/ObjectGraph.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/views/UiArray.h"

namespace {

using kr::store::Id;

// Fills node.next with what the steps reach from node.object, depth first. The path holds the ids
// from the start down to this node, which ends loops: with links A to B, B to C and C to A, the
// link back to A is skipped at C. An object reached along two separate branches appears in both.
kr::store::Status Walk(const kr::store::Database& db, const std::vector<kr::store::CompositeStep>* steps,
                       KrTraversedNode& node, std::set<Id>& path) {
    auto follow = [&](std::wstring_view linkClass,
                      const std::vector<kr::store::CompositeStep>* below) -> kr::store::Status {
        auto links = db.ChildLinks(node.object, linkClass);
        if (!links) return links.status();
        for (const kr::store::LinkRecord& link : *links) {
            if (path.count(link.b)) continue;
            // The reference stays valid during the recursion, which grows next.next and not
            // node.next; the next turn of the loop may move the elements.
            KrTraversedNode& next = node.next.emplace_back();
            next.object = link.b;
            next.link = link.id;
            path.insert(link.b);
            kr::store::Status s = Walk(db, below, next, path);
            // Taken off before the status is looked at, so the path is back as it was and a
            // sibling branch may meet the object again.
            path.erase(link.b);
            if (!s) return s;
        }
        return {};
    };
    // Null is handed down as well, so the levels below also go without steps. An empty list
    // differs: its loop does not run and the node becomes a leaf.
    if (steps == nullptr) return follow({}, nullptr);
    for (const kr::store::CompositeStep& step : *steps) {
        // A repeating step may follow itself again: what lies below it is its own steps and itself.
        if (step.repeat) {
            // For a repeating step X with Y below it, the list under an X link is Y, X. The copy
            // of X still carries only Y, so each level builds the same list anew and it does not
            // grow with depth.
            std::vector<kr::store::CompositeStep> again = step.steps;
            again.push_back(step);
            if (kr::store::Status s = follow(step.linkClass, &again); !s) return s;
        } else if (kr::store::Status s = follow(step.linkClass, &step.steps); !s) {
            return s;
        }
    }
    return {};
}

class KrGraphCriteria final : public KrComObject<IKrOtlGraphCriteria> {
public:
    HRESULT STDMETHODCALLTYPE put_link_tree(IDispatch* pLinkTree) override {
        // Accepts whatever object it is given; traverse checks later whether it is a
        // KrCompositeLinkTree.
        m_tree = pLinkTree;
        return S_OK;
    }
    // The node only says where the documents hang; the traversal walks the whole tree.
    HRESULT STDMETHODCALLTYPE put_link_tree_node(IDispatch* pLinkTreeNode) override {
        m_node = pLinkTreeNode;
        return S_OK;
    }
    IDispatch* Tree() const { return m_tree; }

private:
    CComPtr<IDispatch> m_tree;
    CComPtr<IDispatch> m_node;
};

// Turns the walked tree into graph nodes, children before their parent is handed out. On a failure
// ppNode is left untouched and the nodes built so far are released by their smart pointers.
HRESULT MakeGraph(const KrTraversedNode& node, IKrOtlObjectGraphNode** ppNode) {
    CComPtr<IKrOtlObjectGraphNode> pNode;
    pNode.Attach(new KrObjectGraphNode);
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = KrNewObject(node.object, &pObject);
    if (FAILED(hr)) return hr;
    pNode->put_contained_object(pObject);
    if (node.link != kr::store::kNoId) {
        CComPtr<IKrOtlLink> pLink;
        if (FAILED(hr = KrNewLink(node.link, &pLink))) return hr;
        pNode->put_contained_link(pLink);
    }
    if (!node.next.empty()) {
        std::vector<CComPtr<IDispatch>> next;
        // Borrowed pointers for the array conversion; next holds the references and must live
        // until that call is done.
        std::vector<IDispatch*> raw;
        for (const KrTraversedNode& child : node.next) {
            CComPtr<IKrOtlObjectGraphNode> pChild;
            if (FAILED(hr = MakeGraph(child, &pChild))) return hr;
            next.emplace_back(pChild);
            raw.push_back(next.back());
        }
        CComVariant var;
        if (FAILED(hr = KrArrayToVariant(raw, &var))) return hr;
        pNode->put_next_nodes(&var);
    }
    *ppNode = pNode.Detach();
    return S_OK;
}

class KrGraphTraversal final : public KrComObject<IKrOtlGraphTraversal> {
public:
    HRESULT STDMETHODCALLTYPE put_start_node(IKrOtlObjectGraphNode* pNode) override {
        m_start = pNode;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE traverse(IKrOtlGraphCriteria* pCriteria,
                                       IKrOtlObjectGraphNode** ppRoot) override {
        if (ppRoot == nullptr) return E_POINTER;
        *ppRoot = nullptr;
        // put_start_node has to come before traverse; without a start node the call ends here.
        if (!m_start || pCriteria == nullptr) return E_POINTER;
        kr::store::Database* db = KrCurrentPlatform().Database();
        const kr::store::Model* model = KrCurrentPlatform().Model();
        if (db == nullptr || model == nullptr) return E_UNEXPECTED;
        CComPtr<IKrOtlObject> pStart;
        HRESULT hr = m_start->get_contained_object(&pStart);
        if (FAILED(hr)) return hr;
        const Id start = KrIdOf(pStart);
        if (start == kr::store::kNoId) return KR_E_OBJECT_GONE;
        // Criteria or a tree of another class, or criteria with no tree set, are no error: the
        // casts give null and the traversal runs with type 0.
        auto* criteria = dynamic_cast<KrGraphCriteria*>(pCriteria);
        auto* tree = criteria ? dynamic_cast<KrCompositeLinkTree*>(criteria->Tree()) : nullptr;
        auto root = KrTraverse(*db, *model, start, tree ? tree->Type() : 0);
        if (!root) return KrHresultOf(root.status());
        return MakeGraph(*root, ppRoot);
    }

private:
    CComPtr<IKrOtlObjectGraphNode> m_start;
};

const KrClassRegistration criteriaClass(CLSID_KrOtlGraphCriteria, [](IUnknown** pp) {
    *pp = static_cast<IKrOtlGraphCriteria*>(new KrGraphCriteria);
    return S_OK;
});
const KrClassRegistration traversalClass(CLSID_KrOtlGraphTraversal, [](IUnknown** pp) {
    *pp = static_cast<IKrOtlGraphTraversal*>(new KrGraphTraversal);
    return S_OK;
});

}  // namespace

// Type 0 and a type the model has no tree for come to the same: Walk gets null instead of steps.
// The start must be a live object, or its status is returned.
kr::store::Result<KrTraversedNode> KrTraverse(const kr::store::Database& db, const kr::store::Model& model,
                                              Id start, LONG treeType) {
    if (kr::store::Status s = db.LiveObject(start); !s) return s;
    KrTraversedNode root;
    root.object = start;
    const kr::store::CompositeLinkTree* tree =
        treeType != 0 ? model.FindCompositeTreeOfType(treeType) : nullptr;
    // The start is on the path from the beginning, so a link leading back to it adds no node.
    std::set<Id> path{start};
    if (kr::store::Status s = Walk(db, tree ? &tree->steps : nullptr, root, path); !s) return s;
    return root;
}
