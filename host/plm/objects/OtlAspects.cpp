#include "host/plm/objects/OtlAspects.h"
#include "host/plm/objects/OtlObjects.h"

HRESULT KrOtlGetID(IUnknown* pOtl, ULONG& nId) {
    CComQIPtr<IKrOtlIdentifier> identifier{pOtl};
    if (!identifier) return E_POINTER;
    return identifier->get_id(&nId);
}

HRESULT KrOtlGetClassName(IUnknown* pOtl, CComBSTR& bstrClassName) {
    CComQIPtr<IKrOtlIdentifier> identifier{pOtl};
    if (!identifier) return E_POINTER;
    CComBSTR name;
    HRESULT hr = identifier->get_class_name(&name);
    if (SUCCEEDED(hr)) bstrClassName.Attach(name.Detach());
    return hr;
}

HRESULT KrOtlGetInfo(IUnknown* pOtl, IKrPropertySet** ppInfo) {
    if (ppInfo == nullptr) return E_POINTER;
    *ppInfo = nullptr;
    CComQIPtr<IKrOtlAttribute> attribute{pOtl};
    if (!attribute) return E_POINTER;
    return attribute->get_info(ppInfo);
}

HRESULT KrOtlGetPropertyValue(IUnknown* pOtl, LPCWSTR pszName, VARIANT& value) {
    VariantClear(&value);
    CComPtr<IKrPropertySet> info;
    HRESULT hr = KrOtlGetInfo(pOtl, &info);
    if (FAILED(hr)) return hr;
    hr = KrPropertyValueOf(info, pszName ? std::wstring_view(pszName) : std::wstring_view(), &value);
    if (FAILED(hr)) VariantClear(&value);
    return hr;
}

HRESULT KrOtlSetPropertyValue(IUnknown* pOtl, LPCWSTR pszName, const VARIANT& value) {
    CComPtr<IKrPropertySet> info;
    HRESULT hr = KrOtlGetInfo(pOtl, &info);
    if (FAILED(hr)) return hr;
    CComBSTR name(pszName);
    CComVariant copy(value);
    return info->define_property(name, &copy);
}
