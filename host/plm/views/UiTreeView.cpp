// The view object of a client tree.
#include <algorithm>

#include "host/plm/objects/Objects.h"
#include "host/plm/views/UiArray.h"
#include "host/plm/views/UiMetaWnd.h"
#include "host/plm/session/Platform.h"
#include "host/plm/views/UiTreeObjects.h"
#include "host/plm/store/StoreText.h"

namespace {

// What the tree control calls TVI_FIRST and TVI_LAST: positions for move_node.
constexpr LONG_PTR kTviFirst = -0x0FFFF;
// These are -65535 and -65534. Node handles are given upwards from 1, so neither can be taken for
// a sibling's handle.
constexpr LONG_PTR kTviLast = -0x0FFFE;

}  // namespace

// m_view is not counted: the view owns the model through a shared_ptr, so a counted pointer back
// would keep both alive for good. Once the view is destroyed, the next call makes a new one.
HRESULT KrTreeModel::ViewObject(IKrUITreeView** ppView) {
    if (ppView == nullptr) return E_POINTER;
    if (m_view != nullptr) {
        m_view->AddRef();
    } else {
        m_view = new KrUiTreeView(shared_from_this());
    }
    *ppView = m_view;
    return S_OK;
}

void KrTreeModel::ForgetViewObject(IKrUITreeView* pView) {
    // Called from the view's destructor; the comparison leaves m_view alone when it points to a
    // different view.
    if (m_view == pView) m_view = nullptr;
}

HRESULT KrTreeModel::NodeArray(const std::vector<KrNodeHandle>& nodes, VARIANT* pVar) {
    std::vector<CComPtr<IKrUITreeViewNode>> objects;
    for (KrNodeHandle node : nodes) {
        CComPtr<IKrUITreeViewNode> pNode;
        HRESULT hr = NodeObject(node, &pNode);
        // All or nothing: a handle of 0 or one without a record fails the call before pVar is
        // touched.
        if (FAILED(hr)) return hr;
        objects.push_back(pNode);
    }
    // These raw pointers borrow from objects, which has to live until KrArrayToVariant is done.
    std::vector<IDispatch*> elements(objects.begin(), objects.end());
    return KrArrayToVariant(elements, pVar);
}

KrNodeHandle KrTreeModel::HandleOf(IUnknown* pNode) {
    CComPtr<IKrUITreeViewNode> pTreeNode;
    if (pNode == nullptr ||
        FAILED(pNode->QueryInterface(__uuidof(IKrUITreeViewNode), reinterpret_cast<void**>(&pTreeNode))))
        return 0;
    auto* impl = dynamic_cast<KrUiTreeNode*>(pTreeNode.p);
    // The dynamic_cast turns away a free node object, which has the interface but no tree; the
    // model comparison turns away nodes of other trees. Both give 0, which is no node's handle.
    return impl != nullptr && impl->Model().get() == this ? impl->Handle() : 0;
}

std::shared_ptr<KrTreeModel> KrTreeModelOf(IUnknown* pNodeOrView) {
    if (pNodeOrView == nullptr) return nullptr;
    CComPtr<IKrUITreeView> pView;
    // An object that has the view interface but is of another class falls through to the node
    // test.
    if (SUCCEEDED(pNodeOrView->QueryInterface(__uuidof(IKrUITreeView), reinterpret_cast<void**>(&pView))))
        if (auto* impl = dynamic_cast<KrUiTreeView*>(pView.p)) return impl->Model();
    CComPtr<IKrUITreeViewNode> pNode;
    if (SUCCEEDED(pNodeOrView->QueryInterface(__uuidof(IKrUITreeViewNode), reinterpret_cast<void**>(&pNode))))
        if (auto* impl = dynamic_cast<KrUiTreeNode*>(pNode.p)) return impl->Model();
    return nullptr;
}

KrUiTreeView::KrUiTreeView(std::shared_ptr<KrTreeModel> model) : m_model(std::move(model)) {}

KrUiTreeView::~KrUiTreeView() { m_model->ForgetViewObject(this); }

HRESULT KrUiTreeView::NodeArg(IKrUITreeViewNode* pNode, bool allowNull, KrNodeHandle& handle) {
    handle = 0;
    if (pNode == nullptr) return allowNull ? S_OK : E_POINTER;
    handle = m_model->HandleOf(pNode);
    // HandleOf gives 0 for a foreign node and FindInTree gives null for 0, so such a node is
    // refused and not mistaken for the top. For a node that left the tree, handle keeps its number
    // although the call fails.
    return m_model->FindInTree(handle) != nullptr ? S_OK : E_INVALIDARG;
}

