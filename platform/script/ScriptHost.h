// ScriptHost: runs a function of a script file. One object holds one loaded script:
//
//   ScriptEngineHelper script;
//   if (SUCCEEDED(script.InitFunc(strFile, L"SpaceRow"))) {
//       script.Invoke(L"SpaceRow", &dispParams, &varResult);
//       script.Clear();
//   }
//
// The script language is JScript-like ECMAScript. Objects reach a script through their IDispatch;
// texts, numbers, booleans, dates and empty values as the script's own values.
#pragma once

#include <oleauto.h>
#include <afxstr.h>

class KR_EXPORT ScriptEngineHelper {
public:
    ScriptEngineHelper();
    virtual ~ScriptEngineHelper();
    ScriptEngineHelper(const ScriptEngineHelper&) = delete;
    ScriptEngineHelper& operator=(const ScriptEngineHelper&) = delete;

    // Loads the file (UTF-8, or UTF-8/UTF-16 with a byte-order mark) in place of any script loaded
    // before, runs its top level and checks that it defines the function (an empty function name
    // only loads). A missing file fails
    // with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) or (ERROR_PATH_NOT_FOUND), a missing function
    // with DISP_E_UNKNOWNNAME, a syntax error with OLESCRIPT_E_SYNTAX, an error of the top level
    // with DISP_E_EXCEPTION.
    HRESULT InitFunc(const CString& file, const CString& function);

    // Calls a function of the loaded script. arguments may be null (no arguments); its rgvarg holds
    // them last first, as IDispatch::Invoke takes them, and named arguments are refused
    // (DISP_E_NONAMEDARGS). result, when not null, is cleared and receives the function's value.
    // Fails with E_UNEXPECTED before InitFunc, DISP_E_UNKNOWNNAME for a function the script does
    // not define, DISP_E_EXCEPTION for an error the script raised, HRESULT_FROM_WIN32(ERROR_TIMEOUT)
    // when the script ran past its budget, E_OUTOFMEMORY when it used too much memory.
    HRESULT Invoke(const CString& function, DISPPARAMS* arguments, VARIANT* result);

    // Releases the script and everything it holds. S_OK, also when nothing is loaded.
    HRESULT Clear();

    struct Impl;

private:
    Impl* m_pImpl;
};
