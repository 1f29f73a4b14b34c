// Property values between the store (typed Values) and COM (VARIANTs). Dates are OLE dates of the
// store's UTC instants.
#pragma once

#include <oleauto.h>

#include <optional>

#include "host/plm/store/Value.h"

// Writes the value into *pOut (cleared first): text VT_BSTR, integers VT_I4 (VT_I8 beyond 32 bits),
// reals VT_R8, dates VT_DATE, booleans VT_BOOL, empty VT_EMPTY.
HRESULT KrValueToVariant(const kr::store::Value& value, VARIANT* pOut);
HRESULT KrValueToVariant(const kr::store::ValueView& value, VARIANT* pOut);

// The value of a VARIANT (by reference too). With a type, the VARIANT is converted to it
// (DISP_E_TYPEMISMATCH when it cannot be); without one the VARIANT's own kind decides. VT_EMPTY and
// VT_NULL give the empty value; objects and arrays are no property values (DISP_E_TYPEMISMATCH).
HRESULT KrVariantToValue(const VARIANT& in, std::optional<kr::store::ValueType> type, kr::store::Value& out);

DATE KrDateToOle(kr::store::Date date);
kr::store::Date KrDateFromOle(DATE date);
