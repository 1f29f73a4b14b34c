#include "host/plm/errors/ErrorMessage.h"

#include <IKrIDispatchArray.h>

#include "host/com/ClassRegistry.h"

HRESULT STDMETHODCALLTYPE KrErrorMessage::put_icon_style(UINT nStyle) {
    m_icon = nStyle;
    return S_OK;
}

// The records as the collector gave them: an array object of records (VT_EMPTY for none). Elements
// that are no records are left out; the message's records are replaced only when the array reads.
HRESULT STDMETHODCALLTYPE KrErrorMessage::put_records(VARIANT* pRecords) {
    if (pRecords == nullptr) return E_POINTER;
    CComPtr<IUnknown> unknown;
    HRESULT hr = KrCreateObject(CLSID_KrIDispatchArray, &unknown);
    if (FAILED(hr)) return hr;
    CComQIPtr<IKrIDispatchArray> array{unknown};
    if (!array) return E_NOINTERFACE;
    hr = array->create_from(pRecords);
    if (FAILED(hr)) return hr;
    ULONG n = 0;
    array->size(&n);
    std::vector<CComPtr<IKrErrorRecord>> records;
    for (ULONG i = 0; i < n; ++i) {
        CComPtr<IDispatch> element;
        if (FAILED(array->get_element(static_cast<LONG>(i), &element)) || !element) continue;
        if (CComQIPtr<IKrErrorRecord> record{element}) records.emplace_back(record);
    }
    m_records.swap(records);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrErrorMessage::add_record(IKrErrorRecord* pRecord) {
    if (pRecord == nullptr) return E_POINTER;
    m_records.emplace_back(pRecord);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE KrErrorMessage::clear() {
    m_records.clear();
    return S_OK;
}
