// The wrappers the report code reads the walk's context and the class overrides with
// (CPropertyListHelper, CMetaOverrideCfgMgr), and the platform's wait-progress window
// (CLSID_KrWaitProgress), which keeps its text and position and has no window of its own here.
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>

#include "host/com/ClassRegistry.h"
#include "host/plm/ComObject.h"
#include "host/plm/Platform.h"
#include "host/plm/PlatformCodes.h"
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
    CComBSTR name(pszName ? pszName : L"");
    VARIANT_BOOL defined = VARIANT_FALSE;
    HRESULT hr = m_pSet->is_property_defined(name, &defined);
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
    const std::wstring cls = model->OverrideClass(pszBaseClass ? pszBaseClass : L"", pszPurpose ? pszPurpose : L"");
    bstrClass = cls.c_str();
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
