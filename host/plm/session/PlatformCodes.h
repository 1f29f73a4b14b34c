// HRESULTs the host's platform objects answer, and the one translation of the store's failures into
// them. The module knows these numbers under its own names (E_PLM_...).
#pragma once

#include <windows.h>

#include "host/plm/store/Status.h"

inline constexpr HRESULT KR_E_NO_PROPERTY = static_cast<HRESULT>(0x83060100u);  // no such property
inline constexpr HRESULT KR_E_OBJECT_GONE = static_cast<HRESULT>(0x83060101u);  // no longer in the database
inline constexpr HRESULT KR_E_ISOLATED_REVISION =
    static_cast<HRESULT>(0x83060119u);                                       // a revision without master
inline constexpr HRESULT KR_E_NO_RIGHT = static_cast<HRESULT>(0x83060400u);  // the user may not
// Nobody is logged on to the platform (no current user).
inline constexpr HRESULT KR_E_NOT_LOGGED_ON = static_cast<HRESULT>(0x83060401u);

// NotFound -> KR_E_OBJECT_GONE, NoProperty -> KR_E_NO_PROPERTY, argument faults -> E_INVALIDARG,
// transaction nesting -> E_UNEXPECTED, a locked file -> HRESULT_FROM_WIN32(ERROR_BUSY), else E_FAIL.
HRESULT KrHresultOf(const kr::store::Status& status);
