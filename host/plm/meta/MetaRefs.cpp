// The metadata wrappers of MetaModelAccess.
#include <MetaModelAccess.h>

#include "host/plm/meta/MetaObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/StoreText.h"

namespace {

// Asked for anew on each call and not kept in a wrapper: the lookups below go by name into the
// model of the session open now. Null means there is none, which callers turn into E_UNEXPECTED,
// or into 0 in IsInterProperty.
const kr::store::Model* CurrentModel() { return KrCurrentPlatform().Model(); }

// Reduces a failed read to an empty string, so callers that must notice an empty wrapper test
// m_pMeta or IsNull first.
std::wstring NameOf(const CMetaElementRef& element) {
    CComBSTR name;
    if (FAILED(element.GetInternalName(name)) || !name) return {};
    return std::wstring(name, name.Length());
}

// Lets a caller set the int result and return S_OK in one statement; the error returns before it
// leave the result as it was.
HRESULT Bool(bool value, int& out) {
    out = value ? 1 : 0;
    return S_OK;
}

}  // namespace

// --- CMetaElementRef

CMetaElementRef::CMetaElementRef() = default;
CMetaElementRef::CMetaElementRef(IDispatch* pElement) : m_pMeta(pElement) {}
CMetaElementRef::CMetaElementRef(const CMetaElementRef& other) = default;
CMetaElementRef& CMetaElementRef::operator=(const CMetaElementRef& other) = default;
CMetaElementRef::~CMetaElementRef() = default;

HRESULT CMetaElementRef::GetInternalName(CComBSTR& bstrName) const {
    CComQIPtr<IKrMetaElement> element{m_pMeta.p};
    if (!element) return E_POINTER;
    // Read into a local first: bstrName keeps its old text when the read fails, and passing out
    // the address of a CComBSTR that already holds a string would leak that string.
    CComBSTR name;
    HRESULT hr = element->get_internal_name(&name);
    if (SUCCEEDED(hr)) bstrName = name;
    return hr;
}

HRESULT CMetaElementRef::GetDisplayName(CComBSTR& bstrName) const {
    CComQIPtr<IKrMetaElement> element{m_pMeta.p};
    if (!element) return E_POINTER;
    CComBSTR name;
    HRESULT hr = element->get_display_name(&name);
    if (SUCCEEDED(hr)) bstrName = name;
    return hr;
}

// --- CMetaPropertyRef

CMetaPropertyRef::CMetaPropertyRef() = default;
CMetaPropertyRef::CMetaPropertyRef(IKrMetaProperty* pProperty) : CMetaElementRef(pProperty) {}

HRESULT CMetaPropertyRef::GetType(LONG& nType) const {
    CComQIPtr<IKrMetaProperty> property{m_pMeta.p};
    if (!property) return E_POINTER;
    return property->get_type(&nType);
}

HRESULT CMetaPropertyRef::IsRefProperty(BOOL& bRef) const {
    if (!m_pMeta) return E_POINTER;
    // The model's properties hold plain values; only an object's "state" is a lookup.
    bRef = NameOf(*this) == L"state" ? TRUE : FALSE;
    return S_OK;
}

// Lends the pointer: the reference taken by the query is given back on return, so the caller must
// not release it and must add its own to keep it longer. Null when the wrapper holds no property.
IKrMetaProperty* CMetaPropertyRef::GetMetaProperty() const {
    CComQIPtr<IKrMetaProperty> property{m_pMeta.p};
    return property;  // the wrapper keeps the object alive
}

// --- CMetaClassRef

CMetaClassRef::CMetaClassRef() = default;
CMetaClassRef::CMetaClassRef(IKrMetaClass* pClass) : CMetaElementRef(pClass) {}

// Replaces the held object only on success, so a failed Create leaves the wrapper on its former
// class.
HRESULT CMetaClassRef::Create(LPCWSTR pszInternalName) {
    if (pszInternalName == nullptr) return E_POINTER;
    CComPtr<IKrMetaClass> cls;
    HRESULT hr = KrNewMetaClass(pszInternalName, &cls);
    if (SUCCEEDED(hr)) m_pMeta = cls;
    return hr;
}

// The overloads form a chain: this one turns the class into its name, the next supplies this
// wrapper's own name as the base, and the static one asks the model. A wrapper on Part with the
// argument Bolt asks with Part as base and Bolt as class.
HRESULT CMetaClassRef::IsDescendentOrSelfClass(const CMetaClassRef& cls, int& bIs) const {
    if (cls.IsNull()) return E_POINTER;
    const std::wstring name = NameOf(cls);
    return IsDescendentOrSelfClass(name.c_str(), bIs);
}

HRESULT CMetaClassRef::IsDescendentOrSelfClass(LPCWSTR pszClass, int& bIs) const {
    if (!m_pMeta) return E_POINTER;
    const std::wstring base = NameOf(*this);
    return IsDescendentOrSelfClass(base.c_str(), pszClass, bIs);
}

