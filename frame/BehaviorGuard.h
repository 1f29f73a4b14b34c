// No exception leaves the module: every exported behaviour and callback runs its body through
// CBehaviorGuard::Run, which turns a _com_error (for example a call through an empty interface
// pointer) or any other exception into an HRESULT and writes the usual failure line.
#pragma once

#include <windows.h>
#include <comdef.h>

#include <new>

#include "FailedLog.h"

class CBehaviorGuard {
public:
    template <class Body>
    static HRESULT Run(const wchar_t* pszFunction, Body&& body) {
        try {
            return body();
        } catch (const _com_error& e) {
            return CFailedLog::Write(pszFunction, L"_com_error", e.Error());
        } catch (const std::bad_alloc&) {
            return CFailedLog::Write(pszFunction, L"new", E_OUTOFMEMORY);
        } catch (...) {
            return CFailedLog::Write(pszFunction, L"exception", E_UNEXPECTED);
        }
    }

    // For exports that return nothing.
    template <class Body>
    static void RunVoid(const wchar_t* pszFunction, Body&& body) {
        Run(pszFunction, [&]() -> HRESULT {
            body();
            return S_OK;
        });
    }
};
