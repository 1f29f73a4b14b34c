// The COM objects of a client tree: the view (IKrUITreeView and IKrUIWnd) and its nodes
// (IKrUITreeViewNode, IKrUIWnd and IKrUIClipboardItem). Both are thin: the tree's state lives in
// KrTreeModel, which they share.
#pragma once

#include <KrPlatform.h>

#include <memory>

#include "host/com/ComObject.h"
#include "host/plm/views/UiTreeModel.h"

class KrUiTreeView final : public KrComObject<IKrUITreeView, IKrUIWnd> {
public:
    explicit KrUiTreeView(std::shared_ptr<KrTreeModel> model);
    ~KrUiTreeView() override;
    const std::shared_ptr<KrTreeModel>& Model() const { return m_model; }

    // IKrUITreeView
    HRESULT STDMETHODCALLTYPE get_selected_node(VARIANT* pNodes) override;
    HRESULT STDMETHODCALLTYPE get_root_node(VARIANT* pNodes) override;
    HRESULT STDMETHODCALLTYPE try_insert_node_by_object(IKrUITreeViewNode* pParent, IKrOtlObject* pObject,
                                                        IKrUITreeViewNode** ppNode) override;
    HRESULT STDMETHODCALLTYPE move_node(IKrUITreeViewNode* pNode, IKrUITreeViewNode* pParent,
                                        IKrUITreeViewNode* pPosition) override;
    HRESULT STDMETHODCALLTYPE select_node(VARIANT* pNodes, VARIANT_BOOL bSelect) override;
    HRESULT STDMETHODCALLTYPE expand(IKrUITreeViewNode* pNode, VARIANT_BOOL bExpand) override;
    HRESULT STDMETHODCALLTYPE refresh(IKrUITreeViewNode* pNode, LONG nFlags) override;

    // IKrUIWnd
    HRESULT STDMETHODCALLTYPE get_obj_set(IKrOtlObjectSet** ppObjSet) override;
    HRESULT STDMETHODCALLTYPE put_obj_set(IKrOtlObjectSet* pObjSet) override;
    HRESULT STDMETHODCALLTYPE get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) override;
    HRESULT STDMETHODCALLTYPE get_parent(IKrUIWnd** ppParent) override;
    HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) override;
    HRESULT STDMETHODCALLTYPE find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) override;
    HRESULT STDMETHODCALLTYPE get_wnd(HWND* phWnd) override;
    HRESULT STDMETHODCALLTYPE enable_catch_one_event(BSTR bstrEvent, VARIANT_BOOL bEnable) override;

private:
    // The handle of a node argument of this tree: E_INVALIDARG for a node of another tree or a
    // node no longer in this one (0 stays allowed where null means the top, see allowNull).
    HRESULT NodeArg(IKrUITreeViewNode* pNode, bool allowNull, KrNodeHandle& handle);
    // Reads a parent's children again for move_node, once per change of the database: a move of
    // many nodes to one parent reads it once, not once per node.
    HRESULT RefreshForMove(KrNodeHandle parent);

    std::shared_ptr<KrTreeModel> m_model;
    std::vector<std::wstring> m_mutedEvents;
    std::vector<std::pair<KrNodeHandle, std::uint64_t>> m_movedParents;  // parent, change count read at
};

// A node object lives as long as its node's record: the state deletes it, with the state or when
// the node is out of the tree and nobody holds it or a node below. While someone holds it, it keeps
// the state and its node alive; when the last reference goes, a node in the tree keeps it unheld
// for the next caller (so a sort does not make and drop one per compare).
class KrUiTreeNode final : public KrComObject<IKrUITreeViewNode, IKrUIWnd, IKrUIClipboardItem> {
public:
    KrUiTreeNode(std::shared_ptr<KrTreeModel> model, KrNodeHandle handle);
    ~KrUiTreeNode() override;
    std::shared_ptr<KrTreeModel> Model() const { return m_model->shared_from_this(); }
    KrNodeHandle Handle() const { return m_handle; }

    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IKrUITreeViewNode
    HRESULT STDMETHODCALLTYPE get_tree(IKrUITreeView** ppTree) override;
    HRESULT STDMETHODCALLTYPE get_parent_node(IKrUITreeViewNode** ppParent) override;
    HRESULT STDMETHODCALLTYPE get_child_node(VARIANT* pNodes) override;
    HRESULT STDMETHODCALLTYPE get_node_id(LONG_PTR* pId) override;
    HRESULT STDMETHODCALLTYPE put_node_id(LONG_PTR nId) override;
    HRESULT STDMETHODCALLTYPE get_labe(BSTR* pLabel) override;

    // IKrUIWnd
    HRESULT STDMETHODCALLTYPE get_obj_set(IKrOtlObjectSet** ppObjSet) override;
    HRESULT STDMETHODCALLTYPE put_obj_set(IKrOtlObjectSet* pObjSet) override;
    HRESULT STDMETHODCALLTYPE get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) override;
    HRESULT STDMETHODCALLTYPE get_parent(IKrUIWnd** ppParent) override;
    HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) override;
    HRESULT STDMETHODCALLTYPE find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) override;
    HRESULT STDMETHODCALLTYPE get_wnd(HWND* phWnd) override;
    HRESULT STDMETHODCALLTYPE enable_catch_one_event(BSTR bstrEvent, VARIANT_BOOL bEnable) override;

private:
    KrTreeModel* m_model;                 // the state that owns this object
    std::shared_ptr<KrTreeModel> m_keep;  // the state, while the object has references
    ULONG m_refs = 1;
    KrNodeHandle m_handle;
    IKrUITreeViewNode* m_parent = nullptr;  // the parent's object once asked for (owned by the state)
};

// A node's window (or the tree's, for 0) found by definition name below `below`, as IKrUIWnd.
HRESULT KrFindTreeWndByName(KrTreeModel& model, KrNodeHandle below, BSTR bstrName, IKrUIWnd** ppWnd);
// Mutes or unmutes one event in a list of muted events.
void KrMuteEvent(std::vector<std::wstring>& muted, BSTR bstrEvent, VARIANT_BOOL bEnable);