HRESULT CMetaClassRef::IsDescendentOrSelfClass(LPCWSTR pszBase, LPCWSTR pszClass, int& bIs) {
    if (pszBase == nullptr || pszClass == nullptr) return E_POINTER;
    const kr::store::Model* model = CurrentModel();
    if (model == nullptr) return E_UNEXPECTED;
    return Bool(model->IsDescendentOrSelfClass(pszBase, pszClass), bIs);
}

HRESULT CMetaClassRef::GetBehavior(LPCWSTR pszBehavior, BOOL& bHas) const {
    if (!m_pMeta || pszBehavior == nullptr) return E_POINTER;
    const kr::store::Model* model = CurrentModel();
    if (model == nullptr) return E_UNEXPECTED;
    const std::wstring name = NameOf(*this);
    // CMetaLinkRef shares this method, so the name is tried as a link class first. The final true
    // is the sole difference from GetSelfBehavior; for a link class both methods give the same
    // answer.
    bHas = model->FindLinkClass(name) ? model->LinkHasBehavior(name, pszBehavior)
                                      : model->HasBehavior(name, pszBehavior, true);
    return S_OK;
}

HRESULT CMetaClassRef::GetSelfBehavior(LPCWSTR pszBehavior, BOOL& bHas) const {
    if (!m_pMeta || pszBehavior == nullptr) return E_POINTER;
    const kr::store::Model* model = CurrentModel();
    if (model == nullptr) return E_UNEXPECTED;
    const std::wstring name = NameOf(*this);
    bHas = model->FindLinkClass(name) ? model->LinkHasBehavior(name, pszBehavior)
                                      : model->HasBehavior(name, pszBehavior, false);
    return S_OK;
}

// Success does not mean that a property was found: callers must test the result for emptiness.
// Failures other than an unknown name leave property untouched.
HRESULT CMetaClassRef::GetProperty(LPCWSTR pszProperty, CMetaPropertyRef& property) const {
    if (!m_pMeta || pszProperty == nullptr) return E_POINTER;
    CComPtr<IKrMetaProperty> p;
    HRESULT hr = KrNewMetaProperty(NameOf(*this), pszProperty, &p);
    if (hr == E_INVALIDARG) {  // no such property: an empty answer
        property = CMetaPropertyRef();
        return S_OK;
    }
    if (SUCCEEDED(hr)) property = CMetaPropertyRef(p);
    return hr;
}

// Appends to the list and does not clear it, so a list used twice holds both results.
HRESULT CMetaClassRef::GetAllProperty(std::list<CMetaPropertyRef>& properties) const {
    CComQIPtr<IKrMetaClass> cls{m_pMeta.p};
    if (!cls) return E_POINTER;
    CComVariant all;
    HRESULT hr = cls->get_all_properties(&all);
    if (FAILED(hr)) return hr;
    CComQIPtr<IKrIDispatchArray> array{all.pdispVal};
    if (!array) return E_UNEXPECTED;
    ULONG n = 0;
    array->size(&n);
    for (ULONG i = 0; i < n; ++i) {
        CComPtr<IDispatch> element;
        array->get_element(static_cast<LONG>(i), &element);
        CComQIPtr<IKrMetaProperty> property{element};
        // An element that is null or not a property is skipped, so the list can grow by fewer than
        // n entries.
        if (property) properties.emplace_back(property);
    }
    return S_OK;
}

// Returns the answer itself and no HRESULT: an empty wrapper, a missing session and an unknown
// property read as 0, the same as a property that is not internal.
int CMetaClassRef::IsInterProperty(LPCWSTR pszProperty) const {
    const kr::store::Model* model = CurrentModel();
    if (model == nullptr || pszProperty == nullptr || !m_pMeta) return 0;
    const std::wstring owner = NameOf(*this);
    const kr::store::PropertyDef* def = model->FindProperty(owner, pszProperty);
    if (def == nullptr) def = model->FindAttribute(owner, pszProperty);  // a link class's attribute
    return def && def->internal ? 1 : 0;
}

// Lends the pointer on the same terms as GetMetaProperty.
IKrMetaClass* CMetaClassRef::GetMetaClass() const {
    CComQIPtr<IKrMetaClass> cls{m_pMeta.p};
    return cls;  // the wrapper keeps the object alive
}

// --- CMetaLinkRef

CMetaLinkRef::CMetaLinkRef() = default;
CMetaLinkRef::CMetaLinkRef(IKrMetaLink* pLink) : CMetaClassRef() { m_pMeta = pLink; }

HRESULT CMetaLinkRef::Create(LPCWSTR pszInternalName) {
    if (pszInternalName == nullptr) return E_POINTER;
    CComPtr<IKrMetaLink> link;
    HRESULT hr = KrNewMetaLink(pszInternalName, &link);
    if (SUCCEEDED(hr)) m_pMeta = link;
    return hr;
}

