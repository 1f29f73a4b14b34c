// ScriptEngineHelper over the host's script programs.
#include <ScriptHost.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/script/ScriptError.h"
#include "host/script/ScriptProgram.h"

// program stays null until InitFunc succeeds. file is set before loading, so a failure report can
// still name a script that did not load.
struct ScriptEngineHelper::Impl {
    std::unique_ptr<KrScriptProgram> program;
    std::wstring file;
};

ScriptEngineHelper::ScriptEngineHelper() : m_pImpl(new Impl) {}

ScriptEngineHelper::~ScriptEngineHelper() { delete m_pImpl; }

HRESULT ScriptEngineHelper::InitFunc(const CString& file, const CString& function) {
    try {
        m_pImpl->program.reset();
        m_pImpl->file = file.GetString();
        // Loaded into a local and moved to m_pImpl only after the checks pass. The old program is
        // already gone by then, so after a failed InitFunc Invoke reports that no script is
        // loaded.
        std::unique_ptr<KrScriptProgram> program;
        HRESULT hr = KrScriptProgram::FromFile(m_pImpl->file, {}, program);
        if (FAILED(hr)) return hr;
        // An empty function name skips this check.
        if (!function.IsEmpty() && !program->HasFunction(function.GetString()))
            return KrReportScriptFailure(
                DISP_E_UNKNOWNNAME, m_pImpl->file,
                L"the script has no function '" + std::wstring(function.GetString()) + L"'");
        m_pImpl->program = std::move(program);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT ScriptEngineHelper::Invoke(const CString& function, DISPPARAMS* arguments, VARIANT* result) {
    try {
        if (!m_pImpl->program)
            return KrReportScriptFailure(E_UNEXPECTED, m_pImpl->file, L"no script is loaded (InitFunc)");
        if (arguments && arguments->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
        if (arguments && arguments->cArgs > 0 && arguments->rgvarg == nullptr) return E_INVALIDARG;
        // rgvarg holds the arguments last first.
        std::vector<VARIANT> args;
        // A shallow copy: strings and interfaces inside still belong to the caller, and the vector
        // frees none of them. A call f(1, 2, 3) arrives as 3, 2, 1 and is turned round to 1, 2, 3.
        if (arguments) args.assign(arguments->rgvarg, arguments->rgvarg + arguments->cArgs);
        std::reverse(args.begin(), args.end());
        // Frees what result held before, so it must come in as an initialised VARIANT.
        if (result) VariantClear(result);
        return m_pImpl->program->Call(function.GetString(), args, result);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT ScriptEngineHelper::Clear() {
    m_pImpl->program.reset();
    return S_OK;
}
