// Which VARTYPEs the host's VARIANTs and SAFEARRAYs hold.
#pragma once

#include <oleauto.h>

#include <cstddef>

// Size of a plain value of the type (the integer and real kinds, VT_BOOL, VT_ERROR, VT_CY,
// VT_DATE, VT_DECIMAL, VT_BSTR, VT_DISPATCH, VT_UNKNOWN, VT_VARIANT); 0 for any other type.
size_t KrElementSize(VARTYPE vt);

// A type a VARIANT may carry: VT_EMPTY, VT_NULL, an element type (VT_VARIANT only by reference),
// an array of element types, and any of those by reference.
bool KrIsValidVariantType(VARTYPE vt);
