// The node objects of a client tree, and the free node object that serves as a position.
#include "host/com/ClassRegistry.h"
#include "host/plm/views/UiMetaWnd.h"
#include "host/plm/views/UiTreeObjects.h"

// Gives each node record at most one COM object and ties its reference count to the tree's state.
// NodeObject makes the object on first request and hands out the same one later, even after its
// count fell to zero. Going from 0 to 1 takes a shared hold on the state and calls Hold; the last
// Release gives that up and calls LetGo, which may delete the object. Calls on a node go to the
// state by its handle. A free node object, made through the class registry, belongs to no tree and
// carries just an id.
HRESULT KrTreeModel::NodeObject(KrNodeHandle handle, IKrUITreeViewNode** ppNode) {
    if (ppNode == nullptr) return E_POINTER;
    *ppNode = nullptr;
    Node* node = handle == 0 ? nullptr : Record(handle);
    if (node == nullptr) return E_INVALIDARG;
    if (node->com != nullptr) {
        node->com->AddRef();
    } else {
        node->com = new KrUiTreeNode(shared_from_this(), handle);
        // The constructor starts at one reference, so AddRef does not see this first step from 0
        // to 1; the hold is counted here to match the LetGo in Release.
        Hold(handle);
    }
    *ppNode = node->com;
    return S_OK;
}

void KrTreeModel::DeleteNodeObjects() {
    // Called when the last holder let go: no node object has a reference left.
    m_nodes.ForEach([](const Node& node) { delete static_cast<KrUiTreeNode*>(node.com); });
}

HRESULT KrTreeModel::MetaWnd(const kr::store::UiDef& def, IKrUIMetaWnd** ppMetaWnd) {
    if (ppMetaWnd == nullptr) return E_POINTER;
    *ppMetaWnd = nullptr;
    // The lookup adds an empty entry first. If making the window fails, that entry stays empty and
    // the next call tries again.
    CComPtr<IKrUIMetaWnd>& pMetaWnd = m_metaWnds[&def];
    if (!pMetaWnd) {
        HRESULT hr = KrNewMetaWnd(m_model, def, &pMetaWnd);
        if (FAILED(hr)) return hr;
    }
    return pMetaWnd.CopyTo(ppMetaWnd);
}

// m_model is declared before m_keep and so is set first; in the other order model would already be
// moved from and get() would give null.
KrUiTreeNode::KrUiTreeNode(std::shared_ptr<KrTreeModel> model, KrNodeHandle handle)
    : m_model(model.get()), m_keep(std::move(model)), m_handle(handle) {}

KrUiTreeNode::~KrUiTreeNode() = default;

ULONG KrUiTreeNode::AddRef() {
    // An object kept unheld by its record comes back into use here: 0 to 1 restores what the last
    // Release gave up, while 1 to 2 changes just the count.
    if (m_refs++ == 0) {
        m_keep = m_model->shared_from_this();
        m_model->Hold(m_handle);
    }
    return m_refs;
}

ULONG KrUiTreeNode::Release() {
    // The return value comes from this copy, because m_refs may be gone by then.
    ULONG left = --m_refs;
    if (left == 0) {
        // The node may go now that nobody holds it, and the state with its last holder; either
        // deletes this object: touch nothing after.
        std::shared_ptr<KrTreeModel> keep = std::move(m_keep);
        keep->LetGo(m_handle);
    }
    return left;
}

HRESULT KrUiTreeNode::get_tree(IKrUITreeView** ppTree) { return m_model->ViewObject(ppTree); }

HRESULT KrUiTreeNode::get_parent_node(IKrUITreeViewNode** ppParent) {
    if (ppParent == nullptr) return E_POINTER;
    *ppParent = nullptr;
    // A node keeps its parent, and the parent's object stays with the parent's record.
    if (m_parent == nullptr) {
        KrNodeHandle parent = m_model->Find(m_handle)->parent;
        if (parent == 0) return S_OK;
        HRESULT hr = m_model->NodeObject(parent, ppParent);
        // The pointer is remembered without a reference: the one from NodeObject belongs to the
        // caller. A root node never gets here, so it caches nothing.
        if (SUCCEEDED(hr)) m_parent = *ppParent;
        return hr;
    }
    m_parent->AddRef();
    *ppParent = m_parent;
    return S_OK;
}

HRESULT KrUiTreeNode::get_child_node(VARIANT* pNodes) {
    if (pNodes == nullptr) return E_POINTER;
    std::vector<KrNodeHandle> children;
    HRESULT hr = m_model->Children(m_handle, children);
    if (FAILED(hr)) return hr;
    return m_model->NodeArray(children, pNodes);
}

