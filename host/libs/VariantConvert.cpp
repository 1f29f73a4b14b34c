// The conversions of VariantAid, on the host's VariantChangeType.
#include <VariantAid.h>

#include <cstring>

namespace {

// A plain copy of var's value for a conversion (references followed).
class Plain {
public:
    // Keeps the HRESULT of the copy, since a constructor cannot return it; To reports it later.
    explicit Plain(const VARIANT& var) {
        VariantInit(&m_var);
        m_hr = VariantCopyInd(&m_var, &var);
    }
    ~Plain() { VariantClear(&m_var); }
    Plain(const Plain&) = delete;
    Plain& operator=(const Plain&) = delete;

    // Converts into out (initialised by the caller).
    HRESULT To(VARTYPE vt, VARIANT& out) const {
        // A failed copy is reported as it is, and out stays untouched.
        if (FAILED(m_hr)) return m_hr;
        return VariantChangeType(&out, &m_var, 0, vt);
    }

private:
    VARIANT m_var;
    HRESULT m_hr;
};

// Owns the result of one conversion and clears it on every way out, including the throws below.
// Callers must look at hr before they use value.
class Converted {
public:
    Converted(const VARIANT& var, VARTYPE vt) {
        VariantInit(&value);
        // The temporary Plain is gone after this statement; value holds its own converted result
        // and does not depend on it.
        hr = Plain(var).To(vt, value);
    }
    ~Converted() { VariantClear(&value); }
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;

    VARIANT value;
    HRESULT hr;
};

}  // namespace

// A value that cannot be converted gives an empty string, so callers cannot tell it from an empty
// text.
CString CVariantHelper::VariantToString(const VARIANT& var) {
    Converted text(var, VT_BSTR);
    if (FAILED(text.hr) || text.value.vt != VT_BSTR || text.value.bstrVal == nullptr) return CString();
    return CString(text.value.bstrVal, static_cast<int>(SysStringLen(text.value.bstrVal)));
}

// A failed conversion counts as FALSE and is not reported.
BOOL CVariantHelper::VariantToBool(const VARIANT& var) {
    Converted flag(var, VT_BOOL);
    return SUCCEEDED(flag.hr) && flag.value.boolVal != VARIANT_FALSE ? TRUE : FALSE;
}

// Unlike the string and bool conversions, a failure is thrown as _com_error, because no LONG could
// stand for it.
LONG CVariantHelper::VariantToLong(const VARIANT& var) {
    Converted number(var, VT_I4);
    if (FAILED(number.hr)) throw _com_error(number.hr);
    return number.value.lVal;
}

double CVariantHelper::VariantToDouble(const VARIANT& var) {
    Converted number(var, VT_R8);
    if (FAILED(number.hr)) throw _com_error(number.hr);
    return number.value.dblVal;
}

// The var passed in must be initialised, since its old content is cleared first. A null pszText is
// converted as an empty string.
HRESULT CVariantHelper::StringToVariant(LPCWSTR pszText, VARTYPE vt, VARIANT& var) {
    VariantClear(&var);
    std::memset(&var, 0, sizeof var);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(pszText ? pszText : L"");
    if (text.bstrVal == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    if (vt == VT_BSTR) {
        // After this assignment var owns the BSTR, so text must not be cleared on this path.
        var = text;  // hands the string over
        return S_OK;
    }
    hr = VariantChangeType(&var, &text, 0, vt);
    VariantClear(&text);
    // Leaves var as VT_EMPTY after a failure, since that type has the value 0.
    if (FAILED(hr)) std::memset(&var, 0, sizeof var);
    return hr;
}
