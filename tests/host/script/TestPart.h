// A small late-bound object for the script tests: a part with a name, a quantity and a few methods,
// described once through the reflection helper as host objects are.
#pragma once

#include <atlbase.h>

#include <stdexcept>
#include <string>

#include "host/com/DispatchHelper.h"
#include "host/com/ComObject.h"

// Gives script tests a COM object whose members are called by name through IDispatch, covering the
// outcomes a caller may meet: values, an omitted argument, a failure code and two kinds of
// exception. Calls go to the table from Table(), whose handlers are captureless lambdas that
// receive the object as their first parameter, so one table serves all instances. The state sits
// in public fields that a test can set or read directly. KrNewTestPart() hands out the object
// already owned by a smart pointer.
class KrTestPart final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())

    std::wstring name = L"bolt";
    LONG quantity = 4;
    std::wstring lastNote;  // what Note() was given; VT_ERROR text when the note was left out

    static const KrDispatchTable<KrTestPart>& Table() {
        using Self = KrTestPart;
        // Built on the first call and shared by all parts afterwards, so nothing that belongs to
        // one object may be kept in it.
        static const auto table =
            KrDispatchTable<Self>(L"TestPart")
                .Get(L"Name", [](Self& s, KrDispArgs, VARIANT* r) { return Text(s.name, r); })
                .Put(L"Name", VT_BSTR,
                     [](Self& s, KrDispArgs a, VARIANT*) {
                         // A null BSTR is a valid empty string in COM, but building a std::wstring
                         // from a null pointer is undefined.
                         s.name = a[0].bstrVal ? a[0].bstrVal : L"";
                         return S_OK;
                     })
                .Get(L"Quantity",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_I4;
                         r->lVal = s.quantity;
                         return S_OK;
                     })
                .Method(L"Subtract", {VT_I4, VT_I4},
                        [](Self&, KrDispArgs a, VARIANT* r) {
                            r->vt = VT_I4;
                            // Subtraction shows up swapped arguments: 7 and 2 give 5, the other
                            // way round -5.
                            r->lVal = a[0].lVal - a[1].lVal;
                            return S_OK;
                        })
                .Method(L"Describe", {VT_BSTR},
                        [](Self& s, KrDispArgs a, VARIANT* r) {
                            return Text(std::wstring(a[0].bstrVal) + L" " + s.name + L" x" +
                                            std::to_wstring(s.quantity),
                                        r);
                        })
                .Method(
                    L"Note", {VT_BSTR, VT_VARIANT},
                    [](Self& s, KrDispArgs a, VARIANT*) {
                        s.lastNote = a[0].bstrVal;
                        // An omitted argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND. Both
                        // are tested, so another error value counts as given.
                        s.lastNote += a[1].vt == VT_ERROR && a[1].scode == DISP_E_PARAMNOTFOUND ? L"|missing"
                                                                                                : L"|given";
                        return S_OK;
                    },
                    1)
                .Method(L"Refuse", {},
                        [](Self&, KrDispArgs, VARIANT*) -> HRESULT {
                            throw KrDispatchError(E_ACCESSDENIED, L"the part is locked");
                        })
                .Method(L"Crash", {},
                        [](Self&, KrDispArgs, VARIANT*) -> HRESULT { throw std::runtime_error("boom"); })
                .Method(L"Fail", {}, [](Self&, KrDispArgs, VARIANT*) { return E_NOTIMPL; });
        return table;
    }

private:
    static HRESULT Text(const std::wstring& text, VARIANT* r) {
        r->vt = VT_BSTR;
        // The caller owns the new BSTR and frees it with the VARIANT.
        r->bstrVal = SysAllocString(text.c_str());
        return S_OK;
    }
};

// One reference, released at the end of the scope.
inline CComPtr<KrTestPart> KrNewTestPart() {
    CComPtr<KrTestPart> part;
    // Attach takes the pointer without AddRef; an assignment would add a second reference and leak
    // the part.
    part.Attach(new KrTestPart);
    return part;
}
