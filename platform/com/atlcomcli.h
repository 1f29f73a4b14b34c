// ATL's COM client classes: CComPtr, CComQIPtr, CComBSTR and CComVariant. Header-only, as in ATL.
// Calling through an empty CComPtr is a programming error (ATLASSERT), unlike _com_ptr_t, which
// throws. Failures of CComBSTR's operators throw CAtlException.
#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <stringapiset.h>

#include <cassert>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <memory>
#include <type_traits>
#include <utility>

#ifndef ATLASSERT
// Owning wrappers for three COM resources: a counted interface pointer, a BSTR and the contents of
// a VARIANT. Their destructors give the resource back, copies take a reference or duplicate the
// data, and moves empty the source. Attach takes over a resource the caller owned and Detach hands
// it out, neither adding a reference nor copying. Replacements are mostly built before the old
// value is freed, so a source that depends on the old value still works. CComVariant uses CComBSTR
// to convert narrow text and turns its exceptions into an error value.
#define ATLASSERT(expr) assert(expr)
#endif
#ifndef ATLVERIFY
// Still evaluates the expression, so side effects inside it are kept; the result is dropped.
#define ATLVERIFY(expr) ((void)(expr))
#endif
#ifndef ATLTRACE
// The arguments vanish in preprocessing and are not evaluated.
#define ATLTRACE(...) ((void)0)
#endif
#define ATL_NO_VTABLE

namespace ATL {

class CAtlException {
public:
    CAtlException(HRESULT hr = E_FAIL) noexcept : m_hr(hr) {}
    operator HRESULT() const noexcept { return m_hr; }
    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr) { throw CAtlException(hr); }

#ifndef ATLENSURE
// The do/while wrapper makes the macro a single statement, so it can stand before an else.
#define ATLENSURE(expr)                       \
    do {                                      \
        if (!(expr)) ::ATL::AtlThrow(E_FAIL); \
    } while (0)
#endif
#ifndef ATLENSURE_THROW
#define ATLENSURE_THROW(expr, hr)         \
    do {                                  \
        if (!(expr)) ::ATL::AtlThrow(hr); \
    } while (0)
#endif

// --- CComPtr ----------------------------------------------------------------------------------

template <class T>
class CComPtr {
public:
    typedef T _PtrClass;

    CComPtr() noexcept : p(nullptr) {}
    // Also for NULL, 0 and nullptr: one pointer overload keeps "p = NULL" unambiguous.
    CComPtr(T* lp) noexcept : p(lp) {
        if (p != nullptr) p->AddRef();
    }
    CComPtr(const CComPtr& lp) noexcept : CComPtr(lp.p) {}
    // The reference changes hands without AddRef or Release, which is why the source must be
    // nulled.
    CComPtr(CComPtr&& lp) noexcept : p(lp.p) { lp.p = nullptr; }
    // Accepts pointers that convert implicitly, such as derived to base interface, and asks the
    // object nothing. Assignment from another interface type goes through QueryInterface instead.
    template <class Q>
    requires(!std::is_same_v<Q, T> && std::is_convertible_v<Q*, T*>) CComPtr(const CComPtr<Q>& lp)
    noexcept : CComPtr(static_cast<T*>(lp.p)) {}
    ~CComPtr() noexcept {
        if (p != nullptr) p->Release();
    }