HRESULT KrUiTreeView::get_selected_node(VARIANT* pNodes) {
    if (pNodes == nullptr) return E_POINTER;
    return m_model->NodeArray(m_model->Selection(), pNodes);
}

HRESULT KrUiTreeView::get_root_node(VARIANT* pNodes) {
    if (pNodes == nullptr) return E_POINTER;
    std::vector<KrNodeHandle> roots;
    HRESULT hr = m_model->Children(0, roots);
    if (FAILED(hr)) return hr;
    return m_model->NodeArray(roots, pNodes);
}

HRESULT KrUiTreeView::try_insert_node_by_object(IKrUITreeViewNode* pParent, IKrOtlObject* pObject,
                                                IKrUITreeViewNode** ppNode) {
    if (ppNode == nullptr) return E_POINTER;
    *ppNode = nullptr;
    if (pObject == nullptr) return E_POINTER;
    KrNodeHandle parent = 0;
    HRESULT hr = NodeArg(pParent, true, parent);
    if (FAILED(hr)) return hr;
    std::wstring className;
    hr = KrClassNameOf(pObject, className);
    if (FAILED(hr)) return hr;
    KrNodeHandle trial = 0;
    hr = m_model->TrialNode(parent, className, pObject, trial);
    // When the tree would not show the object under this parent, the caller gets S_OK with a null
    // node. Otherwise it gets a trial node, which stays out of the tree.
    if (FAILED(hr) || trial == 0) return hr;
    return m_model->NodeObject(trial, ppNode);
}

HRESULT KrUiTreeView::move_node(IKrUITreeViewNode* pNode, IKrUITreeViewNode* pParent,
                                IKrUITreeViewNode* pPosition) {
    KrNodeHandle node = 0, parent = 0;
    HRESULT hr = NodeArg(pParent, true, parent);
    if (FAILED(hr)) return hr;
    hr = NodeArg(pNode, false, node);
    // A node that the refresh after an earlier move of its siblings already took out of its old
    // parent: only the new parent has to show it.
    if (hr == E_INVALIDARG && pNode != nullptr) {
        const KrNodeHandle handle = m_model->HandleOf(pNode);
        // Say nodes 5 and 6 were both relinked from 2 to 3 in the database. Moving 5 refreshes 2,
        // which takes out both, and then 3. Moving 6 arrives here, and RefreshForMove(3) returns
        // at once if the change count is still the same. A node of another tree has handle 0 and
        // keeps E_INVALIDARG.
        if (handle != 0 && m_model->Find(handle) != nullptr) return RefreshForMove(parent);
    }
    if (FAILED(hr)) return hr;
    // Moving a node below another parent follows a change of the structure that the caller made in
    // the database first: both parents read their children again, so the node leaves the old one
    // and the new parent shows the object by its new link.
    const KrNodeHandle oldParent = m_model->FindInTree(node)->parent;
    // pPosition is not looked at on this path; children new to a parent go last in its display
    // order.
    if (oldParent != parent) {
        hr = RefreshForMove(oldParent);
        if (SUCCEEDED(hr)) hr = RefreshForMove(parent);
        return hr;
    }
    // Translated for MoveInDisplay: no position or -65535 becomes 0 (first), -65534 becomes -1
    // (last), and any other id must be the handle of a node under the same parent.
    KrNodeHandle after = 0;
    if (pPosition != nullptr) {
        LONG_PTR id = 0;
        hr = pPosition->get_node_id(&id);
        if (FAILED(hr)) return hr;
        if (id == kTviFirst) {
            after = 0;
        } else if (id == kTviLast) {
            after = -1;
        } else {
            const KrTreeModel::Node* sibling = m_model->FindInTree(id);
            if (sibling == nullptr || sibling->parent != parent) return E_INVALIDARG;
            after = id;
        }
    }
    return m_model->MoveInDisplay(node, after);
}

HRESULT KrUiTreeView::RefreshForMove(KrNodeHandle parent) {
    kr::store::Database* db = KrCurrentPlatform().Database();
    if (db == nullptr) return E_UNEXPECTED;
    // Read before the refresh, so that a change made meanwhile leaves the noted count behind and
    // the next move reads again.
    const std::uint64_t changes = db->ChangeCount();
    for (const auto& [handle, count] : m_movedParents)
        if (handle == parent && count == changes) return S_OK;
    HRESULT hr = m_model->Refresh(parent);
    if (FAILED(hr)) return hr;
    // With (2, 40) and (3, 40) noted and the count now 41, a move to 3 reads it again, drops both
    // entries and notes (3, 41). A refresh that failed is not noted, so the next move tries again.
    std::erase_if(m_movedParents,
                  [&](const auto& entry) { return entry.second != changes || entry.first == parent; });
    m_movedParents.emplace_back(parent, changes);
    return S_OK;
}

