// The wrappers the report code reads the walk's context and the class overrides with
// (CPropertyListHelper, CMetaOverrideCfgMgr), and the platform's wait-progress window
// (CLSID_KrWaitProgress), which keeps its text and position and has no window of its own here.
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/session/Platform.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/store/StoreText.h"
#include "host/report/ReportProgress.h"

CPropertyListHelper::CPropertyListHelper() = default;
CPropertyListHelper::~CPropertyListHelper() = default;

HRESULT CPropertyListHelper::From(const VARIANT& list) {
    const VARIANT* v = &list;
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    if ((v->vt != VT_DISPATCH && v->vt != VT_UNKNOWN) || v->punkVal == nullptr) return E_INVALIDARG;
    CComPtr<IKrPropertySet> set;
    HRESULT hr = v->punkVal->QueryInterface(__uuidof(IKrPropertySet), reinterpret_cast<void**>(&set));
    if (FAILED(hr)) return E_INVALIDARG;
    m_pSet = set;
    return S_OK;
}

HRESULT CPropertyListHelper::GetProperty(LPCWSTR pszName, VARIANT& value) const {
    VariantClear(&value);
    if (!m_pSet) return E_POINTER;
    // A set of this host answers "no such property" by itself: one reading is enough.
    HRESULT hr = S_OK;
    if (KrHostPropertyValue(m_pSet, pszName ? std::wstring_view(pszName) : std::wstring_view(), &value, hr)) {
        if (FAILED(hr)) VariantClear(&value);
        return hr;
    }
    CComBSTR name(pszName ? pszName : L"");
    VARIANT_BOOL defined = VARIANT_FALSE;
    hr = m_pSet->is_property_defined(name, &defined);
    if (FAILED(hr)) return hr;
    if (defined == VARIANT_FALSE) return KR_E_NO_PROPERTY;
    return m_pSet->get_property_value(name, &value);
}

CMetaOverrideCfgMgr* CMetaOverrideCfgMgr::Instance() {
    static CMetaOverrideCfgMgr manager;
    return &manager;
}

HRESULT CMetaOverrideCfgMgr::GetCurrentAppOverrideMetaClass(LPCWSTR pszBaseClass, LPCWSTR pszPurpose,
                                                            CComBSTR& bstrClass) const {
    const kr::store::Model* model = KrCurrentPlatform().Model();
    if (model == nullptr) return E_UNEXPECTED;
    // Asked for every node of a report's walk: the name goes into the BSTR without a copy between.
    const std::wstring_view cls =
        model->OverrideClassView(pszBaseClass ? pszBaseClass : L"", pszPurpose ? pszPurpose : L"");
    BSTR name = SysAllocStringLen(cls.data(), static_cast<UINT>(cls.size()));
    if (name == nullptr) return E_OUTOFMEMORY;
    bstrClass.Attach(name);
    return S_OK;
}

namespace {

std::vector<KrProgressRecord>& Records() {
    static std::vector<KrProgressRecord> records;
    return records;
}

class KrWaitProgress final : public KrComObject<IKrWaitProgress> {
public:
    HRESULT STDMETHODCALLTYPE create(BSTR bstrText, LONG nLower, LONG nUpper, LONG nStep, LONG nStyle) override {
        m_record.text.assign(bstrText ? bstrText : L"", SysStringLen(bstrText));
        m_record.lower = nLower;
        m_record.upper = nUpper;
        m_record.created = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE begin_wait() override {
        if (!m_record.created) return E_UNEXPECTED;
        m_record.begun = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE step_it() override {
        if (!m_record.begun) return E_UNEXPECTED;
        ++m_record.steps;
        return S_OK;
    }

private:
    ~KrWaitProgress() override {
        if (m_record.created) Records().push_back(m_record);
    }
    KrProgressRecord m_record;
};

const KrClassRegistration progressClass(CLSID_KrWaitProgress, [](IUnknown** pp) {
    *pp = static_cast<IKrWaitProgress*>(new KrWaitProgress);
    return S_OK;
});

}  // namespace

std::vector<KrProgressRecord> KrTakeProgressRecords() {
    std::vector<KrProgressRecord> taken;
    taken.swap(Records());
    return taken;
}

// The related objects of an object, as the report's related-object and document columns read them.
// (A member of the object wrapper: it lives here beside the report code that needs it.)
HRESULT COtlObjectRef::GetRelationObjects(LPCWSTR pszLinkOrRole, int nFlag, std::list<COtlObjectRef*>& objects,
                                          std::list<COtlLinkRef*>& links) const {
    if (!m_pObject) return E_POINTER;
    if (nFlag != 1) return E_INVALIDARG;
    kr::store::Database* db = KrCurrentPlatform().Database();
    if (db == nullptr) return E_UNEXPECTED;
    const kr::store::Id id = KrIdOf(m_pObject);
    if (id == kr::store::kNoId) return S_OK;  // an object in memory has no stored links
    const std::wstring name = pszLinkOrRole ? pszLinkOrRole : L"";
    kr::store::LinkQuery below, above;
    below.a = id;
    above.b = id;
    auto down = db->FindLinks(below);
    if (!down) return KrHresultOf(down.status());
    auto up = db->FindLinks(above);
    if (!up) return KrHresultOf(up.status());
    struct Found {
        kr::store::Id object, link;
    };
    std::vector<Found> found;
    for (const auto& l : *down)
        if (kr::store::SameName(l.linkClass, name) || kr::store::SameName(l.roleA, name)) found.push_back({l.b, l.id});
    for (const auto& l : *up)
        if (kr::store::SameName(l.linkClass, name) || kr::store::SameName(l.roleB, name)) found.push_back({l.a, l.id});
    for (const Found& f : found) {
        CComPtr<IKrOtlObject> object;
        CComPtr<IKrOtlLink> link;
        HRESULT hr = KrNewObject(f.object, &object);
        if (SUCCEEDED(hr)) hr = KrNewLink(f.link, &link);
        if (FAILED(hr)) return hr;
        objects.push_back(new COtlObjectRef(object));
        links.push_back(new COtlLinkRef(link));
    }
    return S_OK;
}
