/*
 * Builds the client's main window from the window definitions of the open session and finds its
 * parts by name. Create assembles a local window and hands it over only when every step has
 * succeeded. FindWnd is the shared lookup: the platform window, a COM object with a plain pointer
 * to the main window, uses it both to list its children and to search them. Outside callers may
 * hold that object longer than the main window lives, so the destructor detaches it first.
 */
#include "host/plm/views/UiMainWnd.h"

#include "host/com/ComObject.h"
#include "host/plm/session/Platform.h"
#include "host/plm/views/UiArray.h"
#include "host/plm/views/UiToolBar.h"
#include "host/plm/views/UiTreeObjects.h"
#include "host/plm/views/UiWindows.h"
#include "host/plm/store/StoreText.h"

using kr::store::UiKind;

// On any failure wnd stays null, and the half-built window is taken down by its destructor, which
// copes with members not yet set.
HRESULT KrMainWnd::Create(std::unique_ptr<KrMainWnd>& wnd) {
    // The window passed in is destroyed before the new one is built, so it is gone even if
    // building fails.
    wnd.reset();
    KrPlatform& platform = KrCurrentPlatform();
    if (!platform.IsOpen() || platform.SharedModel() == nullptr) return E_UNEXPECTED;
    std::unique_ptr<KrMainWnd> main(new KrMainWnd);
    main->m_frame = KrCreateFrameWindow(platform.ApplicationName().c_str());
    if (main->m_frame == nullptr) return E_FAIL;
    for (const kr::store::UiDef* def : platform.Model()->Windows()) {
        if (def->kind == UiKind::Tree) {
            auto model = std::make_shared<KrTreeModel>(platform.SharedModel(), *def, platform.Session());
            // The native window has to be made before the next statement, which moves model away
            // and leaves it null.
            KrCreateTreeWindow(main->m_frame, *model);
            main->m_treeBar.Add(std::make_unique<KrComTree>(std::move(model)));
        } else if (def->kind == UiKind::List) {
            auto model = std::make_shared<KrListModel>(platform.SharedModel(), *def, platform.Session());
            model->SetWindow(KrCreateListWindow(main->m_frame, def->name.c_str()));
            CComPtr<IKrUIListView> pView;
            HRESULT hr = model->ViewObject(&pView);
            if (FAILED(hr)) return hr;
            // Holding this reference keeps the view object alive with the main window. Without it,
            // the view would vanish whenever the last caller let go, and the next lookup would
            // return a different object.
            main->m_listViews.push_back(pView);
            main->m_lists.push_back(std::move(model));
        }
    }
    // Trees are added in definition order, so with definitions list, tree A, tree B, it is tree A
    // that shows.
    if (!main->m_treeBar.Trees().empty()) main->m_treeBar.Show(main->m_treeBar.Trees().front().get());
    HRESULT hr = KrNewClipboardToolBarItem(KrCreateToolBarCombo(main->m_frame), &main->m_clipboardToolBar);
    if (FAILED(hr)) return hr;
    // The platform window stores the address of *main. That stays valid after the move into wnd
    // below, which transfers ownership of the heap object without relocating it.
    hr = KrNewMainPlatformWnd(*main, &main->m_platformWnd);
    if (FAILED(hr)) return hr;
    wnd = std::move(main);
    return S_OK;
}

// Both COM objects are detached before the frame goes, because clients may still hold them and
// would otherwise reach a dead window. The IsWindow test skips a frame that has already been
// destroyed.
KrMainWnd::~KrMainWnd() {
    if (m_platformWnd) KrDetachMainPlatformWnd(m_platformWnd);
    if (m_clipboardToolBar) KrDetachClipboardToolBarItem(m_clipboardToolBar);
    // Destroying the frame destroys the trees' and lists' windows with it.
    if (m_frame != nullptr && IsWindow(m_frame)) DestroyWindow(m_frame);
}

std::shared_ptr<KrListModel> KrMainWnd::List(std::wstring_view name) const {
    for (const auto& list : m_lists)
        if (kr::store::SameName(list->Def().name, name)) return list;
    return nullptr;
}

