#include "host/plm/views/UiMetaWnd.h"

#include <atlbase.h>

#include <vector>

#include "host/com/ComObject.h"
#include "host/plm/meta/MetaObjects.h"
#include "host/plm/views/UiArray.h"

using kr::store::UiDef;
using kr::store::UiKind;

namespace {

class KrUiMetaWnd final
    : public KrComObject<IKrUIMetaWnd, IKrMetaElement, IKrUIMetaTreeNode, IKrUIMetaList, IKrUIMetaListItem> {
public:
    KrUiMetaWnd(std::shared_ptr<const kr::store::Model> model, const UiDef& def)
        : m_model(std::move(model)), m_def(&def) {}

    const UiDef& Def() const { return *m_def; }

    // A definition offers only the aspects of its kind.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        bool tree = m_def->kind == UiKind::Tree || m_def->kind == UiKind::Node;
        if ((riid == __uuidof(IKrUIMetaTreeNode) && !tree) ||
            (riid == __uuidof(IKrUIMetaList) && m_def->kind != UiKind::List) ||
            (riid == __uuidof(IKrUIMetaListItem) && m_def->kind != UiKind::Item)) {
            if (ppv) *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return KrComObject::QueryInterface(riid, ppv);
    }

    // IKrUIMetaWnd
    HRESULT STDMETHODCALLTYPE get_related_class(IKrMetaClass** ppClass) override {
        if (ppClass == nullptr) return E_POINTER;
        *ppClass = nullptr;
        if (m_def->className.empty()) return S_OK;
        return KrNewMetaClass(m_def->className, ppClass);
    }
    HRESULT STDMETHODCALLTYPE get_related_class_role(BSTR* pRole) override {
        return Text(m_def->role, pRole);
    }
    HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) override { return Children(pChildren); }
    HRESULT STDMETHODCALLTYPE get_parent(IKrUIMetaWnd** ppParent) override {
        if (ppParent == nullptr) return E_POINTER;
        *ppParent = nullptr;
        if (m_def->parent == nullptr) return S_OK;
        return KrNewMetaWnd(m_model, *m_def->parent, ppParent);
    }

    // IKrMetaElement
    HRESULT STDMETHODCALLTYPE get_internal_name(BSTR* pName) override { return Text(m_def->name, pName); }
    HRESULT STDMETHODCALLTYPE get_display_name(BSTR* pName) override {
        return Text(m_def->displayName.empty() ? m_def->name : m_def->displayName, pName);
    }

    // IKrUIMetaTreeNode (get_display_name is IKrMetaElement's too)
    HRESULT STDMETHODCALLTYPE get_all_child_nodes(VARIANT* pChildren) override { return Children(pChildren); }

    // IKrUIMetaList
    HRESULT STDMETHODCALLTYPE get_all_items(VARIANT* pItems) override { return Children(pItems); }

private:
    static HRESULT Text(const std::wstring& text, BSTR* pOut) {
        if (pOut == nullptr) return E_POINTER;
        *pOut = SysAllocString(text.c_str());
        return *pOut == nullptr ? E_OUTOFMEMORY : S_OK;
    }

    // The definitions written below this one. A node that repeats its parent's class has none of
    // its own: the client shows below it what its parent's definition names, and callers that walk
    // the definitions go to the parent themselves. Handing out the parent's children here would
    // make the definition tree cyclic for every walk that descends into such a node.
    HRESULT Children(VARIANT* pChildren) {
        if (pChildren == nullptr) return E_POINTER;
        std::vector<CComPtr<IKrUIMetaWnd>> children;
        for (const auto& child : m_def->children) {
            CComPtr<IKrUIMetaWnd> pChild;
            HRESULT hr = KrNewMetaWnd(m_model, *child, &pChild);
            if (FAILED(hr)) return hr;
            children.push_back(pChild);
        }
        std::vector<IDispatch*> elements(children.begin(), children.end());
        return KrArrayToVariant(elements, pChildren);
    }

    std::shared_ptr<const kr::store::Model> m_model;
    const UiDef* m_def;
};

}  // namespace

HRESULT KrNewMetaWnd(std::shared_ptr<const kr::store::Model> model, const UiDef& def,
                     IKrUIMetaWnd** ppMetaWnd) {
    if (ppMetaWnd == nullptr) return E_POINTER;
    *ppMetaWnd = new KrUiMetaWnd(std::move(model), def);
    return S_OK;
}

const UiDef* KrUiDefOf(IUnknown* pMetaWnd) {
    CComPtr<IKrUIMetaWnd> pWnd;
    if (pMetaWnd == nullptr ||
        FAILED(pMetaWnd->QueryInterface(__uuidof(IKrUIMetaWnd), reinterpret_cast<void**>(&pWnd))))
        return nullptr;
    auto* impl = dynamic_cast<KrUiMetaWnd*>(pWnd.p);
    return impl ? &impl->Def() : nullptr;
}