    T* operator=(T* lp) noexcept {
        if (p != lp) {
            // held takes a reference to the new object before the old one is let go, and its
            // destructor releases the old one after the swap. Releasing first could destroy the
            // new object if the old one was what kept it alive.
            CComPtr held(lp);
            std::swap(p, held.p);
        }
        return p;
    }
    T* operator=(const CComPtr& lp) noexcept { return *this = lp.p; }
    CComPtr& operator=(CComPtr&& lp) noexcept {
        if (this != std::addressof(lp)) {
            // gone releases the old object at the end of the block, when both pointers already
            // have their final values. Code run by that release then sees a consistent state.
            CComPtr gone(std::move(*this));
            p = lp.p;
            lp.p = nullptr;
        }
        return *this;
    }
    // From a pointer to another interface: QueryInterface (empty when the object does not offer it).
    template <class Q>
    requires(!std::is_same_v<Q, T>) T* operator=(const CComPtr<Q>& lp) noexcept {
        // The query writes into fresh, which releases the old pointer after the swap. A null
        // source or a refused interface leaves this pointer empty; the old value is not kept.
        CComPtr fresh;
        if (lp.p != nullptr) lp.p->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&fresh.p));
        std::swap(p, fresh.p);
        return p;
    }

    operator T*() const noexcept { return p; }
    T& operator*() const {
        ATLASSERT(p != nullptr);
        return *p;
    }
    // For an [out] argument: whatever was held is released first, so nothing leaks.
    T** operator&() noexcept {
        Release();
        return &p;
    }
    T* operator->() const noexcept {
        ATLASSERT(p != nullptr);
        return p;
    }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator<(T* pT) const noexcept { return p < pT; }
    bool operator==(T* pT) const noexcept { return p == pT; }  // also NULL and nullptr
    bool operator==(const CComPtr& other) const noexcept { return p == other.p; }

    void Release() noexcept {
        T* old = p;
        if (old != nullptr) {
            // Cleared before the call, because Release may run a destructor that comes back to
            // this pointer; it then finds it empty and does not release twice.
            p = nullptr;
            old->Release();
        }
    }
    // Same object, compared through IUnknown.
    bool IsEqualObject(IUnknown* pOther) const noexcept {
        if (p == nullptr && pOther == nullptr) return true;
        if (p == nullptr || pOther == nullptr) return false;
        // COM guarantees one identity pointer per object only for IUnknown; two other interface
        // pointers of the same object may differ. Both queries add a reference, so both results
        // are released below.
        IUnknown* mine = nullptr;
        IUnknown* theirs = nullptr;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
        pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
        bool same = mine == theirs;
        if (mine) mine->Release();
        if (theirs) theirs->Release();
        return same;
    }
    // Takes over the caller's reference, so there is no AddRef; the caller must not release it
    // afterwards.
    void Attach(T* p2) noexcept {
        if (p != nullptr && p != p2) p->Release();
        p = p2;
    }
    T* Detach() noexcept {
        T* pt = p;
        p = nullptr;
        return pt;
    }
    // The caller receives a reference of its own and must release it. An empty pointer yields null
    // and S_OK.
    HRESULT CopyTo(T** ppT) const noexcept {
        if (ppT == nullptr) return E_POINTER;
        *ppT = p;
        if (p != nullptr) p->AddRef();
        return S_OK;
    }
    HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = nullptr,
                             DWORD dwClsContext = CLSCTX_ALL) noexcept {
        ATLASSERT(p == nullptr);
        // Where assert is compiled out, this drops a pointer still held before p is overwritten.
        Release();
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T), reinterpret_cast<void**>(&p));
    }
    HRESULT CoCreateInstance(LPCOLESTR szProgID, LPUNKNOWN pUnkOuter = nullptr,
                             DWORD dwClsContext = CLSCTX_ALL) noexcept {
        // Resolves the ProgID to a class id first; if that fails, its error is returned and the
        // held pointer is untouched.
        CLSID clsid;
        HRESULT hr = ::CLSIDFromProgID(szProgID, &clsid);
        if (FAILED(hr)) return hr;
        return CoCreateInstance(clsid, pUnkOuter, dwClsContext);
    }
    // The output is nulled before the query, so an empty source leaves null behind along with
    // E_POINTER. On success the caller owns the reference.
    template <class Q>
    HRESULT QueryInterface(Q** pp) const noexcept {
        ATLASSERT(pp != nullptr);
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        if (p == nullptr) return E_POINTER;
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    T* p;
};

// --- CComQIPtr --------------------------------------------------------------------------------

template <class T, const IID* piid = &KrIid<T>::id>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept {}
    CComQIPtr(T* lp) noexcept : CComPtr<T>(lp) {}
    CComQIPtr(const CComQIPtr& lp) noexcept : CComPtr<T>(lp.p) {}
    // Starts empty and stays so if the object lacks the interface; success already includes the
    // reference. Excluded when T is IUnknown, since the signature would then equal that of the T*
    // constructor.
    CComQIPtr(IUnknown* lp) noexcept requires(!std::is_same_v<T, IUnknown>) {
        if (lp != nullptr) lp->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
    }

    T* operator=(T* lp) noexcept { return CComPtr<T>::operator=(lp); }
    T* operator=(const CComQIPtr& lp) noexcept { return CComPtr<T>::operator=(lp.p); }
    T* operator=(IUnknown* lp) noexcept requires(!std::is_same_v<T, IUnknown>) {
        // The old pointer moves into fresh and is released on return, even when the query found
        // nothing and this pointer ends up empty.
        CComQIPtr fresh(lp);
        std::swap(this->p, fresh.p);
        return this->p;
    }
};