HRESULT KrUiTreeView::select_node(VARIANT* pNodes, VARIANT_BOOL bSelect) {
    if (pNodes == nullptr) return E_POINTER;
    std::vector<CComPtr<IDispatch>> elements;
    HRESULT hr = KrArrayFromVariant(pNodes, elements);
    if (FAILED(hr)) return hr;
    // Check every node first, so that a bad one leaves the selection as it was.
    std::vector<KrNodeHandle> handles;
    for (const auto& element : elements) {
        KrNodeHandle handle = m_model->HandleOf(element);
        // A null element, a free node, a node of another tree and one that left this tree are all
        // refused here.
        if (m_model->FindInTree(handle) == nullptr) return E_INVALIDARG;
        handles.push_back(handle);
    }
    // Works on the selection there is, in array order; it does not replace it.
    for (KrNodeHandle handle : handles) m_model->Select(handle, bSelect != VARIANT_FALSE);
    return S_OK;
}

HRESULT KrUiTreeView::expand(IKrUITreeViewNode* pNode, VARIANT_BOOL bExpand) {
    KrNodeHandle node = 0;
    HRESULT hr = NodeArg(pNode, false, node);
    if (FAILED(hr)) return hr;
    // An expanded node shows what is below its object now, also what a paste just put there.
    if (bExpand != VARIANT_FALSE) {
        // Comes before Expand, so that a failed read leaves the node's expanded state as it was.
        // Collapsing skips it.
        hr = m_model->Refresh(node);
        if (FAILED(hr)) return hr;
    }
    return m_model->Expand(node, bExpand != VARIANT_FALSE);
}

HRESULT KrUiTreeView::refresh(IKrUITreeViewNode* pNode, LONG /*nFlags*/) {
    KrNodeHandle node = 0;
    HRESULT hr = NodeArg(pNode, true, node);
    if (FAILED(hr)) return hr;
    return m_model->Refresh(node);
}

HRESULT KrUiTreeView::get_obj_set(IKrOtlObjectSet** ppObjSet) {
    if (ppObjSet == nullptr) return E_POINTER;
    *ppObjSet = nullptr;  // a tree shows no object of its own
    return S_OK;
}

HRESULT KrUiTreeView::put_obj_set(IKrOtlObjectSet* /*pObjSet*/) { return E_NOTIMPL; }

HRESULT KrUiTreeView::get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) {
    return m_model->MetaWnd(m_model->Def(), ppMetaWnd);
}

// A walk up through the parents ends at the view: S_OK with null.
HRESULT KrUiTreeView::get_parent(IKrUIWnd** ppParent) {
    if (ppParent == nullptr) return E_POINTER;
    *ppParent = nullptr;
    return S_OK;
}

HRESULT KrUiTreeView::get_all_child_wnds(VARIANT* pChildren) { return get_root_node(pChildren); }

HRESULT KrUiTreeView::find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) {
    return KrFindTreeWndByName(*m_model, 0, bstrName, ppWnd);
}

HRESULT KrUiTreeView::get_wnd(HWND* phWnd) {
    if (phWnd == nullptr) return E_POINTER;
    *phWnd = m_model->Window();
    return S_OK;
}

HRESULT KrUiTreeView::enable_catch_one_event(BSTR bstrEvent, VARIANT_BOOL bEnable) {
    KrMuteEvent(m_mutedEvents, bstrEvent, bEnable);
    return S_OK;
}

HRESULT KrFindTreeWndByName(KrTreeModel& model, KrNodeHandle below, BSTR bstrName, IKrUIWnd** ppWnd) {
    if (ppWnd == nullptr) return E_POINTER;
    *ppWnd = nullptr;
    KrNodeHandle found = 0;
    HRESULT hr =
        model.FindByDefName(below, bstrName ? std::wstring_view(bstrName) : std::wstring_view(), found);
    // No match is S_OK with a null window, so a caller has to test the pointer as well.
    if (FAILED(hr) || found == 0) return hr;
    CComPtr<IKrUITreeViewNode> pNode;
    hr = model.NodeObject(found, &pNode);
    if (FAILED(hr)) return hr;
    // The caller gets its own reference from QueryInterface; pNode gives back the one from
    // NodeObject.
    return pNode->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(ppWnd));
}

void KrMuteEvent(std::vector<std::wstring>& muted, BSTR bstrEvent, VARIANT_BOOL bEnable) {
    std::wstring event = bstrEvent ? bstrEvent : L"";
    // Removing first keeps an event in the list at most once: muting it twice and enabling it once
    // leaves it unmuted.
    std::erase_if(muted, [&](const std::wstring& e) { return kr::store::SameName(e, event); });
    if (bEnable == VARIANT_FALSE) muted.push_back(std::move(event));
}
