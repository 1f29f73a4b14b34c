// The small value objects of the object model: a named value (IKrProperty), a lookup value
// (IKrOtlLookup, such as an object's state) and a person (IKrCslPerson).
#include <atlbase.h>

#include "host/com/ClassRegistry.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"

namespace {

// Copies by length, so characters after an embedded null are kept. The caller owns the BSTR and
// must free it.
HRESULT HandText(const std::wstring& text, BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // An empty text still gives a non-null BSTR of length 0, so null here can only mean that the
    // allocation failed.
    return *p ? S_OK : E_OUTOFMEMORY;
}

class KrProperty final : public KrComObject<IKrProperty> {
public:
    HRESULT STDMETHODCALLTYPE get_property_name(BSTR* pName) override { return HandText(m_name, pName); }
    HRESULT STDMETHODCALLTYPE put_property_name(BSTR bstrName) override {
        // A null BSTR is COM's other form of the empty string, and a wstring cannot be assigned
        // from null.
        m_name = bstrName ? bstrName : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_property_value(VARIANT* pValue) override {
        if (pValue == nullptr) return E_POINTER;
        // The clear frees what the VARIANT holds, so the caller must pass an initialised one.
        VariantClear(pValue);
        return VariantCopy(pValue, &m_value);
    }
    HRESULT STDMETHODCALLTYPE put_property_value(VARIANT* pValue) override {
        if (pValue == nullptr) return E_POINTER;
        CComVariant copy;
        // Follows VT_BYREF, so the property keeps the value itself and no pointer into the
        // caller's variable. Copying to a local first leaves m_value as it was when the copy
        // fails.
        HRESULT hr = VariantCopyInd(&copy, pValue);
        if (SUCCEEDED(hr)) m_value = copy;
        return hr;
    }

private:
    std::wstring m_name;
    CComVariant m_value;
};

class KrLookup final : public KrComObject<IKrOtlLookup> {
public:
    KrLookup(ULONG id, std::wstring value) : m_id(id), m_value(std::move(value)) {}
    HRESULT STDMETHODCALLTYPE get_id(ULONG* pId) override {
        if (pId == nullptr) return E_POINTER;
        *pId = m_id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE to_variant(VARIANT* pValue) override {
        if (pValue == nullptr) return E_POINTER;
        VariantClear(pValue);
        pValue->vt = VT_BSTR;
        // When the allocation fails the VARIANT is left as VT_BSTR with a null string, which
        // VariantClear accepts.
        return HandText(m_value, &pValue->bstrVal);
    }

private:
    ULONG m_id;
    std::wstring m_value;
};

class KrPerson final : public KrComObject<IKrCslPerson> {
public:
    explicit KrPerson(std::wstring name) : m_name(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE get_name(BSTR* pName) override { return HandText(m_name, pName); }

private:
    std::wstring m_name;
};

const KrClassRegistration propertyClass(CLSID_KrProperty, [](IUnknown** pp) {
    *pp = static_cast<IKrProperty*>(new KrProperty);
    return S_OK;
});

}  // namespace

HRESULT KrNewProperty(std::wstring_view name, const VARIANT& value, IKrProperty** ppProperty) {
    if (ppProperty == nullptr) return E_POINTER;
    *ppProperty = nullptr;
    // The success path adds no reference and the failure path drops the object with one Release,
    // so a new object must start with a count of one.
    auto* p = new KrProperty;
    // A string_view need not end in a null, hence the explicit length.
    CComBSTR b(static_cast<int>(name.size()), name.data());
    p->put_property_name(b);
    // The cast only fits the COM signature; put_property_value reads the VARIANT and does not
    // write to it.
    HRESULT hr = p->put_property_value(const_cast<VARIANT*>(&value));
    if (FAILED(hr)) {
        p->Release();
        return hr;
    }
    *ppProperty = p;
    return S_OK;
}

IKrOtlLookup* KrMakeLookup(ULONG id, std::wstring value) { return new KrLookup(id, std::move(value)); }
IKrCslPerson* KrMakePerson(std::wstring name) { return new KrPerson(std::move(name)); }
