// GUIDs, interface ids and the root interfaces IUnknown and IClassFactory.
//
// GCC has no __uuidof. Every interface gets its id through KrIid<I>, which the header that declares
// the interface specialises with KR_DEFINE_IID(I, "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"); __uuidof(I)
// then reads it. A malformed id text is a compile error.
#pragma once

#include <type_traits>

#include "windef.h"
#include "winerror.h"

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID* LPCGUID;

#define REFGUID const GUID&
#define REFIID const IID&
#define REFCLSID const CLSID&
#define REFFMTID const FMTID&

// IsEqualGUID reads a GUID as two 8-byte halves, so the size must be exactly 16: a larger struct
// would leave bytes uncompared, a smaller one would be read past its end.
static_assert(sizeof(GUID) == 16);
// The 16 bytes compared as two words.
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    // Copied with memcpy because a GUID is aligned only for its DWORD, and reading it through a
    // wider integer pointer would break the aliasing rules.
    unsigned long long a0, a1, b0, b1;
    __builtin_memcpy(&a0, &a, 8);
    __builtin_memcpy(&a1, reinterpret_cast<const char*>(&a) + 8, 8);
    __builtin_memcpy(&b0, &b, 8);
    __builtin_memcpy(&b1, reinterpret_cast<const char*>(&b) + 8, 8);
    // An XOR is 0 only when its two halves match, and the OR keeps every differing bit, so one
    // test covers all 16 bytes.
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}
inline bool InlineIsEqualGUID(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

namespace KrGuidDetail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A throw cannot be part of a constant expression, so reaching it while an id is being parsed
    // stops the build.
    throw "KR_DEFINE_IID: not a hex digit";
}
constexpr unsigned long long Hex(const char* s, int count) {
    unsigned long long v = 0;
    for (int i = 0; i < count; ++i) v = v * 16 + HexDigit(s[i]);
    return v;
}
}  // namespace KrGuidDetail

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (no braces) at compile time.
template <size_t N>
consteval GUID KrParseGuid(const char (&s)[N]) {
    using namespace KrGuidDetail;
    // 36 characters plus the closing 0 make 37. The length is tested first, so a shorter literal
    // is rejected before s[23] is read.
    if (N != 37 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        throw "KR_DEFINE_IID: expected XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
    GUID g{};
    // The first three groups are stored as numbers in the host's byte order; the last two go into
    // Data4 byte by byte, in text order.
    g.Data1 = static_cast<DWORD>(Hex(s, 8));
    g.Data2 = static_cast<WORD>(Hex(s + 9, 4));
    g.Data3 = static_cast<WORD>(Hex(s + 14, 4));
    g.Data4[0] = static_cast<BYTE>(Hex(s + 19, 2));
    g.Data4[1] = static_cast<BYTE>(Hex(s + 21, 2));
    // The last group starts at s[24]: i = 0 reads s[24] and s[25] into Data4[2], i = 5 reads s[34]
    // and s[35] into Data4[7].
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<BYTE>(Hex(s + 24 + 2 * i, 2));
    return g;
}

// The general template has no definition, so __uuidof of an interface without its own
// specialisation does not compile.
template <class T>
struct KrIid;  // specialised per interface by KR_DEFINE_IID

#define KR_DEFINE_IID(Interface, text)                      \
    template <>                                             \
    struct KrIid<Interface> {                               \
        static constexpr GUID id = KrParseGuid(text);       \
        static constexpr const GUID& value() { return id; } \
    }

#define __uuidof(T) (KrIid<std::remove_cv_t<T>>::value())

#define DECLSPEC_UUID(x)
#define DECLSPEC_NOVTABLE
// The id text is dropped here, so an interface declared this way still needs KR_DEFINE_IID before
// __uuidof accepts it.
#define MIDL_INTERFACE(x) struct
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#ifndef EXTERN_C
#define EXTERN_C extern "C"
#endif

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

    // Takes the id from the pointer's type, so the two cannot disagree. A class that declares its
    // own QueryInterface hides this overload; call it through an interface pointer there.
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

protected:
    // Protected and not virtual: deleting through an IUnknown pointer does not compile, and the
    // destructor adds no entry to the virtual table.
    ~IUnknown() = default;  // objects go away through Release
};
typedef IUnknown* LPUNKNOWN;
KR_DEFINE_IID(IUnknown, "00000000-0000-0000-C000-000000000046");

struct IClassFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};
typedef IClassFactory* LPCLASSFACTORY;
KR_DEFINE_IID(IClassFactory, "00000001-0000-0000-C000-000000000046");

EXTERN_C const IID IID_IUnknown;
EXTERN_C const IID IID_IClassFactory;
EXTERN_C const GUID GUID_NULL;
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL
