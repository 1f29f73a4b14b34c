// The compiler's COM support: _bstr_t (a shared, reference-counted BSTR) and _variant_t (a
// VARIANT that cleans up after itself). Failures throw _com_error (comdef.h).
//
// Integer sizes: LONG is int here, and the native long is 64 bits (the same type as LONGLONG).
// A long becomes VT_I4 when its value fits in 32 bits and VT_I8 otherwise; reading a variant as
// long reads any integer up to 64 bits. int and LONG are VT_I4.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include <cstddef>

class _com_error;
class _variant_t;

[[noreturn]] void __stdcall _com_issue_error(HRESULT hr);
[[noreturn]] void __stdcall _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid);
[[noreturn]] void __stdcall _com_raise_error(HRESULT hr, IErrorInfo* perrinfo = nullptr);

namespace _com_util {
// Narrow text is UTF-8. The string from ConvertBSTRToString is freed with delete[].
KR_EXPORT BSTR __stdcall ConvertStringToBSTR(const char* pSrc);
KR_EXPORT char* __stdcall ConvertBSTRToString(BSTR pSrc);
inline void CheckError(HRESULT hr) {
    if (FAILED(hr)) _com_issue_error(hr);
}
}  // namespace _com_util

class KR_EXPORT _bstr_t {
public:
    _bstr_t() noexcept : m_Data(nullptr) {}
    _bstr_t(const _bstr_t& s) noexcept;
    _bstr_t(_bstr_t&& s) noexcept : m_Data(s.m_Data) { s.m_Data = nullptr; }
    _bstr_t(const char* s);
    _bstr_t(const wchar_t* s);
    _bstr_t(const _variant_t& var);
    _bstr_t(BSTR bstr, bool fCopy);  // fCopy false: takes the BSTR over
    ~_bstr_t() noexcept;

    _bstr_t& operator=(const _bstr_t& s) noexcept;
    _bstr_t& operator=(_bstr_t&& s) noexcept;
    _bstr_t& operator=(const char* s);
    _bstr_t& operator=(const wchar_t* s);
    _bstr_t& operator=(const _variant_t& var);

    _bstr_t& operator+=(const _bstr_t& s);
    _bstr_t operator+(const _bstr_t& s) const;
    friend KR_EXPORT _bstr_t operator+(const char* s1, const _bstr_t& s2);
    friend KR_EXPORT _bstr_t operator+(const wchar_t* s1, const _bstr_t& s2);

    operator const wchar_t*() const noexcept;
    operator wchar_t*() const noexcept;
    operator const char*() const;  // UTF-8, kept with the string
    operator char*() const;

    // True when there is no string at all (an empty but allocated string is not "!").
    bool operator!() const noexcept;
    // Comparisons by characters; a null and an empty string are equal.
    bool operator==(const _bstr_t& s) const noexcept { return Compare(s) == 0; }
    bool operator!=(const _bstr_t& s) const noexcept { return Compare(s) != 0; }
    bool operator<(const _bstr_t& s) const noexcept { return Compare(s) < 0; }
    bool operator>(const _bstr_t& s) const noexcept { return Compare(s) > 0; }
    bool operator<=(const _bstr_t& s) const noexcept { return Compare(s) <= 0; }
    bool operator>=(const _bstr_t& s) const noexcept { return Compare(s) >= 0; }
    bool operator==(const wchar_t* s) const noexcept { return Compare(s) == 0; }
    bool operator!=(const wchar_t* s) const noexcept { return Compare(s) != 0; }

    BSTR copy(bool fCopy = true) const;  // a new BSTR (fCopy) or the string itself
    unsigned int length() const noexcept;
    void Assign(BSTR s);
    BSTR& GetBSTR();     // the string itself (allocates an empty one when there is none)
    BSTR* GetAddress();  // frees the string and hands out the place for a new one
    void Attach(BSTR s);
    BSTR Detach() noexcept;

    class Data_t;

private:
    int Compare(const _bstr_t& s) const noexcept;
    int Compare(const wchar_t* s) const noexcept;
    void Release() noexcept;
    Data_t* m_Data;
};

