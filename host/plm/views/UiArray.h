// Lists of windows as the platform hands them out and takes them in: a VARIANT holding the array
// object (IKrIDispatchArray); an empty list goes out as VT_EMPTY.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <span>
#include <vector>

// Puts the elements into a new array object in *pVar (cleared first); VT_EMPTY for none.
HRESULT KrArrayToVariant(std::span<IDispatch* const> elements, VARIANT* pVar);
// The elements of a VARIANT holding an array object (or VT_EMPTY, or one object), each holding a
// reference.
HRESULT KrArrayFromVariant(const VARIANT* pVar, std::vector<CComPtr<IDispatch>>& elements);
