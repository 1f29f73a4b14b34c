// The client's main window as the host builds it for the platform session: a frame window, the
// tree bar with one tree per tree definition of the model (the first one shown), one document
// list per list definition, and the clipboard-content toolbar item (UiToolBar.h).
#pragma once

#include <UiObjectAccess.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/plm/views/UiListModel.h"
#include "host/plm/views/UiTreeModel.h"

class KrComTree final : public CComTree {
public:
    explicit KrComTree(std::shared_ptr<KrTreeModel> model);
    ~KrComTree() override;

    LPCWSTR GetName() const override;
    using CComTree::GetTreeView;
    HRESULT GetTreeView(IKrUITreeView** ppView) override;

    const std::shared_ptr<KrTreeModel>& Model() const { return m_model; }

private:
    std::shared_ptr<KrTreeModel> m_model;
    CComPtr<IKrUITreeView> m_view;  // one view object for as long as the tree is open
};

class KrTreeBar final : public CComTreeBar {
public:
    using CComTreeBar::FindTree;
    using CComTreeBar::GetShowTree;
    HRESULT FindTree(LPCWSTR pszName, CComTree** ppTree) override;
    HRESULT GetShowTree(CComTree** ppTree) override;
    HRESULT LocateObjInTree(IKrOtlObject* pObject) override;

    void Add(std::unique_ptr<KrComTree> tree) { m_trees.push_back(std::move(tree)); }
    const std::vector<std::unique_ptr<KrComTree>>& Trees() const { return m_trees; }
    KrComTree* Find(std::wstring_view name) const;
    // Shows the tree (null: none).
    void Show(const KrComTree* tree);

private:
    std::vector<std::unique_ptr<KrComTree>> m_trees;
    const KrComTree* m_shown = nullptr;
};

class KrMainWnd final : public CComMainWnd {
public:
    // The main window of the session that is open now: E_UNEXPECTED without a session.
    static HRESULT Create(std::unique_ptr<KrMainWnd>& wnd);
    ~KrMainWnd() override;
    KrMainWnd(const KrMainWnd&) = delete;
    KrMainWnd& operator=(const KrMainWnd&) = delete;

    CComTreeBar* GetTreeBar() override { return &m_treeBar; }
    using CComMainWnd::FindWnd;
    HRESULT FindWnd(LPCWSTR pszName, IKrUIWnd** ppWnd) override;
    HRESULT GetPlatformWnd(IDispatch** ppWnd) override;

    KrTreeBar& TreeBar() { return m_treeBar; }
    // The document list of that definition name; null for none.
    std::shared_ptr<KrListModel> List(std::wstring_view name) const;
    const std::vector<std::shared_ptr<KrListModel>>& Lists() const { return m_lists; }
    HWND Frame() const { return m_frame; }
    // The trees read again what hangs below the stored object, after a change made elsewhere.
    HRESULT RefreshBelow(kr::store::Id object);
    // The clipboard-content toolbar item.
    IKrUIWnd* ClipboardToolBar() const { return m_clipboardToolBar; }

private:
    KrMainWnd() = default;

    HWND m_frame = nullptr;
    KrTreeBar m_treeBar;
    std::vector<std::shared_ptr<KrListModel>> m_lists;
    std::vector<CComPtr<IKrUIListView>> m_listViews;  // one view object per list while open
    CComPtr<IKrUIWnd> m_platformWnd;
    CComPtr<IKrUIWnd> m_clipboardToolBar;
};

// The main window's own platform window (IKrUIWnd): its children are the trees and the lists.
HRESULT KrNewMainPlatformWnd(KrMainWnd& wnd, IKrUIWnd** ppWnd);
// Cuts the platform window off its main window when that closes: it then shows nothing.
void KrDetachMainPlatformWnd(IKrUIWnd* pWnd);

// The main window CQuarnApp::m_app shows (UiApp.cpp); null while none is open. Creating closes the
// one before (host/headless/Views.h hands both on to tests and the client).
HRESULT KrCreateMainWnd();
void KrDestroyMainWnd();
KrMainWnd* KrCurrentMainWnd();
// What the platform does after it changed the structure below the object outside the views (a
// restore from the recycle bin): the open main window's trees show it. S_OK without a main window.
HRESULT KrShowStructureChangeBelow(kr::store::Id object);
