/*
 * Looks up options and global parameters in two layers: values put in place for the process come
 * first, then the model of the open session. Both maps are keyed by lower-case name, and Reset
 * empties them so that the model shows through again. CParamFileHandler reads options through the
 * same lookup, so replaced values reach it too.
 */
#include "host/plm/meta/ParamValues.h"

#include <ObjectModelAccess.h>

#include <cwctype>

#include "host/plm/session/Platform.h"

namespace {

// MaxLevel and MAXLEVEL both give the key maxlevel.
std::wstring Folded(std::wstring_view name) {
    std::wstring key(name);
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return key;
}

}  // namespace

std::optional<std::wstring> KrParamValues::Option(std::wstring_view name) const {
    // An entry holding nullopt also ends the search here; that is how a put value hides the
    // model's.
    if (auto it = m_options.find(Folded(name)); it != m_options.end()) return it->second;
    const kr::store::Model* model = KrCurrentPlatform().Model();
    return model != nullptr ? model->Option(name) : std::nullopt;
}

std::optional<std::wstring> KrParamValues::Global(std::wstring_view name) const {
    if (auto it = m_globals.find(Folded(name)); it != m_globals.end()) return it->second;
    const kr::store::Model* model = KrCurrentPlatform().Model();
    return model != nullptr ? model->GlobalParameter(name) : std::nullopt;
}

void KrParamValues::PutOption(std::wstring name, std::optional<std::wstring> value) {
    m_options[Folded(name)] = std::move(value);
}

void KrParamValues::PutGlobal(std::wstring name, std::optional<std::wstring> value) {
    m_globals[Folded(name)] = std::move(value);
}

void KrParamValues::Reset() {
    m_options.clear();
    m_globals.clear();
}

KrParamValues& KrCurrentParamValues() {
    static KrParamValues values;
    return values;
}

HRESULT CParamFileHandler::GetOptionValue(LPCWSTR pszName, CString& strValue, LPCWSTR pszFile) {
    strValue.Empty();
    if (pszName == nullptr) return E_POINTER;
    // The host has one parameter file, the session's; another file name finds nothing in it.
    if (pszFile != nullptr && *pszFile != 0) return S_FALSE;
    if (!KrCurrentPlatform().IsOpen()) return E_UNEXPECTED;
    std::optional<std::wstring> value = KrCurrentParamValues().Option(pszName);
    // An option that is not set gives S_FALSE, which SUCCEEDED accepts, so callers must compare
    // with S_OK.
    if (!value) return S_FALSE;
    strValue = value->c_str();
    return S_OK;
}
