// Metadata objects over the session's model.
#include "host/plm/meta/MetaObjects.h"

#include <atlbase.h>

#include <memory>

#include "host/com/ComObject.h"
#include "host/plm/session/Platform.h"
#include "host/plm/objects/PlatformArray.h"
#include "host/plm/store/StoreText.h"

namespace {

using Model = kr::store::Model;

// Presents the definitions in the session's model as COM metadata objects for classes, links and
// properties. The KrNewMeta functions look a name up in the current model and wrap the definition
// found; the wrappers then create further wrappers for their properties, descendants or link ends.
// A wrapper refers to its definition inside the model instead of copying it, so it also holds a
// shared pointer to that model. Text results go out as newly allocated strings that the caller
// frees, and lists go out as array variants.
HRESULT HandText(const std::wstring& text, BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

// The raw pointers own nothing: items holds the references until the array has been made.
HRESULT HandArray(std::vector<CComPtr<IDispatch>> items, VARIANT* p) {
    std::vector<IDispatch*> raw(items.begin(), items.end());
    return KrMakeArrayVariant(raw, p);
}

// Type codes of IKrMetaProperty::get_type.
LONG TypeCode(kr::store::ValueType type) {
    switch (type) {
        case kr::store::ValueType::Text:
            return 1;
        case kr::store::ValueType::Boolean:
            return 3;
        case kr::store::ValueType::Integer:
            return 4;
        case kr::store::ValueType::Real:
            return 5;
        case kr::store::ValueType::Date:
            return 7;
        case kr::store::ValueType::Empty:
            break;
    }
    // Reached for Empty, so a property without a value type reports 0.
    return 0;
}

// Wraps a property of a class as well as an attribute of a link class, since both are described by
// a PropertyDef.
class KrMetaProperty final : public KrComObject<IKrMetaProperty, IKrMetaElement> {
public:
    KrMetaProperty(std::shared_ptr<const Model> model, const kr::store::PropertyDef& def)
        : m_model(std::move(model)), m_def(def) {}

    HRESULT STDMETHODCALLTYPE get_internal_name(BSTR* pName) override { return HandText(m_def.name, pName); }
    HRESULT STDMETHODCALLTYPE get_display_name(BSTR* pName) override {
        // This flag is tested first and wins over a display name that is set. Without it, an empty
        // display name falls back to the internal name, so callers see an empty text only when the
        // model asks for it.
        if (m_def.noDisplayName) return HandText(std::wstring(), pName);
        return HandText(m_def.displayName.empty() ? m_def.name : m_def.displayName, pName);
    }
    HRESULT STDMETHODCALLTYPE get_type(LONG* pType) override {
        if (pType == nullptr) return E_POINTER;
        *pType = TypeCode(m_def.type);
        return S_OK;
    }
    // The model keeps no number precision or date format yet.
    HRESULT STDMETHODCALLTYPE get_number_descriptor(IKrMetaNumberDescriptor** pp) override {
        // The call succeeds with a null descriptor, so callers must test the pointer before using
        // it.
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_date_descriptor(IKrMetaDateDescriptor** pp) override {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        return S_OK;
    }

private:
    std::shared_ptr<const Model> m_model;  // keeps m_def alive
    const kr::store::PropertyDef& m_def;
};

// A wrapper for one class definition. The lists it returns contain new wrappers on each call, so
// two results for the same class are different objects and should be compared by internal name.
class KrMetaClass final : public KrComObject<IKrMetaClass, IKrMetaElement> {
public:
    KrMetaClass(std::shared_ptr<const Model> model, const kr::store::ClassDef& def)
        : m_model(std::move(model)), m_def(def) {}

    HRESULT STDMETHODCALLTYPE get_internal_name(BSTR* pName) override { return HandText(m_def.name, pName); }
    HRESULT STDMETHODCALLTYPE get_display_name(BSTR* pName) override {
        return HandText(m_def.displayName.empty() ? m_def.name : m_def.displayName, pName);
    }
    HRESULT STDMETHODCALLTYPE get_all_properties(VARIANT* pProperties) override {
        std::vector<CComPtr<IDispatch>> items;
        for (const kr::store::PropertyDef* p : m_model->AllProperties(m_def.name)) {
            CComPtr<IDispatch> item;
            // The cast chooses the interface whose IDispatch goes into the list, and Attach takes
            // over the new object's only reference. The push_back then adds the list's own.
            item.Attach(static_cast<IKrMetaProperty*>(new KrMetaProperty(m_model, *p)));
            items.push_back(item);
        }
        return HandArray(std::move(items), pProperties);
    }
    HRESULT STDMETHODCALLTYPE get_descendent_class(VARIANT* pClasses) override {
        std::vector<CComPtr<IDispatch>> items;
        for (const kr::store::ClassDef* c : m_model->Descendants(m_def.name)) {
            CComPtr<IDispatch> item;
            // The descendants share this object's model pointer, so they stay valid after this
            // object is released.
            item.Attach(static_cast<IKrMetaClass*>(new KrMetaClass(m_model, *c)));
            items.push_back(item);
        }
        return HandArray(std::move(items), pClasses);
    }

private:
    std::shared_ptr<const Model> m_model;
    const kr::store::ClassDef& m_def;
};

// Searches depth first and stops at the first match: a link class counts at any level, not just as
// a top step. An empty list of steps gives false, which ends the recursion.
bool StepsHold(const std::vector<kr::store::CompositeStep>& steps, std::wstring_view linkClass) {
    for (const kr::store::CompositeStep& step : steps)
        if (kr::store::SameName(step.linkClass, linkClass) || StepsHold(step.steps, linkClass)) return true;
    return false;
}

// The composite tree of a link class, asked whether a link of it between two classes lies in the
// tree: the link class must be a step of a composite tree and join objects of the two classes.
class KrMetaTreeLink final : public KrComObject<IKrMetaTreeLink> {
public:
    KrMetaTreeLink(std::shared_ptr<const Model> model, std::wstring linkClass)
        : m_model(std::move(model)), m_link(std::move(linkClass)) {}

    HRESULT STDMETHODCALLTYPE is_in_tree_link(IKrMetaClass* pClassA, IKrMetaClass* pClassB, VARIANT* pInTree,
                                              VARIANT* pSecond, VARIANT* pThird) override {
        // The two classes and the first result are required; the other two results may be null.
        if (pClassA == nullptr || pClassB == nullptr || pInTree == nullptr) return E_POINTER;
        const std::wstring a = KrMetaNameOf(pClassA), b = KrMetaNameOf(pClassB);
        bool inTree = false;
        // Once one tree holds the link class, the short circuit skips the search in the remaining
        // trees.
        for (const kr::store::CompositeLinkTree& tree : m_model->CompositeTrees())
            inTree = inTree || StepsHold(tree.steps, m_link);
        // Being a step is not enough: the model must also allow this link from class A to class B.
        // The argument order matters here, as A and B are passed on as the two ends.
        inTree = inTree && m_model->CanLink(m_link, a, b);
        // Frees whatever the caller's variant held before the new type is written over it. The
        // variant must therefore be initialised before the call.
        VariantClear(pInTree);
        pInTree->vt = VT_BOOL;
        pInTree->boolVal = inTree ? VARIANT_TRUE : VARIANT_FALSE;
        // The platform's details (whether the pair is a step of its own, and its depth) are not kept.
        if (pSecond) VariantClear(pSecond);
        // The optional results are cleared to VT_EMPTY, so no old value can be taken for an
        // answer.
        if (pThird) VariantClear(pThird);
        return S_OK;
    }

private:
    std::shared_ptr<const Model> m_model;
    std::wstring m_link;
};

// A link class also answers as a class, so code that handles classes can read its names and
// properties through the same interfaces. Its two ends each have a class, a role and a display
// name for the role.
class KrMetaLinkClass final
    : public KrComObject<IKrMetaLink, IKrMetaRelationship, IKrMetaClass, IKrMetaElement> {
public:
    KrMetaLinkClass(std::shared_ptr<const Model> model, const kr::store::LinkClassDef& def)
        : m_model(std::move(model)), m_def(def) {}

    HRESULT STDMETHODCALLTYPE get_internal_name(BSTR* pName) override { return HandText(m_def.name, pName); }
    HRESULT STDMETHODCALLTYPE get_display_name(BSTR* pName) override {
        return HandText(m_def.displayName.empty() ? m_def.name : m_def.displayName, pName);
    }
    HRESULT STDMETHODCALLTYPE get_tree_link(IKrMetaTreeLink** pp) override {
        // The new object is handed over with its first reference, which the caller releases. It
        // gets its own copy of the link class name.
        if (pp == nullptr) return E_POINTER;
        *pp = new KrMetaTreeLink(m_model, m_def.name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_classA(IKrMetaClass** pp) override {
        // The end is looked up by name in the session's model, so this can fail with E_UNEXPECTED
        // when there is no model, or E_INVALIDARG when the class is unknown.
        return KrNewMetaClass(m_def.a.className, pp);
    }
    HRESULT STDMETHODCALLTYPE get_roleA(BSTR* p) override { return HandText(m_def.a.role, p); }
    HRESULT STDMETHODCALLTYPE get_roleA_display_name(BSTR* p) override {
        // A role without a display name is shown by its internal role name; the B end follows the
        // same rule.
        return HandText(m_def.a.roleDisplayName.empty() ? m_def.a.role : m_def.a.roleDisplayName, p);
    }
    HRESULT STDMETHODCALLTYPE get_classB(IKrMetaClass** pp) override {
        return KrNewMetaClass(m_def.b.className, pp);
    }
    HRESULT STDMETHODCALLTYPE get_roleB(BSTR* p) override { return HandText(m_def.b.role, p); }
    HRESULT STDMETHODCALLTYPE get_roleB_display_name(BSTR* p) override {
        return HandText(m_def.b.roleDisplayName.empty() ? m_def.b.role : m_def.b.roleDisplayName, p);
    }
    HRESULT STDMETHODCALLTYPE get_all_properties(VARIANT* pProperties) override {
        std::vector<CComPtr<IDispatch>> items;
        // The attributes come straight from this link's definition. The loop variable must stay a
        // reference, because the wrapper keeps a reference to the definition, and a copy would be
        // gone after each pass.
        for (const kr::store::PropertyDef& p : m_def.attributes) {
            CComPtr<IDispatch> item;
            item.Attach(static_cast<IKrMetaProperty*>(new KrMetaProperty(m_model, p)));
            items.push_back(item);
        }
        return HandArray(std::move(items), pProperties);
    }
    HRESULT STDMETHODCALLTYPE get_descendent_class(VARIANT* pClasses) override {
        // A link class reports no descendants, so the list is empty.
        return HandArray({}, pClasses);
    }

private:
    std::shared_ptr<const Model> m_model;
    const kr::store::LinkClassDef& m_def;
};

}  // namespace

HRESULT KrNewMetaClass(std::wstring_view className, IKrMetaClass** ppClass) {
    if (ppClass == nullptr) return E_POINTER;
    *ppClass = nullptr;
    // Holding a shared pointer, not a plain one, keeps def valid during the call and lets the new
    // wrapper take its share of the model.
    std::shared_ptr<const Model> model = KrCurrentPlatform().SharedModel();
    if (!model) return E_UNEXPECTED;
    const kr::store::ClassDef* def = model->FindClass(className);
    // A missing model and an unknown name give different errors, so the caller can tell them
    // apart. The result pointer is null in both cases.
    if (def == nullptr) return E_INVALIDARG;
    *ppClass = new KrMetaClass(model, *def);
    return S_OK;
}

HRESULT KrNewMetaLink(std::wstring_view linkClassName, IKrMetaLink** ppLink) {
    if (ppLink == nullptr) return E_POINTER;
    *ppLink = nullptr;
    std::shared_ptr<const Model> model = KrCurrentPlatform().SharedModel();
    if (!model) return E_UNEXPECTED;
    // Link classes are looked up separately from ordinary classes, so the name of an ordinary
    // class is not found by this call unless a link class has it too.
    const kr::store::LinkClassDef* def = model->FindLinkClass(linkClassName);
    if (def == nullptr) return E_INVALIDARG;
    *ppLink = new KrMetaLinkClass(model, *def);
    return S_OK;
}

HRESULT KrNewMetaProperty(std::wstring_view ownerName, std::wstring_view propertyName,
                          IKrMetaProperty** ppProperty) {
    if (ppProperty == nullptr) return E_POINTER;
    *ppProperty = nullptr;
    std::shared_ptr<const Model> model = KrCurrentPlatform().SharedModel();
    if (!model) return E_UNEXPECTED;
    const kr::store::PropertyDef* def = model->FindProperty(ownerName, propertyName);
    // The owner may be a class or a link class. Class properties are tried first, so if both
    // lookups could match, the class property is returned.
    if (def == nullptr) def = model->FindAttribute(ownerName, propertyName);
    if (def == nullptr) return E_INVALIDARG;
    *ppProperty = new KrMetaProperty(model, *def);
    return S_OK;
}

// Gives an empty name for null, for an object that is not a metadata element and for a failed
// read, so callers need no separate null check. The BSTR is copied by its length and freed on
// return.
std::wstring KrMetaNameOf(IUnknown* pMeta) {
    CComQIPtr<IKrMetaElement> element{pMeta};
    CComBSTR name;
    if (!element || FAILED(element->get_internal_name(&name)) || !name) return {};
    return std::wstring(name, name.Length());
}
