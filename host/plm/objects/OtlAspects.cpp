/*
 * Answers identity, class name and property questions for objects and links alike. The reads try
 * the host's own object first, then its own link, and for another implementation ask by
 * QueryInterface for the matching aspect. Writing a value goes through KrOtlGetInfo to the
 * property set, and so does reading one unless the host's wrapper can lend its set directly.
 */
#include "host/plm/objects/OtlAspects.h"
#include "host/plm/objects/OtlObjects.h"

HRESULT KrOtlGetID(IUnknown* pOtl, ULONG& nId) {
    if (KrOtlObject* object = KrObjectImpl(pOtl)) return object->get_id(&nId);
    if (KrOtlLink* link = KrLinkImpl(pOtl)) return link->get_id(&nId);
    CComQIPtr<IKrOtlIdentifier> identifier{pOtl};
    if (!identifier) return E_POINTER;
    return identifier->get_id(&nId);
}

HRESULT KrOtlGetClassName(IUnknown* pOtl, CComBSTR& bstrClassName) {
    // The host's own objects and links answer without the search for their identifier aspect:
    // every value of a report asks for a class name.
    KrOtlObject* object = KrObjectImpl(pOtl);
    KrOtlLink* link = object != nullptr ? nullptr : KrLinkImpl(pOtl);
    if (object != nullptr || link != nullptr) {
        CComBSTR name;
        HRESULT hr = object != nullptr ? object->get_class_name(&name) : link->get_class_name(&name);
        // Attach frees the caller's old string and takes over the new one without a copy; on
        // failure the old string stays.
        if (SUCCEEDED(hr)) bstrClassName.Attach(name.Detach());
        return hr;
    }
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
    if (KrOtlObject* object = KrObjectImpl(pOtl)) return object->get_info(ppInfo);
    if (KrOtlLink* link = KrLinkImpl(pOtl)) return link->get_info(ppInfo);
    CComQIPtr<IKrOtlAttribute> attribute{pOtl};
    if (!attribute) return E_POINTER;
    return attribute->get_info(ppInfo);
}

HRESULT KrOtlGetPropertyValue(IUnknown* pOtl, LPCWSTR pszName, VARIANT& value) {
    // value must be initialised on entry, since its content is cleared first; a failed read leaves
    // it empty.
    VariantClear(&value);
    const std::wstring_view name = pszName ? std::wstring_view(pszName) : std::wstring_view();
    // The host's own objects and links lend their set for the read (every value of a report
    // reads a property): no reference taken and given back.
    IKrPropertySet* own = nullptr;
    if (KrOtlObject* object = KrObjectImpl(pOtl))
        own = object->Info();
    else if (KrOtlLink* link = KrLinkImpl(pOtl))
        own = link->Info();
    HRESULT hr = S_OK;
    if (own != nullptr) {
        // own is borrowed, so it must not be released here and is good only while pOtl lives.
        hr = KrPropertyValueOf(own, name, &value);
    } else {
        CComPtr<IKrPropertySet> info;
        hr = KrOtlGetInfo(pOtl, &info);
        if (FAILED(hr)) return hr;
        hr = KrPropertyValueOf(info, name, &value);
    }
    if (FAILED(hr)) VariantClear(&value);
    return hr;
}

HRESULT KrOtlSetPropertyValue(IUnknown* pOtl, LPCWSTR pszName, const VARIANT& value) {
    CComPtr<IKrPropertySet> info;
    HRESULT hr = KrOtlGetInfo(pOtl, &info);
    if (FAILED(hr)) return hr;
    CComBSTR name(pszName);
    // define_property takes a pointer to a non-const VARIANT, so it is given a copy and the
    // caller's value stays as it is.
    CComVariant copy(value);
    return info->define_property(name, &copy);
}
