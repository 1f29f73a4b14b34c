// The identity and property aspects that objects and links both have, read and written the same way
// for the object wrapper and the link wrapper. A null or foreign pointer answers E_POINTER, as the
// wrappers do for an empty reference.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

HRESULT KrOtlGetID(IUnknown* pOtl, ULONG& nId);
HRESULT KrOtlGetClassName(IUnknown* pOtl, CComBSTR& bstrClassName);
HRESULT KrOtlGetInfo(IUnknown* pOtl, IKrPropertySet** ppInfo);
HRESULT KrOtlGetPropertyValue(IUnknown* pOtl, LPCWSTR pszName, VARIANT& value);
HRESULT KrOtlSetPropertyValue(IUnknown* pOtl, LPCWSTR pszName, const VARIANT& value);