class KR_EXPORT _variant_t : public ::tagVARIANT {
public:
    _variant_t() noexcept { ::VariantInit(this); }
    _variant_t(const VARIANT& varSrc);
    _variant_t(const VARIANT* pSrc);
    _variant_t(const _variant_t& varSrc);
    _variant_t(_variant_t&& varSrc) noexcept;
    _variant_t(VARIANT& varSrc, bool fCopy);        // fCopy false: takes the value over
    _variant_t(short sSrc, VARTYPE vtSrc = VT_I2);  // VT_I2 or VT_BOOL
    _variant_t(int iSrc) noexcept;                  // VT_I4
    _variant_t(int iSrc, VARTYPE vtSrc);            // VT_I4, VT_INT, VT_ERROR or VT_BOOL
    _variant_t(long lSrc) noexcept;                 // VT_I4 when it fits, else VT_I8
    _variant_t(long lSrc, VARTYPE vtSrc);           // VT_I4, VT_I8, VT_ERROR or VT_BOOL
    _variant_t(long long llSrc) noexcept;           // VT_I8
    _variant_t(float fltSrc) noexcept;
    _variant_t(double dblSrc, VARTYPE vtSrc = VT_R8);  // VT_R8 or VT_DATE
    _variant_t(const CY& cySrc) noexcept;
    _variant_t(const _bstr_t& bstrSrc);
    _variant_t(const wchar_t* pSrc);
    _variant_t(const char* pSrc);
    _variant_t(IDispatch* pSrc, bool fAddRef = true) noexcept;
    _variant_t(bool boolSrc) noexcept;
    _variant_t(IUnknown* pSrc, bool fAddRef = true) noexcept;
    _variant_t(const DECIMAL& decSrc) noexcept;
    _variant_t(unsigned char bSrc) noexcept;
    _variant_t(char cSrc) noexcept;
    _variant_t(signed char cSrc) noexcept;
    _variant_t(unsigned short usSrc) noexcept;
    _variant_t(unsigned int uiSrc) noexcept;         // VT_UI4
    _variant_t(unsigned long ulSrc) noexcept;        // VT_UI4 when it fits, else VT_UI8
    _variant_t(unsigned long long ullSrc) noexcept;  // VT_UI8
    ~_variant_t() noexcept { ::VariantClear(this); }

    // Each conversion works on a copy (ChangeType); failure throws _com_error.
    operator short() const;
    operator int() const;
    operator long() const;
    operator long long() const;
    operator float() const;
    operator double() const;
    operator CY() const;
    operator bool() const;
    operator DECIMAL() const;
    operator unsigned char() const;
    operator char() const;
    operator unsigned short() const;
    operator unsigned int() const;
    operator unsigned long() const;
    operator unsigned long long() const;
    // As on Windows the extracted interface carries a reference the caller releases.
    operator IDispatch*() const;
    operator IUnknown*() const;

    _variant_t& operator=(const VARIANT& varSrc);
    _variant_t& operator=(const VARIANT* pSrc);
    _variant_t& operator=(const _variant_t& varSrc);
    _variant_t& operator=(_variant_t&& varSrc) noexcept;
    _variant_t& operator=(short sSrc);
    _variant_t& operator=(int iSrc);
    _variant_t& operator=(long lSrc);
    _variant_t& operator=(long long llSrc);
    _variant_t& operator=(float fltSrc);
    _variant_t& operator=(double dblSrc);
    _variant_t& operator=(const CY& cySrc);
    _variant_t& operator=(const _bstr_t& bstrSrc);
    _variant_t& operator=(const wchar_t* pSrc);
    _variant_t& operator=(const char* pSrc);
    _variant_t& operator=(IDispatch* pSrc);
    _variant_t& operator=(bool boolSrc);
    _variant_t& operator=(IUnknown* pSrc);
    _variant_t& operator=(const DECIMAL& decSrc);
    _variant_t& operator=(unsigned char bSrc);
    _variant_t& operator=(char cSrc);
    _variant_t& operator=(unsigned short usSrc);
    _variant_t& operator=(unsigned int uiSrc);
    _variant_t& operator=(unsigned long ulSrc);
    _variant_t& operator=(unsigned long long ullSrc);

    // Same type and same value (strings by characters, objects by pointer).
    bool operator==(const VARIANT& varSrc) const noexcept;
    bool operator==(const VARIANT* pSrc) const noexcept;
    bool operator!=(const VARIANT& varSrc) const noexcept { return !(*this == varSrc); }
    bool operator!=(const VARIANT* pSrc) const noexcept { return !(*this == pSrc); }

    void Clear();
    void Attach(VARIANT& varSrc);
    VARIANT Detach();
    VARIANT& GetVARIANT() noexcept { return *this; }
    VARIANT* GetAddress();  // clears, then hands out the place for a new value
    void ChangeType(VARTYPE vartype, const _variant_t* pSrc = nullptr);
    void SetString(const char* pSrc);

private:
    _variant_t Converted(VARTYPE vt) const;
};

// The "missing optional argument" value: VT_ERROR with DISP_E_PARAMNOTFOUND.
extern KR_EXPORT _variant_t vtMissing;
