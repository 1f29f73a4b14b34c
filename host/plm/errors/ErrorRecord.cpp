// An error record; its parameters travel in the platform's string array (host/libs).
#include <atlbase.h>

#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/errors/ErrorService.h"

namespace {

// Keeps one error's code, parameters, source and object, and hands it to the collector.
// KrCollectError creates a record, fills it through the same setters that COM callers use, and
// then adds it to a collector obtained by class id. The setters accept null, and the getters
// return either a copy or an added reference, so what a caller receives outlives the record.
class KrErrorRecord final : public KrComObject<IKrErrorRecord> {
public:
    HRESULT STDMETHODCALLTYPE get_code(HRESULT* pCode) override {
        if (pCode == nullptr) return E_POINTER;
        *pCode = m_code;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_code(HRESULT hrCode) override {
        m_code = hrCode;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_parameters(IKrStringArray* pParameters) override {
        // The array is shared, not copied: strings added to it later also show up in this record.
        // The previous array is released.
        m_parameters = pParameters;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_source(BSTR bstrSource) override {
        m_source = bstrSource;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_object(IDispatch* pObject) override {
        m_object = pObject;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_parameters(IKrStringArray** ppParameters) override {
        if (ppParameters == nullptr) return E_POINTER;
        // With no parameters set this gives a null pointer and S_OK, so callers test the pointer
        // as well as the result.
        return m_parameters.CopyTo(ppParameters);
    }
    HRESULT STDMETHODCALLTYPE get_source(BSTR* pSource) override {
        if (pSource == nullptr) return E_POINTER;
        *pSource = m_source.Copy();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_object(IDispatch** ppObject) override {
        if (ppObject == nullptr) return E_POINTER;
        return m_object.CopyTo(ppObject);
    }

private:
    HRESULT m_code = S_OK;
    CComPtr<IKrStringArray> m_parameters;
    CComBSTR m_source;
    CComPtr<IDispatch> m_object;
};

const KrClassRegistration recordClass(CLSID_KrErrorRecord, [](IUnknown** pp) {
    *pp = static_cast<IKrErrorRecord*>(new KrErrorRecord);
    return S_OK;
});

}  // namespace

IKrErrorRecord* KrMakeErrorRecord() { return new KrErrorRecord; }

void KrCollectError(HRESULT code, IDispatch* pObject, std::wstring_view source,
                    std::vector<std::wstring> parameters) {
    CComPtr<IKrErrorRecord> record;
    // Attach takes over the one reference the new record comes with; a plain assignment would add
    // a second and leak the record.
    record.Attach(KrMakeErrorRecord());
    record->put_code(code);
    record->put_object(pObject);
    // A string view need not end in a zero, so its length is passed along.
    CComBSTR bstrSource(static_cast<int>(source.size()), source.data());
    record->put_source(bstrSource);
    CComPtr<IKrStringArray> strings;
    // If the string array cannot be created, the record is still collected, without its
    // parameters.
    if (!parameters.empty() && SUCCEEDED(strings.CoCreateInstance(CLSID_KrStringArray))) {
        for (const std::wstring& p : parameters) {
            CComBSTR b(p.c_str());
            strings->add_string(b);
        }
        record->put_parameters(strings);
    }
    CComPtr<IUnknown> unknown;
    if (FAILED(KrCreateObject(CLSID_KrErrorCollector, &unknown))) return;
    if (CComQIPtr<IKrErrorCollector> collector{unknown}) collector->add_record(record);
}