// Finds the link class from a class and a role, then hands its name to the other Create, which
// makes the object. An unknown class and a role without a link both give E_INVALIDARG.
HRESULT CMetaLinkRef::Create(LPCWSTR pszClass, LPCWSTR pszRole) {
    if (pszClass == nullptr || pszRole == nullptr) return E_POINTER;
    const kr::store::Model* model = CurrentModel();
    if (model == nullptr) return E_UNEXPECTED;
    if (model->FindClass(pszClass) == nullptr) return E_INVALIDARG;
    const kr::store::LinkClassDef* def = model->FindLinkByClassAndRole(pszClass, pszRole);
    if (def == nullptr) return E_INVALIDARG;
    return Create(def->name.c_str());
}

namespace {

// Serves both ends: a chooses A or B for role and class alike, and a null cls leaves the class
// unread. Both are collected in locals and handed over after the last step that can fail, so the
// caller gets all it asked for or nothing.
HRESULT End(IDispatch* meta, bool a, CMetaClassRef* cls, CComBSTR& role) {
    CComQIPtr<IKrMetaRelationship> relation{meta};
    if (!relation) return E_POINTER;
    CComBSTR r;
    HRESULT hr = a ? relation->get_roleA(&r) : relation->get_roleB(&r);
    if (FAILED(hr)) return hr;
    if (cls) {
        CComPtr<IKrMetaClass> c;
        hr = a ? relation->get_classA(&c) : relation->get_classB(&c);
        if (FAILED(hr)) return hr;
        *cls = CMetaClassRef(c);
    }
    role = r;
    return S_OK;
}

}  // namespace

HRESULT CMetaLinkRef::GetNodeA(CMetaClassRef& cls, CComBSTR& bstrRole) const {
    return End(m_pMeta, true, &cls, bstrRole);
}
HRESULT CMetaLinkRef::GetNodeB(CMetaClassRef& cls, CComBSTR& bstrRole) const {
    return End(m_pMeta, false, &cls, bstrRole);
}
HRESULT CMetaLinkRef::GetRoleA(CComBSTR& bstrRole) const { return End(m_pMeta, true, nullptr, bstrRole); }
HRESULT CMetaLinkRef::GetRoleB(CComBSTR& bstrRole) const { return End(m_pMeta, false, nullptr, bstrRole); }

// The order of the classes counts, as each is compared with its own end. With nFlag 0 and a link
// class from Part to Document, the pair Part and Document gives 1, while Document and Part gives
// 0. Any other nFlag leaves the decision to the model's CanLink.
HRESULT CMetaLinkRef::TwoClassCanLink(const CMetaClassRef& classA, const CMetaClassRef& classB, int nFlag,
                                      int& bCan) const {
    if (!m_pMeta || classA.IsNull() || classB.IsNull()) return E_POINTER;
    const kr::store::Model* model = CurrentModel();
    if (model == nullptr) return E_UNEXPECTED;
    const kr::store::LinkClassDef* def = model->FindLinkClass(NameOf(*this));
    if (def == nullptr) return E_UNEXPECTED;
    const std::wstring a = NameOf(classA), b = NameOf(classB);
    if (nFlag != 0) return Bool(model->CanLink(def->name, a, b), bCan);
    return Bool(kr::store::SameName(def->a.className, a) && kr::store::SameName(def->b.className, b), bCan);
}

IKrMetaLink* CMetaLinkRef::GetMetaLink() const {
    CComQIPtr<IKrMetaLink> link{m_pMeta.p};
    return link;  // the wrapper keeps the object alive
}

// --- CMetaDictionaryRef

CMetaDictionaryRef::CMetaDictionaryRef() : m_bCreated(false) {}
CMetaDictionaryRef::~CMetaDictionaryRef() = default;

// Loads nothing: it confirms that a model is there and opens the way for GetLinkByClassAndRole,
// which refuses to work before it.
HRESULT CMetaDictionaryRef::Create() {
    if (CurrentModel() == nullptr) return E_UNEXPECTED;
    m_bCreated = true;
    return S_OK;
}

HRESULT CMetaDictionaryRef::GetLinkByClassAndRole(const CMetaClassRef& cls, LPCWSTR pszRole,
                                                  CMetaLinkRef& link) const {
    if (!m_bCreated) return E_UNEXPECTED;
    if (cls.IsNull() || pszRole == nullptr) return E_POINTER;
    // m_bCreated stays set after the session closes, so the model is tested again here.
    const kr::store::Model* model = CurrentModel();
    if (model == nullptr) return E_UNEXPECTED;
    const kr::store::LinkClassDef* def = model->FindLinkByClassAndRole(NameOf(cls), pszRole);
    if (def == nullptr) return E_INVALIDARG;
    CMetaLinkRef found;
    HRESULT hr = found.Create(def->name.c_str());
    if (SUCCEEDED(hr)) link = found;
    return hr;
}
