/*
 * Holds the one registered part-copy callback and runs it for a copied object whose class counts
 * as a part. The object and its link are each wrapped as a named property, and the two are packed
 * into the input VARIANT. Whatever the callback returns goes back to the caller unchanged.
 */
#include "host/plm/services/PartCopyCallback.h"

#include <atlbase.h>

#include <string>

#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/views/UiArray.h"

namespace {

// A local static is built on first use, so registering is possible even during static
// initialisation.
KrPartCopyCallback& Registered() {
    static KrPartCopyCallback callback;
    return callback;
}

// The application's part class: the class configured for copying parts, else "Part".
bool IsPart(const kr::store::Model& model, std::wstring_view cls) {
    std::wstring part = model.OverrideClass(L"part", L"copy");
    if (model.FindClass(part) == nullptr) part = L"Part";
    return model.IsDescendentOrSelfClass(part, cls);
}

// A null pValue still gives a property, with an empty value, so a copy without a link keeps both
// entries in the array.
HRESULT NamedValue(const wchar_t* pszName, IUnknown* pValue, CComPtr<IKrProperty>& pProperty) {
    CComVariant value;
    CComPtr<IDispatch> pDisp;
    if (pValue != nullptr) {
        HRESULT hr = pValue->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
        if (FAILED(hr)) return hr;
        value = pDisp.p;
    }
    return KrNewProperty(pszName, value, &pProperty);
}

}  // namespace

KrPartCopyCallback KrSetPartCopyCallback(KrPartCopyCallback callback) {
    // A moved-from std::function has an unspecified state, so the new callback must be assigned
    // right after.
    KrPartCopyCallback before = std::move(Registered());
    Registered() = std::move(callback);
    return before;
}

bool KrHasPartCopyCallback() { return static_cast<bool>(Registered()); }

HRESULT KrCallPartCopy(IKrOtlObject* pObject, IKrOtlLink* pLink) {
    if (pObject == nullptr) return E_POINTER;
    // A copy of the callback: it may register another one while it runs.
    KrPartCopyCallback callback = Registered();
    const kr::store::Model* model = KrCurrentPlatform().Model();
    if (!callback || model == nullptr) return S_OK;
    CComQIPtr<IKrOtlIdentifier> pIdentifier(pObject);
    CComBSTR bstrClass;
    if (!pIdentifier) return E_NOINTERFACE;
    HRESULT hr = pIdentifier->get_class_name(&bstrClass);
    if (FAILED(hr)) return hr;
    if (!IsPart(*model, std::wstring(bstrClass.m_str ? bstrClass.m_str : L"", bstrClass.Length())))
        return S_OK;

    CComPtr<IKrProperty> pObjectEntry, pLinkEntry;
    if (FAILED(hr = NamedValue(L"*COPYOBJ", pObject, pObjectEntry))) return hr;
    if (FAILED(hr = NamedValue(L"*COPYLINK", pLink, pLinkEntry))) return hr;
    CComVariant input, output;
    // These are bare pointers; pObjectEntry and pLinkEntry hold the references while the array is
    // built.
    std::vector<IDispatch*> entries{pObjectEntry.p, pLinkEntry.p};
    if (FAILED(hr = KrArrayToVariant(entries, &input))) return hr;
    return callback(&input, &output);
}
