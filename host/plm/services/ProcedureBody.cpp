/*
 * Implements the COM object that carries the settings of a procedure body and registers its class
 * under CLSID_KrProcedureBody. C++ callers use the interface methods, while scripts go by name
 * through the dispatch table, whose handlers call the same methods, so both see the same values.
 * The object only stores what it is given; it neither checks the settings nor runs anything.
 */
#include "host/plm/services/ProcedureBody.h"

#include <string>

#include "host/com/ClassRegistry.h"
#include "host/com/DispatchHelper.h"
#include "host/com/ComObject.h"

namespace {

// The caller gets a new BSTR and must free it. An empty text gives an empty BSTR, not a null one,
// so null here means that memory ran out.
HRESULT HandText(const std::wstring& text, BSTR* p) {
    if (p == nullptr) return E_POINTER;
    *p = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *p ? S_OK : E_OUTOFMEMORY;
}

HRESULT HandNumber(LONG value, LONG* p) {
    if (p == nullptr) return E_POINTER;
    *p = value;
    return S_OK;
}

class KrProcedureBody final : public KrComObject<IKrProcedureBody> {
public:
    KR_DISPATCH_BY_TABLE(Table())

    HRESULT STDMETHODCALLTYPE get_body_type(LONG* pType) override { return HandNumber(m_bodyType, pType); }
    // A number outside KrProcedureBodyType is kept as well and reads back unchanged.
    HRESULT STDMETHODCALLTYPE put_body_type(LONG nType) override {
        m_bodyType = nType;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_body_name(BSTR* pName) override { return HandText(m_bodyName, pName); }
    HRESULT STDMETHODCALLTYPE put_body_name(BSTR bstrName) override {
        // SysStringLen counts embedded null characters, so a script text containing them is kept
        // whole. For a null BSTR it gives 0, which clears the name.
        m_bodyName.assign(bstrName ? bstrName : L"", SysStringLen(bstrName));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_procedure_type(LONG* pType) override {
        return HandNumber(m_procedureType, pType);
    }
    HRESULT STDMETHODCALLTYPE put_procedure_type(LONG nType) override {
        m_procedureType = nType;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_procedure_name(BSTR* pName) override {
        return HandText(m_procedureName, pName);
    }
    HRESULT STDMETHODCALLTYPE put_procedure_name(BSTR bstrName) override {
        m_procedureName.assign(bstrName ? bstrName : L"", SysStringLen(bstrName));
        return S_OK;
    }

private:
    // Scripts see the four settings as properties.
    static const KrDispatchTable<KrProcedureBody>& Table() {
        using Self = KrProcedureBody;
        // Built on the first call and shared by all bodies, so the handlers capture nothing and
        // work on the object passed as `s`.
        static const auto table =
            KrDispatchTable<Self>(L"ProcedureBody")
                .Get(L"body_type",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_I4;
                         return s.get_body_type(&r->lVal);
                     })
                .Put(L"body_type", VT_I4,
                     [](Self& s, KrDispArgs a, VARIANT*) { return s.put_body_type(a[0].lVal); })
                .Get(L"body_name",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         // The type must match the union member that the getter fills. If the
                         // allocation fails, bstrVal is null, which a VT_BSTR may hold.
                         r->vt = VT_BSTR;
                         return s.get_body_name(&r->bstrVal);
                     })
                .Put(L"body_name", VT_BSTR,
                     [](Self& s, KrDispArgs a, VARIANT*) { return s.put_body_name(a[0].bstrVal); })
                .Get(L"procedure_type",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_I4;
                         return s.get_procedure_type(&r->lVal);
                     })
                .Put(L"procedure_type", VT_I4,
                     [](Self& s, KrDispArgs a, VARIANT*) { return s.put_procedure_type(a[0].lVal); })
                .Get(L"procedure_name",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_BSTR;
                         return s.get_procedure_name(&r->bstrVal);
                     })
                .Put(L"procedure_name", VT_BSTR,
                     [](Self& s, KrDispArgs a, VARIANT*) { return s.put_procedure_name(a[0].bstrVal); });
        return table;
    }

    // A body whose type is never set counts as a script file, so a caller that supplies script
    // text must also set KR_PROCEDURE_BODY_TEXT.
    LONG m_bodyType = KR_PROCEDURE_BODY_FILE;
    std::wstring m_bodyName;
    LONG m_procedureType = 0;
    std::wstring m_procedureName;
};

// Constructing this object during static initialisation is what registers the class; nothing else
// here refers to it.
const KrClassRegistration procedureBodyClass(CLSID_KrProcedureBody, [](IUnknown** pp) {
    *pp = static_cast<IKrProcedureBody*>(new KrProcedureBody);
    return S_OK;
});

}  // namespace