// Looks for the toolbar item first, then a tree, a list, and last a node within a tree, so an
// earlier kind wins when names collide. An unknown name is not an error: the answer is S_OK with
// *ppWnd null.
HRESULT KrMainWnd::FindWnd(LPCWSTR pszName, IKrUIWnd** ppWnd) {
    if (ppWnd == nullptr) return E_POINTER;
    *ppWnd = nullptr;
    std::wstring_view name = pszName ? pszName : L"";
    if (kr::store::SameName(name, kKrClipboardToolBarName)) return m_clipboardToolBar.CopyTo(ppWnd);
    if (KrComTree* tree = m_treeBar.Find(name)) {
        CComPtr<IKrUITreeView> pView;
        HRESULT hr = tree->GetTreeView(&pView);
        if (FAILED(hr)) return hr;
        // The query gives the caller a reference of its own; pView drops the local one on return.
        return pView->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(ppWnd));
    }
    if (std::shared_ptr<KrListModel> list = List(name)) {
        CComPtr<IKrUIListView> pView;
        HRESULT hr = list->ViewObject(&pView);
        if (FAILED(hr)) return hr;
        return pView->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(ppWnd));
    }
    // A node definition of an open tree: its first node.
    for (const auto& tree : m_treeBar.Trees()) {
        // Skips trees whose definition does not contain the name, which spares a search through
        // their nodes.
        if (tree->Model()->Def().FindChild(name) == nullptr) continue;
        CComBSTR bstrName(pszName);
        HRESULT hr = KrFindTreeWndByName(*tree->Model(), 0, bstrName, ppWnd);
        // A tree may define the node yet have none at the moment; the search then goes on to the
        // next tree.
        if (FAILED(hr) || *ppWnd != nullptr) return hr;
    }
    return S_OK;
}

// Stops at the first tree that fails, so the trees after it are not read again.
HRESULT KrMainWnd::RefreshBelow(kr::store::Id object) {
    for (const auto& tree : m_treeBar.Trees()) {
        HRESULT hr = tree->Model()->RefreshBelow(object);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT KrShowStructureChangeBelow(kr::store::Id object) {
    KrMainWnd* wnd = KrCurrentMainWnd();
    return wnd != nullptr ? wnd->RefreshBelow(object) : S_OK;
}

HRESULT KrMainWnd::GetPlatformWnd(IDispatch** ppWnd) {
    if (ppWnd == nullptr) return E_POINTER;
    *ppWnd = m_platformWnd;
    // No null test is needed: Create gives out a main window only after the platform window has
    // been made.
    m_platformWnd->AddRef();
    return S_OK;
}

namespace {

// Points to the main window without owning it. After Detach the pointer is null, and each method
// that uses it must test for that first.
class KrMainPlatformWnd final : public KrComObject<IKrUIWnd> {
public:
    explicit KrMainPlatformWnd(KrMainWnd& wnd) : m_wnd(&wnd) {}
    void Detach() { m_wnd = nullptr; }

    HRESULT STDMETHODCALLTYPE get_obj_set(IKrOtlObjectSet** ppObjSet) override { return Null(ppObjSet); }
    HRESULT STDMETHODCALLTYPE put_obj_set(IKrOtlObjectSet*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) override { return Null(ppMetaWnd); }
    HRESULT STDMETHODCALLTYPE get_parent(IKrUIWnd** ppParent) override { return Null(ppParent); }
    HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) override {
        if (pChildren == nullptr) return E_POINTER;
        // Once detached, the answer is an empty variant. VariantClear also frees the old contents,
        // so the caller must pass an initialised variant.
        if (m_wnd == nullptr) return VariantClear(pChildren);
        std::vector<CComPtr<IKrUIWnd>> children;
        // Trees come first, then lists. The clipboard toolbar item is not listed here, although
        // find_child_wnd_by_name does find it.
        for (const auto& tree : m_wnd->TreeBar().Trees()) {
            CComPtr<IKrUIWnd> pChild;
            HRESULT hr = m_wnd->FindWnd(tree->GetName(), &pChild);
            if (FAILED(hr)) return hr;
            children.push_back(pChild);
        }
        for (const auto& list : m_wnd->Lists()) {
            CComPtr<IKrUIWnd> pChild;
            HRESULT hr = m_wnd->FindWnd(list->Def().name.c_str(), &pChild);
            if (FAILED(hr)) return hr;
            children.push_back(pChild);
        }
        std::vector<IDispatch*> elements(children.begin(), children.end());
        return KrArrayToVariant(elements, pChildren);
    }
    HRESULT STDMETHODCALLTYPE find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) override {
        if (m_wnd == nullptr) return Null(ppWnd);
        return m_wnd->FindWnd(bstrName, ppWnd);
    }
    HRESULT STDMETHODCALLTYPE get_wnd(HWND* phWnd) override {
        if (phWnd == nullptr) return E_POINTER;
        *phWnd = m_wnd != nullptr ? m_wnd->Frame() : nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE enable_catch_one_event(BSTR, VARIANT_BOOL) override { return S_OK; }

private:
    // The common answer for "there is none": a null result with S_OK, and E_POINTER only when
    // there is nowhere to put it.
    template <class T>
    static HRESULT Null(T** pp) {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        return S_OK;
    }
    KrMainWnd* m_wnd;
};

}  // namespace

HRESULT KrNewMainPlatformWnd(KrMainWnd& wnd, IKrUIWnd** ppWnd) {
    if (ppWnd == nullptr) return E_POINTER;
    *ppWnd = new KrMainPlatformWnd(wnd);
    return S_OK;
}

// Null or an object of another class fails the cast and is left alone.
void KrDetachMainPlatformWnd(IKrUIWnd* pWnd) {
    if (auto* impl = dynamic_cast<KrMainPlatformWnd*>(pWnd)) impl->Detach();
}
