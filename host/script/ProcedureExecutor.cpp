// The procedure executor (CLSID_KrProcedureExecutor): runs a procedure body's script with named
// parameters. The parameters reach the script twice: as global variables of their names, defined
// before the script's top level runs, and as the arguments of the procedure function in the order
// they were added. Without a procedure name the script's top level is the procedure and the value
// of its last expression statement is the result. A failed run leaves an empty result.
#include <RuntimeAccess.h>
#include <atlbase.h>

#include <memory>
#include <string>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/DispatchHelper.h"
#include "host/com/ComObject.h"
#include "host/plm/services/ProcedureBody.h"
#include "host/script/ScriptError.h"
#include "host/script/ScriptProgram.h"

namespace {

// Takes the stored length, so embedded nulls survive; a null BSTR has length 0 and gives empty
// text.
std::wstring TextOf(const CComBSTR& text) {
    return std::wstring(text.m_str ? text.m_str : L"", text.Length());
}

// A body name must stay inside the script folder: no root, no drive, no "..".
bool StaysInFolder(const std::wstring& name) {
    if (name.empty() || name[0] == L'\\' || name[0] == L'/' || name.find(L':') != std::wstring::npos)
        return false;
    // Splits at both kinds of slash: "a\b.js" has the parts [0,1) and [2,6). The last part ends at
    // name.size(), so start then becomes size + 1 and the loop stops.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = name.size();
        std::wstring_view part(name.data() + start, end - start);
        // Windows drops trailing dots and blanks, so ". ." and "..." are ".." as well.
        if (!part.empty() && part.find_first_not_of(L". ") == std::wstring_view::npos &&
            part.find(L"..") != part.npos)
            return false;
        start = end + 1;
    }
    return true;
}

// Parameters pile up over the object's life: execute does not remove them, so a second run sees
// those of the first and any added since. The result belongs to the latest run.
class KrProcedureExecutor final : public KrComObject<IKrProcedureExecutor> {
public:
    // m_result is a bare VARIANT, so it must be made empty before the first VariantClear reads its
    // type.
    KrProcedureExecutor() { VariantInit(&m_result); }

    KR_DISPATCH_BY_TABLE(Table())

