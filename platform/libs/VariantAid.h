// VariantAid: VARIANT conversions and arithmetic. By-reference values (VT_BYREF) are read through
// their reference.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <comdef.h>

class KR_EXPORT CVariantHelper {
public:
    // The value as text: a string as it is; empty and null as ""; numbers, booleans ("True",
    // "False") and dates ("2024-05-01 13:45:00", or "2024-05-01" at midnight) as the standard
    // conversion (VariantChangeType) writes them. Values without a text (objects without a value,
    // arrays, errors) give "".
    static CString VariantToString(const VARIANT& var);

    // The standard conversion to a truth value: non-zero numbers and "True" (also "-1", "1") are
    // TRUE; empty, zero and "False" are FALSE. A value that has no truth value (null, a text
    // such as "abc", an object) is FALSE.
    static BOOL VariantToBool(const VARIANT& var);

    // The standard conversion to a number (empty is 0; reals round half to even). A value that is
    // no number (null, "12abc", an object) throws _com_error with the conversion's HRESULT
    // (DISP_E_TYPEMISMATCH, or DISP_E_OVERFLOW when it does not fit).
    static LONG VariantToLong(const VARIANT& var);
    static double VariantToDouble(const VARIANT& var);

    // var becomes the text converted to type vt (VT_BSTR: the text itself) by the standard
    // conversion. On failure var is VT_EMPTY (with a zero value) and the conversion's HRESULT is
    // returned.
    static HRESULT StringToVariant(LPCWSTR pszText, VARTYPE vt, VARIANT& var);

    // a = a + b and a = a * b. Empty counts as 0; null on either side gives null. Whole numbers
    // (booleans as -1 and 0) stay whole: the result is VT_I4 when it fits 32 bits, else VT_I8,
    // else VT_R8. With a real, currency or decimal on either side the result is VT_R8. A date
    // plus a number is a date. Two strings added are joined; a string with a number is read as a
    // number. On failure (DISP_E_TYPEMISMATCH for values that are no numbers) a is unchanged.
    static HRESULT VariantAdd(VARIANT& a, const VARIANT& b);
    static HRESULT VariantMul(VARIANT& a, const VARIANT& b);
};
