// Interface ids of the root interfaces and the text form of GUIDs.
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <random>

#include "host/com/ClassRegistry.h"

// Converts GUIDs to and from their braced text form, makes new random ones, and defines the root
// interface ids as linkable constants. Parsing goes through ParseBraced, which checks the shape of
// the text before Hex reads each group of digits; CLSIDFromString falls back to a ProgID lookup
// when the text does not open with a brace. Formatting ends in StringFromGUID2, for which
// AllocatedText supplies the buffer.
EXTERN_C const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// A namespace-scope const has internal linkage in C++ by default; EXTERN_C makes these ids visible
// to other translation units.
EXTERN_C const IID IID_IUnknown = __uuidof(IUnknown);
EXTERN_C const IID IID_IClassFactory = __uuidof(IClassFactory);
EXTERN_C const IID IID_IDispatch = __uuidof(IDispatch);
EXTERN_C const IID IID_ITypeInfo = __uuidof(ITypeInfo);
EXTERN_C const IID IID_IErrorInfo = __uuidof(IErrorInfo);
EXTERN_C const IID IID_IEnumVARIANT = __uuidof(IEnumVARIANT);
EXTERN_C const IID IID_IRunnableObject = __uuidof(IRunnableObject);

namespace {

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Reads exactly count digits, most significant first: "1F" gives 1 * 16 + 15 = 31. A terminator
// inside the range is not a digit, so it ends the read with false.
bool Hex(const wchar_t* s, int count, unsigned long long& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = HexValue(s[i]);
        if (digit < 0) return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
bool ParseBraced(const wchar_t* s, GUID& g) {
    // The length is tested first, so the fixed positions up to s[37] exist when they are read.
    if (std::wcslen(s) != 38 || s[0] != L'{' || s[37] != L'}' || s[9] != L'-' || s[14] != L'-' ||
        s[19] != L'-' || s[24] != L'-')
        return false;
    unsigned long long v;
    // A later group can still fail after g is partly filled, so callers parse into a local and
    // copy it out only on success.
    if (!Hex(s + 1, 8, v)) return false;
    g.Data1 = static_cast<DWORD>(v);
    if (!Hex(s + 10, 4, v)) return false;
    g.Data2 = static_cast<WORD>(v);
    if (!Hex(s + 15, 4, v)) return false;
    g.Data3 = static_cast<WORD>(v);
    for (int i = 0; i < 2; ++i) {
        if (!Hex(s + 20 + 2 * i, 2, v)) return false;
        g.Data4[i] = static_cast<BYTE>(v);
    }
    // Starts at 25 because position 24 is the dash that splits Data4 after its second byte.
    for (int i = 0; i < 6; ++i) {
        if (!Hex(s + 25 + 2 * i, 2, v)) return false;
        g.Data4[2 + i] = static_cast<BYTE>(v);
    }
    return true;
}

// The caller owns the text and frees it with CoTaskMemFree.
HRESULT AllocatedText(REFGUID guid, LPOLESTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (*out == nullptr) return E_OUTOFMEMORY;
    StringFromGUID2(guid, *out, 39);
    return S_OK;
}

}  // namespace

STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (pclsid == nullptr) return E_INVALIDARG;
    if (lpsz == nullptr) {
        *pclsid = GUID_NULL;
        return S_OK;
    }
    GUID g;
    if (ParseBraced(lpsz, g)) {
        *pclsid = g;
        return S_OK;
    }
    // Text that opens with a brace is never tried as a ProgID; a malformed one fails straight away
    // with a null id.
    if (lpsz[0] != L'{' && SUCCEEDED(CLSIDFromProgID(lpsz, pclsid))) return S_OK;
    *pclsid = GUID_NULL;
    return CO_E_CLASSSTRING;
}

STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    if (lpiid == nullptr) return E_INVALIDARG;
    if (lpsz == nullptr) {
        *lpiid = GUID_NULL;
        return S_OK;
    }
    GUID g;
    // Unlike CLSIDFromString, this takes no ProgID and leaves the output untouched on failure.
    if (!ParseBraced(lpsz, g)) return E_INVALIDARG;
    *lpiid = g;
    return S_OK;
}

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (lpszProgID == nullptr || lpclsid == nullptr) return E_INVALIDARG;
    return KrClassOfProgId(lpszProgID, *lpclsid) ? S_OK : CO_E_CLASSSTRING;
}

STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    // 39 is the 38 visible characters plus the terminator; a smaller buffer gets nothing written
    // and the answer 0.
    if (lpsz == nullptr || cchMax < 39) return 0;
    std::swprintf(lpsz, static_cast<size_t>(cchMax), L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(rguid.Data1), rguid.Data2, rguid.Data3, rguid.Data4[0],
                  rguid.Data4[1], rguid.Data4[2], rguid.Data4[3], rguid.Data4[4], rguid.Data4[5],
                  rguid.Data4[6], rguid.Data4[7]);
    return 39;
}

STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) { return AllocatedText(rclsid, lplpsz); }

STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz) { return AllocatedText(rclsid, lplpsz); }

STDAPI CoCreateGuid(GUID* pguid) {
    if (pguid == nullptr) return E_INVALIDARG;
    std::random_device device;
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 4) {
        unsigned value = device();
        std::memcpy(bytes + i, &value, 4);
    }
    std::memcpy(&pguid->Data1, bytes, 4);
    std::memcpy(&pguid->Data2, bytes + 4, 2);
    std::memcpy(&pguid->Data3, bytes + 6, 2);
    std::memcpy(pguid->Data4, bytes + 8, 8);
    // Replaces just the top four bits: 0xABCD becomes 0x4BCD.
    pguid->Data3 = static_cast<WORD>((pguid->Data3 & 0x0FFF) | 0x4000);    // version 4 (random)
    pguid->Data4[0] = static_cast<BYTE>((pguid->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return S_OK;
}