// --- CComBSTR ---------------------------------------------------------------------------------

class CComBSTR {
public:
    CComBSTR() noexcept : m_str(nullptr) {}
    CComBSTR(std::nullptr_t) noexcept : m_str(nullptr) {}
    // Reserves nSize characters with unset contents for the caller to fill, plus a terminator.
    // Zero leaves m_str null.
    explicit CComBSTR(int nSize) : m_str(nullptr) {
        if (nSize < 0) AtlThrow(E_INVALIDARG);
        if (nSize > 0) m_str = Checked(::SysAllocStringLen(nullptr, static_cast<UINT>(nSize)));
    }
    CComBSTR(int nSize, LPCOLESTR sz) : m_str(nullptr) {
        if (nSize < 0) AtlThrow(E_INVALIDARG);
        // sz must offer at least nSize readable characters, as no terminator is looked for. With
        // nSize 0 a non-null sz gives an allocated empty string, while a null sz gives null.
        if (nSize > 0 || sz != nullptr) m_str = Checked(::SysAllocStringLen(sz, static_cast<UINT>(nSize)));
    }
    CComBSTR(LPCOLESTR pSrc) : m_str(nullptr) {
        if (pSrc != nullptr) m_str = Checked(::SysAllocString(pSrc));
    }
    CComBSTR(LPCSTR pSrc) : m_str(FromNarrow(pSrc)) {}  // UTF-8
    CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {
        // Copy returns null both for a null source and for a failed allocation; testing the source
        // tells them apart.
        if (src.m_str != nullptr && m_str == nullptr) AtlThrow(E_OUTOFMEMORY);
    }
    CComBSTR(CComBSTR&& src) noexcept : m_str(src.m_str) { src.m_str = nullptr; }
    CComBSTR(REFGUID guid) : m_str(nullptr) {
        // A GUID in braces takes 38 characters and a terminator, so 64 is ample.
        OLECHAR text[64];
        ::StringFromGUID2(guid, text, 64);
        m_str = Checked(::SysAllocString(text));
    }
    ~CComBSTR() noexcept { ::SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& src) {
        if (m_str != src.m_str) {
            // The copy is made and checked before the old string is freed, so a throw leaves this
            // object as it was.
            BSTR copy = src.Copy();
            if (src.m_str != nullptr && copy == nullptr) AtlThrow(E_OUTOFMEMORY);
            ::SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& src) noexcept {
        if (this != std::addressof(src)) {
            ::SysFreeString(m_str);
            m_str = src.m_str;
            src.m_str = nullptr;
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR pSrc) {
        if (pSrc != m_str) {
            // pSrc may point into the current string, as in s = s.m_str + 1, so it is copied
            // before the free. Assigning m_str itself changes nothing.
            BSTR copy = pSrc != nullptr ? Checked(::SysAllocString(pSrc)) : nullptr;
            ::SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(LPCSTR pSrc) {
        BSTR copy = FromNarrow(pSrc);
        ::SysFreeString(m_str);
        m_str = copy;
        return *this;
    }

    unsigned int Length() const noexcept { return ::SysStringLen(m_str); }
    unsigned int ByteLength() const noexcept { return ::SysStringByteLen(m_str); }
    operator BSTR() const noexcept { return m_str; }
    // The address of the string itself, as in ATL: what it held is not freed (it may be an
    // [in, out] argument).
    BSTR* operator&() noexcept { return &m_str; }

    // Copies by byte count, which keeps embedded nulls and an odd trailing byte that a character
    // count would lose. Null means an empty source or a failed allocation; callers check m_str to
    // decide which.
    BSTR Copy() const noexcept {
        if (m_str == nullptr) return nullptr;
        return ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_str), ::SysStringByteLen(m_str));
    }
    HRESULT CopyTo(BSTR* pbstr) const noexcept {
        if (pbstr == nullptr) return E_POINTER;
        *pbstr = Copy();
        return (*pbstr == nullptr && m_str != nullptr) ? E_OUTOFMEMORY : S_OK;
    }
    // Overwrites the destination without clearing it, so it should hold nothing that needs
    // freeing. If the allocation fails it is left as VT_BSTR with a null string.
    HRESULT CopyTo(VARIANT* pvarDest) const noexcept {
        if (pvarDest == nullptr) return E_POINTER;
        pvarDest->vt = VT_BSTR;
        pvarDest->bstrVal = Copy();
        return (pvarDest->bstrVal == nullptr && m_str != nullptr) ? E_OUTOFMEMORY : S_OK;
    }
    // Becomes the owner of src, which must therefore be a real BSTR that nobody else frees.
    void Attach(BSTR src) noexcept {
        if (m_str != src) {
            ::SysFreeString(m_str);
            m_str = src;
        }
    }
    BSTR Detach() noexcept {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    void Empty() noexcept {
        ::SysFreeString(m_str);
        m_str = nullptr;
    }
    bool operator!() const noexcept { return m_str == nullptr; }

    HRESULT Append(const CComBSTR& bstrSrc) noexcept { return AppendBSTR(bstrSrc.m_str); }
    HRESULT Append(LPCOLESTR lpsz) noexcept {
        return lpsz == nullptr ? S_OK : Append(lpsz, static_cast<int>(std::wcslen(lpsz)));
    }
    // Appends exactly nLen characters, embedded nulls included. With nLen 0 a new string is still
    // built, so appending L"" to a null string leaves an allocated empty one. On failure the old
    // text stays.
    HRESULT Append(LPCOLESTR lpsz, int nLen) noexcept {
        if (nLen < 0) return E_INVALIDARG;
        if (lpsz == nullptr && nLen > 0) return E_INVALIDARG;
        UINT mine = Length();
        // Built in a new string first: lpsz may point into this one.
        BSTR joined = ::SysAllocStringLen(nullptr, mine + static_cast<UINT>(nLen));
        if (joined == nullptr) return E_OUTOFMEMORY;
        if (mine > 0) std::wmemcpy(joined, m_str, mine);
        // With 3 characters held and 2 added, 5 are allocated and the new ones go to index 3; the
        // allocation supplies the terminator.
        if (nLen > 0) std::wmemcpy(joined + mine, lpsz, static_cast<size_t>(nLen));
        ::SysFreeString(m_str);
        m_str = joined;
        return S_OK;
    }
    HRESULT Append(wchar_t ch) noexcept { return Append(&ch, 1); }
    HRESULT Append(char ch) noexcept {
        // Going through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes U+00E9. This
        // widens one byte and does no UTF-8 decoding, unlike the narrow constructor.
        wchar_t wide = static_cast<unsigned char>(ch);
        return Append(&wide, 1);
    }
    HRESULT AppendBSTR(BSTR p) noexcept {
        if (p == nullptr) return S_OK;
        // The stored length is used rather than a search for a terminator, so embedded nulls
        // survive. Passing this object's own string works, because Append reads it before freeing
        // it.
        return Append(p, static_cast<int>(::SysStringLen(p)));
    }
    // Here lengths count bytes, not characters, and the data is joined without conversion. The
    // result may have an odd byte length.
    HRESULT AppendBytes(const char* lpsz, int nLen) noexcept {
        if (nLen < 0 || (lpsz == nullptr && nLen > 0)) return E_INVALIDARG;
        UINT mine = ByteLength();
        BSTR joined = ::SysAllocStringByteLen(nullptr, mine + static_cast<UINT>(nLen));
        if (joined == nullptr) return E_OUTOFMEMORY;
        if (mine > 0) std::memcpy(joined, m_str, mine);
        if (nLen > 0) std::memcpy(reinterpret_cast<char*>(joined) + mine, lpsz, static_cast<size_t>(nLen));
        ::SysFreeString(m_str);
        m_str = joined;
        return S_OK;
    }
    // Reports failure by return code where operator= throws, and keeps the old string in that
    // case.
    HRESULT AssignBSTR(const BSTR bstrSrc) noexcept {
        if (bstrSrc == m_str) return S_OK;
        BSTR copy = nullptr;
        if (bstrSrc != nullptr) {
            copy = ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bstrSrc), ::SysStringByteLen(bstrSrc));
            if (copy == nullptr) return E_OUTOFMEMORY;
        }
        ::SysFreeString(m_str);
        m_str = copy;
        return S_OK;
    }
    CComBSTR& operator+=(const CComBSTR& bstrSrc) {
        HRESULT hr = AppendBSTR(bstrSrc.m_str);
        if (FAILED(hr)) AtlThrow(hr);
        return *this;
    }
    CComBSTR& operator+=(LPCOLESTR pszSrc) {
        HRESULT hr = Append(pszSrc);
        if (FAILED(hr)) AtlThrow(hr);
        return *this;
    }

    // By characters; a null and an empty string are equal (so "== NULL" also holds for "").
    bool operator==(const CComBSTR& bstrSrc) const noexcept {
        return Compare(bstrSrc.m_str, bstrSrc.Length()) == 0;
    }
    bool operator==(LPCOLESTR pszSrc) const noexcept {
        return Compare(pszSrc, pszSrc ? static_cast<UINT>(std::wcslen(pszSrc)) : 0) == 0;
    }
    bool operator<(const CComBSTR& bstrSrc) const noexcept {
        return Compare(bstrSrc.m_str, bstrSrc.Length()) < 0;
    }
    bool operator<(LPCOLESTR pszSrc) const noexcept {
        return Compare(pszSrc, pszSrc ? static_cast<UINT>(std::wcslen(pszSrc)) : 0) < 0;
    }
    bool operator>(const CComBSTR& bstrSrc) const noexcept {
        return Compare(bstrSrc.m_str, bstrSrc.Length()) > 0;
    }
    bool operator>(LPCOLESTR pszSrc) const noexcept {
        return Compare(pszSrc, pszSrc ? static_cast<UINT>(std::wcslen(pszSrc)) : 0) > 0;
    }

    BSTR m_str;

private:
    // Turns a failed allocation into an exception. Pass it only results for which null cannot mean
    // a legitimate null string.
    static BSTR Checked(BSTR b) {
        if (b == nullptr) AtlThrow(E_OUTOFMEMORY);
        return b;
    }
    static BSTR FromNarrow(LPCSTR pSrc) {
        if (pSrc == nullptr) return nullptr;
        int length = static_cast<int>(std::strlen(pSrc));
        // MultiByteToWideChar rejects a zero length, so "" is handled here and becomes an
        // allocated empty string, while a null source stays null.
        if (length == 0) return Checked(::SysAllocStringLen(nullptr, 0));
        // The first call measures and the second fills. The length leaves out the terminator,
        // which SysAllocStringLen adds itself.
        int wide = ::MultiByteToWideChar(CP_UTF8, 0, pSrc, length, nullptr, 0);
        BSTR b = Checked(::SysAllocStringLen(nullptr, static_cast<UINT>(wide)));
        ::MultiByteToWideChar(CP_UTF8, 0, pSrc, length, b, wide);
        return b;
    }
    // Compares character values, with case and no locale. Over an equal common part the shorter
    // string is less: "ab" against "abc" compares 2 characters and gives -1. A null string has
    // length 0, so its pointer is not read.
    int Compare(const OLECHAR* other, UINT otherLength) const noexcept {
        UINT mine = Length();
        UINT n = mine < otherLength ? mine : otherLength;
        for (UINT i = 0; i < n; ++i)
            if (m_str[i] != other[i]) return m_str[i] < other[i] ? -1 : 1;
        return mine < otherLength ? -1 : mine > otherLength ? 1 : 0;
    }
};

// --- CComVariant ------------------------------------------------------------------------------

// A failed copy or conversion in a constructor leaves VT_ERROR with the HRESULT, as in ATL.
class CComVariant : public tagVARIANT {
public:
    CComVariant() noexcept { ::VariantInit(this); }
    CComVariant(const VARIANT& varSrc) noexcept {
        ::VariantInit(this);
        // VariantCopy clears its destination first, so the type must already be valid; hence the
        // VariantInit before it.
        InternalCopy(&varSrc);
    }
    CComVariant(const CComVariant& varSrc) noexcept {
        ::VariantInit(this);
        InternalCopy(&varSrc);
    }
    CComVariant(CComVariant&& varSrc) noexcept {
        // The bits move over with whatever they own, and resetting the source leaves a single
        // owner. Without that, both destructors would free the same string or object.
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&varSrc), sizeof(VARIANT));
        ::VariantInit(&varSrc);
    }
    CComVariant(LPCOLESTR lpszSrc) noexcept {
        ::VariantInit(this);
        *this = lpszSrc;
    }
    CComVariant(LPCSTR lpszSrc) noexcept {
        ::VariantInit(this);
        *this = lpszSrc;
    }
    CComVariant(const CComBSTR& bstrSrc) noexcept {
        ::VariantInit(this);
        *this = bstrSrc;
    }
    CComVariant(bool bSrc) noexcept {
        ::VariantInit(this);
        vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so the bool cannot be stored directly.
        boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
    }
    CComVariant(int nSrc, VARTYPE vtSrc = VT_I4) noexcept {
        ::VariantInit(this);
        // These types share the 32-bit storage written through lVal; another requested type leaves
        // an error value.
        if (vtSrc == VT_I4 || vtSrc == VT_INT || vtSrc == VT_ERROR) {
            vt = vtSrc;
            lVal = nSrc;
        } else {
            SetError(E_INVALIDARG);
        }
    }
    CComVariant(BYTE nSrc) noexcept {
        ::VariantInit(this);
        vt = VT_UI1;
        bVal = nSrc;
    }
    CComVariant(short nSrc) noexcept {
        ::VariantInit(this);
        vt = VT_I2;
        iVal = nSrc;
    }
    // The native long is 64 bits here: VT_I4 when the value fits, else VT_I8.
    CComVariant(long nSrc, VARTYPE vtSrc = VT_I4) noexcept {
        ::VariantInit(this);
        // 3000000000 exceeds INT32_MAX (2147483647), so with the default type it is stored as
        // VT_I8. An explicit VT_I8 is honoured even for small values, but VT_ERROR with a value
        // that does not fit becomes E_INVALIDARG.
        bool fits = nSrc >= INT32_MIN && nSrc <= INT32_MAX;
        if ((vtSrc == VT_I4 && !fits) || vtSrc == VT_I8) {
            vt = VT_I8;
            llVal = nSrc;
        } else if ((vtSrc == VT_I4 || vtSrc == VT_ERROR) && fits) {
            vt = vtSrc;
            lVal = static_cast<LONG>(nSrc);
        } else {
            SetError(E_INVALIDARG);
        }
    }
    CComVariant(long long nSrc) noexcept {
        ::VariantInit(this);
        vt = VT_I8;
        llVal = nSrc;
    }
    CComVariant(unsigned long long nSrc) noexcept {
        ::VariantInit(this);
        vt = VT_UI8;
        ullVal = nSrc;
    }
    CComVariant(float fltSrc) noexcept {
        ::VariantInit(this);
        vt = VT_R4;
        fltVal = fltSrc;
    }
    CComVariant(double dblSrc, VARTYPE vtSrc = VT_R8) noexcept {
        ::VariantInit(this);
        // A date is also held as a double, so both types use dblVal.
        if (vtSrc == VT_R8 || vtSrc == VT_DATE) {
            vt = vtSrc;
            dblVal = dblSrc;
        } else {
            SetError(E_INVALIDARG);
        }
    }
    CComVariant(CY cySrc) noexcept {
        ::VariantInit(this);
        vt = VT_CY;
        cyVal = cySrc;
    }
    CComVariant(IDispatch* pSrc) noexcept {
        ::VariantInit(this);
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        // VariantClear will release the object later, so a reference is taken now. A null pointer
        // keeps the type VT_DISPATCH.
        if (pSrc != nullptr) pSrc->AddRef();
    }
    CComVariant(IUnknown* pSrc) noexcept {
        ::VariantInit(this);
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        if (pSrc != nullptr) pSrc->AddRef();
    }
    CComVariant(char cSrc) noexcept {
        ::VariantInit(this);
        vt = VT_I1;
        cVal = cSrc;
    }
    CComVariant(unsigned short nSrc) noexcept {
        ::VariantInit(this);
        vt = VT_UI2;
        uiVal = nSrc;
    }
    CComVariant(unsigned int nSrc, VARTYPE vtSrc = VT_UI4) noexcept {
        ::VariantInit(this);
        if (vtSrc == VT_UI4 || vtSrc == VT_UINT) {
            vt = vtSrc;
            ulVal = nSrc;
        } else {
            SetError(E_INVALIDARG);
        }
    }
    // VT_UI4 when the value fits, else VT_UI8.
    CComVariant(unsigned long nSrc) noexcept {
        ::VariantInit(this);
        // 4294967295 still fits VT_UI4; 4294967296 becomes VT_UI8.
        if (nSrc <= UINT32_MAX) {
            vt = VT_UI4;
            ulVal = static_cast<ULONG>(nSrc);
        } else {
            vt = VT_UI8;
            ullVal = nSrc;
        }
    }
    CComVariant(const SAFEARRAY* pSrc) noexcept {
        ::VariantInit(this);
        SAFEARRAY* copy = nullptr;
        VARTYPE element = VT_EMPTY;
        // The element type is read first because the variant's type needs it: an array of VT_I4
        // (3) becomes VT_ARRAY | VT_I4, 0x2003. The casts are there because these functions take
        // non-const pointers.
        HRESULT hr = ::SafeArrayGetVartype(const_cast<SAFEARRAY*>(pSrc), &element);
        if (SUCCEEDED(hr)) hr = ::SafeArrayCopy(const_cast<SAFEARRAY*>(pSrc), &copy);
        if (FAILED(hr)) {
            SetError(hr);
            return;
        }
        vt = static_cast<VARTYPE>(VT_ARRAY | element);
        // The variant owns the copy; the caller keeps the original array.
        parray = copy;
    }
    ~CComVariant() noexcept { ::VariantClear(this); }

    CComVariant& operator=(const CComVariant& varSrc) noexcept {
        if (this != &varSrc) InternalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(CComVariant&& varSrc) noexcept {
        if (this != &varSrc) {
            ::VariantClear(this);
            std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&varSrc), sizeof(VARIANT));
            ::VariantInit(&varSrc);
        }
        return *this;
    }
    CComVariant& operator=(const VARIANT& varSrc) noexcept {
        if (static_cast<VARIANT*>(this) != &varSrc) InternalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(LPCOLESTR lpszSrc) noexcept {
        // Copied before the old value is cleared, since lpszSrc may point into the string held
        // now. A null source gives VT_BSTR with a null string, not VT_EMPTY.
        BSTR copy = lpszSrc != nullptr ? ::SysAllocString(lpszSrc) : nullptr;
        ReplaceWithString(copy, lpszSrc != nullptr);
        return *this;
    }
    CComVariant& operator=(LPCSTR lpszSrc) noexcept {
        CComBSTR wide;
        // The conversion can throw, and this function is noexcept, so an escaping exception would
        // end the program. It is stored as an error value instead.
        try {
            wide = lpszSrc;
        } catch (const CAtlException& e) {
            ::VariantClear(this);
            SetError(e);
            return *this;
        }
        // Detach passes ownership on, so wide's destructor has nothing left to free.
        ReplaceWithString(wide.Detach(), lpszSrc != nullptr);
        return *this;
    }
    CComVariant& operator=(const CComBSTR& bstrSrc) noexcept {
        ReplaceWithString(bstrSrc.Copy(), bstrSrc.m_str != nullptr);
        return *this;
    }
    // This and the overloads below build a temporary and move it in, so the type rules stay in the
    // constructors and the old value is cleared by the move.
    CComVariant& operator=(bool bSrc) noexcept { return *this = CComVariant(bSrc); }
    CComVariant& operator=(int nSrc) noexcept { return *this = CComVariant(nSrc); }
    CComVariant& operator=(BYTE nSrc) noexcept { return *this = CComVariant(nSrc); }
    CComVariant& operator=(short nSrc) noexcept { return *this = CComVariant(nSrc); }
    CComVariant& operator=(long nSrc) noexcept { return *this = CComVariant(nSrc); }
    CComVariant& operator=(long long nSrc) noexcept { return *this = CComVariant(nSrc); }
    CComVariant& operator=(unsigned long long nSrc) noexcept { return *this = CComVariant(nSrc); }
    CComVariant& operator=(float fltSrc) noexcept { return *this = CComVariant(fltSrc); }
    CComVariant& operator=(double dblSrc) noexcept { return *this = CComVariant(dblSrc); }
    CComVariant& operator=(CY cySrc) noexcept { return *this = CComVariant(cySrc); }
    CComVariant& operator=(IDispatch* pSrc) noexcept { return *this = CComVariant(pSrc); }
    CComVariant& operator=(IUnknown* pSrc) noexcept { return *this = CComVariant(pSrc); }
    CComVariant& operator=(char cSrc) noexcept { return *this = CComVariant(cSrc); }
    CComVariant& operator=(unsigned short nSrc) noexcept { return *this = CComVariant(nSrc); }
    CComVariant& operator=(unsigned int nSrc) noexcept { return *this = CComVariant(nSrc); }
    CComVariant& operator=(unsigned long nSrc) noexcept { return *this = CComVariant(nSrc); }

    // Same type and equal value (VarCmp); objects by pointer.
    bool operator==(const VARIANT& varSrc) const noexcept {
        if (static_cast<const VARIANT*>(this) == &varSrc) return true;
        // VarCmp converts between types, so without this test a VT_I2 1 would equal a VT_I4 1.
        if (vt != varSrc.vt) return false;
        // Answered here because VarCmp reports VARCMP_NULL, not equality, when an operand is
        // VT_NULL.
        if (vt == VT_EMPTY || vt == VT_NULL) return true;
        // Both pointer types share the same storage in the union, so reading punkVal serves
        // either.
        if (vt == VT_DISPATCH || vt == VT_UNKNOWN) return punkVal == varSrc.punkVal;
        return Cmp(varSrc) == VARCMP_EQ;
    }
    bool operator!=(const VARIANT& varSrc) const noexcept { return !operator==(varSrc); }
    // Unlike ==, ordering does not require equal types. A VT_I4 1 and a VT_I2 1 are thus unequal,
    // yet neither is less; with a VT_NULL operand both < and > are false.
    bool operator<(const VARIANT& varSrc) const noexcept { return Cmp(varSrc) == VARCMP_LT; }
    bool operator>(const VARIANT& varSrc) const noexcept { return Cmp(varSrc) == VARCMP_GT; }

    HRESULT Clear() noexcept { return ::VariantClear(this); }
    // Returns the failure to the caller instead of storing it as VT_ERROR the way assignment does.
    HRESULT Copy(const VARIANT* pSrc) noexcept { return ::VariantCopy(this, pSrc); }
    HRESULT CopyTo(BSTR* pstrDest) const noexcept {
        if (pstrDest == nullptr) return E_POINTER;
        *pstrDest = nullptr;
        CComVariant text;
        HRESULT hr = ::VariantChangeType(&text, this, 0, VT_BSTR);
        if (SUCCEEDED(hr)) {
            *pstrDest = text.bstrVal;
            // The string now belongs to the caller; marking text empty keeps its destructor from
            // freeing it.
            text.vt = VT_EMPTY;
        }
        return hr;
    }
    // Takes over the contents bit by bit and marks the source empty, so nothing is duplicated. If
    // clearing the old value fails, the source keeps its contents.
    HRESULT Attach(VARIANT* pSrc) noexcept {
        if (pSrc == nullptr) return E_INVALIDARG;
        HRESULT hr = Clear();
        if (SUCCEEDED(hr)) {
            std::memcpy(static_cast<VARIANT*>(this), pSrc, sizeof(VARIANT));
            pSrc->vt = VT_EMPTY;
        }
        return hr;
    }
    HRESULT Detach(VARIANT* pDest) noexcept {
        if (pDest == nullptr) return E_POINTER;
        // The destination is cleared first, so it must be an initialised VARIANT; random bits
        // could be taken for something to free.
        HRESULT hr = ::VariantClear(pDest);
        if (SUCCEEDED(hr)) {
            std::memcpy(pDest, static_cast<VARIANT*>(this), sizeof(VARIANT));
            vt = VT_EMPTY;
        }
        return hr;
    }
    // Without a source the value is converted in place; with one, the converted value replaces
    // what this variant held.
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = nullptr) noexcept {
        return ::VariantChangeType(this, pSrc != nullptr ? pSrc : this, 0, vtNew);
    }