HRESULT KrUiTreeNode::get_node_id(LONG_PTR* pId) {
    if (pId == nullptr) return E_POINTER;
    *pId = m_handle;
    return S_OK;
}

// A node of a tree keeps the item handle its tree gave it.
HRESULT KrUiTreeNode::put_node_id(LONG_PTR /*nId*/) { return E_ACCESSDENIED; }

HRESULT KrUiTreeNode::get_labe(BSTR* pLabel) {
    if (pLabel == nullptr) return E_POINTER;
    *pLabel = nullptr;
    std::wstring label;
    HRESULT hr = m_model->Label(m_handle, label);
    if (FAILED(hr)) return hr;
    *pLabel = SysAllocString(label.c_str());
    // An empty label still gets an allocated BSTR, so null means that memory ran out.
    return *pLabel == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT KrUiTreeNode::get_obj_set(IKrOtlObjectSet** ppObjSet) {
    return m_model->ObjectSet(m_handle, ppObjSet);
}

HRESULT KrUiTreeNode::put_obj_set(IKrOtlObjectSet* pObjSet) {
    m_model->PutObjectSet(m_handle, pObjSet);
    return S_OK;
}

HRESULT KrUiTreeNode::get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) {
    // def needs no null check: the top has none, but NodeObject refuses handle 0, so no node
    // object stands for the top.
    return m_model->MetaWnd(*m_model->Find(m_handle)->entry.def, ppMetaWnd);
}

HRESULT KrUiTreeNode::get_parent(IKrUIWnd** ppParent) {
    if (ppParent == nullptr) return E_POINTER;
    *ppParent = nullptr;
    CComPtr<IKrUITreeViewNode> pParent;
    HRESULT hr = get_parent_node(&pParent);
    // A root node ends here with S_OK and null; the view is not given as its parent.
    if (FAILED(hr) || !pParent) return hr;
    return pParent->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(ppParent));
}

HRESULT KrUiTreeNode::get_all_child_wnds(VARIANT* pChildren) { return get_child_node(pChildren); }

HRESULT KrUiTreeNode::find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) {
    return KrFindTreeWndByName(*m_model, m_handle, bstrName, ppWnd);
}

HRESULT KrUiTreeNode::get_wnd(HWND* phWnd) {
    if (phWnd == nullptr) return E_POINTER;
    *phWnd = m_model->Window();
    return S_OK;
}

HRESULT KrUiTreeNode::enable_catch_one_event(BSTR bstrEvent, VARIANT_BOOL bEnable) {
    KrMuteEvent(m_model->Find(m_handle)->mutedEvents, bstrEvent, bEnable);
    return S_OK;
}

namespace {

// A node that belongs to no tree: only its node id means something (TVI_FIRST, TVI_LAST or a
// sibling's handle, as a position for move_node).
class KrFreeTreeNode final : public KrComObject<IKrUITreeViewNode> {
public:
    HRESULT STDMETHODCALLTYPE get_tree(IKrUITreeView** ppTree) override { return Null(ppTree); }
    HRESULT STDMETHODCALLTYPE get_parent_node(IKrUITreeViewNode** ppParent) override {
        return Null(ppParent);
    }
    HRESULT STDMETHODCALLTYPE get_child_node(VARIANT* pNodes) override {
        if (pNodes == nullptr) return E_POINTER;
        // The caller's VARIANT must be initialised, since VariantClear frees what it holds before
        // leaving VT_EMPTY.
        return VariantClear(pNodes);
    }
    HRESULT STDMETHODCALLTYPE get_node_id(LONG_PTR* pId) override {
        if (pId == nullptr) return E_POINTER;
        *pId = m_id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_node_id(LONG_PTR nId) override {
        // Takes any value; move_node decides what it means and refuses an id left at 0, which is
        // no sibling's handle.
        m_id = nId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_labe(BSTR* pLabel) override {
        if (pLabel == nullptr) return E_POINTER;
        *pLabel = SysAllocString(L"");
        return S_OK;
    }

private:
    template <class T>
    static HRESULT Null(T** pp) {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        return S_OK;
    }
    LONG_PTR m_id = 0;
};

const KrClassRegistration registration(CLSID_KrUITreeViewNode, [](IUnknown** ppObject) {
    *ppObject = static_cast<IKrUITreeViewNode*>(new KrFreeTreeNode);
    return S_OK;
});

}  // namespace