    HRESULT STDMETHODCALLTYPE add_parameter(IKrProperty* pParameter) override {
        if (pParameter == nullptr) return E_POINTER;
        CComBSTR name;
        HRESULT hr = pParameter->get_property_name(&name);
        if (FAILED(hr)) return hr;
        CComVariant value;
        hr = pParameter->get_property_value(&value);
        if (FAILED(hr)) return hr;
        // Name and value are read now, so later changes to the property do not reach the script. A
        // repeated name is not merged: it adds another global entry and another argument.
        m_parameters.push_back({TextOf(name), value});
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE execute(IKrProcedureBody* pBody) override {
        if (pBody == nullptr) return E_POINTER;
        // Cleared before the run so that a failure cannot show the value of an earlier one.
        VariantClear(&m_result);
        try {
            return Run(*pBody);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE get_result(VARIANT* pResult) override {
        if (pResult == nullptr) return E_POINTER;
        // The caller's variant is cleared first, so it must have been initialised. VariantCopy
        // then duplicates strings and adds a reference to objects, which leaves m_result readable
        // again.
        VariantClear(pResult);
        return VariantCopy(pResult, &m_result);
    }

private:
    // Private, so the object cannot live on the stack or be deleted from outside; its reference
    // count ends it.
    ~KrProcedureExecutor() override { VariantClear(&m_result); }

    struct Parameter {
        std::wstring name;
        CComVariant value;
    };

    // The body name means different things by type: for a text body it is the script source
    // itself, for a file body a path below the script folder.
    HRESULT Run(IKrProcedureBody& body) {
        LONG bodyType = KR_PROCEDURE_BODY_FILE;
        CComBSTR bodyName, procedureName;
        HRESULT hr = body.get_body_type(&bodyType);
        if (SUCCEEDED(hr)) hr = body.get_body_name(&bodyName);
        if (SUCCEEDED(hr)) hr = body.get_procedure_name(&procedureName);
        if (FAILED(hr)) return hr;
        const std::wstring function = TextOf(procedureName);

        // Both lists lean on m_parameters: globals points at its values and args holds shallow
        // copies sharing their strings and objects. So args must not be cleared, and m_parameters
        // must not grow while the lists are in use.
        std::vector<KrScriptGlobal> globals;
        std::vector<VARIANT> args;
        for (const Parameter& parameter : m_parameters) {
            // A parameter without a name is passed by position only: "a" = 1 and "" = 2 give the
            // single global a but the arguments (1, 2).
            if (!parameter.name.empty()) globals.push_back({parameter.name, &parameter.value});
            args.push_back(parameter.value);
        }

        std::unique_ptr<KrScriptProgram> program;
        // The top level runs while the program is being made, so its value is collected there if
        // it is the procedure. With a function name it is not asked for, and Call fills m_result.
        VARIANT* completion = function.empty() ? &m_result : nullptr;
        if (bodyType == KR_PROCEDURE_BODY_TEXT) {
            hr = KrScriptProgram::FromText(function.empty() ? L"procedure" : L"procedure " + function,
                                           TextOf(bodyName), globals, program, completion);
        } else if (bodyType == KR_PROCEDURE_BODY_FILE) {
            std::wstring file;
            hr = ScriptFile(TextOf(bodyName), file);
            if (SUCCEEDED(hr)) hr = KrScriptProgram::FromFile(file, globals, program, completion);
        } else {
            hr = KrReportScriptFailure(E_INVALIDARG, TextOf(bodyName),
                                       L"unknown procedure body type " + std::to_wstring(bodyType));
        }
        // The function exists only once the top level has run, so a failure there skips the call.
        if (SUCCEEDED(hr) && !function.empty()) hr = program->Call(function, args, &m_result);
        // Removes whatever a failed step may have stored.
        if (FAILED(hr)) VariantClear(&m_result);
        return hr;
    }

    static HRESULT ScriptFile(const std::wstring& name, std::wstring& file) {
        // Checked before the name is joined to the folder, as the join takes it unchanged.
        if (!StaysInFolder(name))
            return KrReportScriptFailure(E_INVALIDARG, name,
                                         L"a procedure's script must lie in the script folder");
        CString folder;
        HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", folder);
        if (FAILED(hr))
            return KrReportScriptFailure(hr, name, L"the application configuration folder is not known");
        file = std::wstring(folder.GetString()) + L"\\Script\\" + name;
        return S_OK;
    }

    // Scripts may run procedures too: add_parameter(property), execute(body), result.
    static const KrDispatchTable<KrProcedureExecutor>& Table() {
        using Self = KrProcedureExecutor;
        static const auto table =
            KrDispatchTable<Self>(L"ProcedureExecutor")
                .Method(L"add_parameter", {VT_DISPATCH},
                        [](Self& s, KrDispArgs a, VARIANT*) {
                            // The query turns null, or an object of another kind, into a null
                            // pointer, which the script gets back as E_INVALIDARG.
                            CComQIPtr<IKrProperty> property(a[0].pdispVal);
                            return property ? s.add_parameter(property) : E_INVALIDARG;
                        })
                .Method(L"execute", {VT_DISPATCH},
                        [](Self& s, KrDispArgs a, VARIANT*) {
                            CComQIPtr<IKrProcedureBody> body(a[0].pdispVal);
                            return body ? s.execute(body) : E_INVALIDARG;
                        })
                .Get(L"result", [](Self& s, KrDispArgs, VARIANT* r) { return s.get_result(r); });
        return table;
    }

    std::vector<Parameter> m_parameters;
    VARIANT m_result;
};

const KrClassRegistration procedureExecutorClass(CLSID_KrProcedureExecutor, [](IUnknown** pp) {
    *pp = static_cast<IKrProcedureExecutor*>(new KrProcedureExecutor);
    return S_OK;
});

}  // namespace