private:
    // Overwrites without freeing, so callers must have initialised or cleared the variant
    // beforehand.
    void SetError(HRESULT hr) noexcept {
        vt = VT_ERROR;
        scode = hr;
    }
    void InternalCopy(const VARIANT* pSrc) noexcept {
        HRESULT hr = ::VariantCopy(this, pSrc);
        if (FAILED(hr)) {
            ::VariantClear(this);
            SetError(hr);
        }
    }
    // Takes ownership of copy. wanted tells a null source, stored as a null string, from an
    // allocation that failed, stored as E_OUTOFMEMORY.
    void ReplaceWithString(BSTR copy, bool wanted) noexcept {
        ::VariantClear(this);
        if (wanted && copy == nullptr) {
            SetError(E_OUTOFMEMORY);
            return;
        }
        vt = VT_BSTR;
        bstrVal = copy;
    }
    HRESULT Cmp(const VARIANT& varSrc) const noexcept {
        // The casts satisfy VarCmp's non-const parameters. The result is one of the VARCMP codes
        // or a failure, not a negative, zero or positive number, so callers test for a named code.
        return ::VarCmp(const_cast<CComVariant*>(this), const_cast<VARIANT*>(&varSrc), LOCALE_USER_DEFAULT,
                        0);
    }
};

// Passed wherever a VARIANT* is asked for.
static_assert(sizeof(CComVariant) == sizeof(VARIANT));

}  // namespace ATL

using namespace ATL;
