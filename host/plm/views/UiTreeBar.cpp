// The tree bar of the main window and its trees.
#include "host/plm/objects/Objects.h"
#include "host/plm/views/UiMainWnd.h"
#include "host/plm/store/StoreText.h"

KrComTree::KrComTree(std::shared_ptr<KrTreeModel> model) : m_model(std::move(model)) {
    m_model->ViewObject(&m_view);
}

KrComTree::~KrComTree() = default;

LPCWSTR KrComTree::GetName() const { return m_model->Def().name.c_str(); }

HRESULT KrComTree::GetTreeView(IKrUITreeView** ppView) {
    if (ppView == nullptr) return E_POINTER;
    return m_view.CopyTo(ppView);
}

KrComTree* KrTreeBar::Find(std::wstring_view name) const {
    for (const auto& tree : m_trees)
        if (kr::store::SameName(tree->GetName(), name)) return tree.get();
    return nullptr;
}

void KrTreeBar::Show(const KrComTree* tree) { m_shown = tree; }

HRESULT KrTreeBar::FindTree(LPCWSTR pszName, CComTree** ppTree) {
    if (ppTree == nullptr) return E_POINTER;
    *ppTree = Find(pszName ? pszName : L"");
    return S_OK;
}

HRESULT KrTreeBar::GetShowTree(CComTree** ppTree) {
    if (ppTree == nullptr) return E_POINTER;
    *ppTree = const_cast<KrComTree*>(m_shown);
    return S_OK;
}

namespace {

// The first node below `below` (depth first, node order) that shows the object. A part of the tree
// that cannot be read (an object deleted meanwhile) is passed over.
KrNodeHandle FindObjectNode(KrTreeModel& model, KrNodeHandle below, kr::store::Id object) {
    std::vector<KrNodeHandle> children;
    if (FAILED(model.Children(below, children))) return 0;
    for (KrNodeHandle child : children) {
        if (model.Find(child)->entry.object == object) return child;
        if (KrNodeHandle found = FindObjectNode(model, child, object)) return found;
    }
    return 0;
}

}  // namespace

HRESULT KrTreeBar::LocateObjInTree(IKrOtlObject* pObject) {
    if (pObject == nullptr) return E_POINTER;
    kr::store::Id object = KrIdOf(pObject);
    if (object == kr::store::kNoId) return E_INVALIDARG;
    // The shown tree first, then the others in the bar's order.
    std::vector<KrComTree*> order;
    if (m_shown != nullptr) order.push_back(const_cast<KrComTree*>(m_shown));
    for (const auto& tree : m_trees)
        if (tree.get() != m_shown) order.push_back(tree.get());
    for (KrComTree* tree : order) {
        KrTreeModel& model = *tree->Model();
        KrNodeHandle node = FindObjectNode(model, 0, object);
        if (node == 0) continue;
        for (KrNodeHandle up = model.Find(node)->parent; up != 0; up = model.Find(up)->parent) {
            HRESULT hr = model.Expand(up, true);
            if (FAILED(hr)) return hr;
        }
        model.ClearSelection();
        HRESULT hr = model.Select(node, true);
        if (FAILED(hr)) return hr;
        Show(tree);
        return S_OK;
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}
