// _com_ptr_t: the compiler's smart interface pointer. Unlike CComPtr, using an empty one
// (->, *, AddRef, Release) throws _com_error(E_POINTER), which the module's boundaries catch.
// Comparisons between pointers compare the objects (their IUnknown identities).
#pragma once

#include <comutil.h>
#include <objbase.h>

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

// Ties one interface type and its IID together at compile time, and keeps a single counted
// reference to an object of that interface. References enter by AddRef, by take-over, by
// QueryInterface or by CoCreateInstance, and the destructor gives back the one still held.
// Assignment from another interface or a variant first builds a temporary and then moves it in, so
// conversion rules live in the constructors. The underscored helpers tolerate an empty pointer,
// while the public dereference, AddRef and Release throw on one.
template <class _Interface, const IID* _IID>
class _com_IIID {
public:
    typedef _Interface Interface;
    static _Interface* GetInterfacePtr() noexcept { return nullptr; }
    static _Interface& GetInterface() noexcept { return *GetInterfacePtr(); }
    static const IID& GetIID() noexcept { return *_IID; }
};

// Declared ahead because the trait below names the template in a specialization before its
// definition.
template <class _IIID>
class _com_ptr_t;

namespace KrComDetail {
template <class T>
struct IsComPtr : std::false_type {};
template <class I>
struct IsComPtr<_com_ptr_t<I>> : std::true_type {};
// A raw interface pointer of another interface than I (that one is taken as it is).
template <class P, class I>
concept ForeignInterfacePtr =
    std::is_pointer_v<P> && std::is_base_of_v<IUnknown, std::remove_cv_t<std::remove_pointer_t<P>>> &&
    !std::is_same_v<std::remove_cv_t<std::remove_pointer_t<P>>, I>;
}  // namespace KrComDetail

// Invariant: a non-null m_pInterface stands for one reference this object must release. Copying
// adds a reference, while moving or detaching hands the existing one on.
template <class _IIID>
class _com_ptr_t {
public:
    typedef _IIID ThisIIID;
    typedef typename _IIID::Interface Interface;

    static const IID& GetIID() noexcept { return ThisIIID::GetIID(); }

    _com_ptr_t() noexcept : m_pInterface(nullptr) {}
    // Also for NULL, 0 and nullptr: one pointer overload keeps "p = NULL" unambiguous.
    _com_ptr_t(Interface* pInterface) noexcept : m_pInterface(pInterface) { _AddRef(); }
    // With fAddRef false the caller's reference is taken over, which suits a pointer just received
    // from a call that already counted it. The caller must then not release it as well.
    _com_ptr_t(Interface* pInterface, bool fAddRef) noexcept : m_pInterface(pInterface) {
        if (fAddRef) _AddRef();
    }
    _com_ptr_t(const _com_ptr_t& cp) noexcept : m_pInterface(cp.m_pInterface) { _AddRef(); }
    // The count stays as it was; clearing the source keeps its destructor from releasing the
    // reference that moved here.
    _com_ptr_t(_com_ptr_t&& cp) noexcept : m_pInterface(cp.m_pInterface) { cp.m_pInterface = nullptr; }
    // From a pointer to another interface: QueryInterface (empty when the object does not offer it).
    template <class _OtherIID>
    _com_ptr_t(const _com_ptr_t<_OtherIID>& p) : m_pInterface(nullptr) {
        _QueryFrom(p.GetInterfacePtr());
    }
    // Being an exact match, this also wins over the implicit upcast: an IDispatch* given to a
    // pointer for IUnknown is queried, not merely converted. As with the smart pointer version, a
    // failed query leaves this pointer empty without throwing.
    template <class P>
    requires KrComDetail::ForeignInterfacePtr<P, Interface> _com_ptr_t(P p) : m_pInterface(nullptr) {
        _QueryFrom(p);
    }
    // From a variant holding an object (VT_DISPATCH/VT_UNKNOWN, or one that converts to one).
    _com_ptr_t(const _variant_t& varSrc) : m_pInterface(nullptr) {
        HRESULT hr = _QueryStdInterfaces(varSrc);
        // An object that lacks the interface gives an empty pointer, but other failures, such as a
        // value that cannot be converted to an object, throw. The caller therefore still has to
        // test for empty after construction.
        if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    }
    // Creates the object in the constructor, with the same split on failure: E_NOINTERFACE leaves
    // the pointer empty, the rest throws. A non-null pOuter ends in a throw, since CreateInstance
    // answers CLASS_E_NOAGGREGATION.
    explicit _com_ptr_t(const CLSID& clsid, IUnknown* pOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL)
        : m_pInterface(nullptr) {
        HRESULT hr = CreateInstance(clsid, pOuter, dwClsContext);
        if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    }
    explicit _com_ptr_t(LPCWSTR str, IUnknown* pOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL)
        : m_pInterface(nullptr) {
        HRESULT hr = CreateInstance(str, pOuter, dwClsContext);
        if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    }
    explicit _com_ptr_t(LPCSTR str, IUnknown* pOuter = nullptr, DWORD dwClsContext = CLSCTX_ALL)
        : m_pInterface(nullptr) {
        HRESULT hr = CreateInstance(str, pOuter, dwClsContext);
        if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    }
    ~_com_ptr_t() noexcept { _Release(); }

    // Takes its own reference; the caller keeps theirs.
    _com_ptr_t& operator=(Interface* pInterface) noexcept {
        if (m_pInterface != pInterface) {
            Interface* old = m_pInterface;
            m_pInterface = pInterface;
            // The new object is counted before the old one is released, because that release may
            // destroy an object holding the last other reference to the new one. Assigning the
            // pointer already held skips both steps.
            _AddRef();
            if (old != nullptr) old->Release();
        }
        return *this;
    }
    _com_ptr_t& operator=(const _com_ptr_t& cp) noexcept { return operator=(cp.m_pInterface); }
    _com_ptr_t& operator=(_com_ptr_t&& cp) noexcept {
        // std::addressof is needed because this class's own operator& would release what cp holds.
        // Without the self check, a move onto itself would release the reference and then clear
        // the pointer.
        if (this != std::addressof(cp)) {
            _Release();
            m_pInterface = cp.m_pInterface;
            cp.m_pInterface = nullptr;
        }
        return *this;
    }
    template <class _OtherIID>
    _com_ptr_t& operator=(const _com_ptr_t<_OtherIID>& p) {
        // The query runs while the old pointer is still held. If the object does not offer the
        // interface, fresh is empty and so is this pointer afterwards; the old value is not kept.
        _com_ptr_t fresh(p);
        return operator=(std::move(fresh));
    }
    template <class P>
    requires KrComDetail::ForeignInterfacePtr<P, Interface> _com_ptr_t& operator=(P p) {
        _com_ptr_t fresh(p);
        return operator=(std::move(fresh));
    }
    _com_ptr_t& operator=(const _variant_t& varSrc) {
        // When this conversion throws, the assignment below has not run and the old pointer is
        // still held.
        _com_ptr_t fresh(varSrc);
        return operator=(std::move(fresh));
    }

    // Takes over the caller's reference without counting it, after giving up the one held before.
    void Attach(Interface* pInterface) noexcept {
        _Release();
        m_pInterface = pInterface;
    }
    void Attach(Interface* pInterface, bool fAddRef) {
        _Release();
        m_pInterface = pInterface;
        if (fAddRef) {
            // By now the old pointer is released and null is stored, so the caller who catches
            // this error finds the pointer empty.
            if (pInterface == nullptr) _com_issue_error(E_POINTER);
            pInterface->AddRef();
        }
    }
    // The reference passes to the caller, who must release it; this object is left empty and its
    // destructor does nothing.
    Interface* Detach() noexcept {
        Interface* p = m_pInterface;
        m_pInterface = nullptr;
        return p;
    }

    // Lends the pointer without adding a reference, so it may be used only as long as something
    // else keeps the object alive.
    operator Interface*() const noexcept { return m_pInterface; }
    operator Interface&() const {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        return *m_pInterface;
    }
    Interface& operator*() const {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        return *m_pInterface;
    }
    // For an [out] argument: whatever was held is released first.
    Interface** operator&() noexcept {
        // A callee writing to the returned address would otherwise overwrite the held pointer and
        // leak its reference. What it writes must carry a reference, since the destructor will
        // release it.
        _Release();
        m_pInterface = nullptr;
        return &m_pInterface;
    }
    Interface* operator->() const {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        return m_pInterface;
    }
    explicit operator bool() const noexcept { return m_pInterface != nullptr; }
    bool operator!() const noexcept { return m_pInterface == nullptr; }

    template <class _OtherIID>
    bool operator==(const _com_ptr_t<_OtherIID>& p) const {
        return _CompareUnk(p.GetInterfacePtr()) == 0;
    }
    bool operator==(const _com_ptr_t& p) const { return _CompareUnk(p.m_pInterface) == 0; }
    template <class P>
    requires KrComDetail::ForeignInterfacePtr<P, Interface>
    bool operator==(P p) const { return _CompareUnk(p) == 0; }
    // NULL, 0 and nullptr compare as the empty pointer.
    bool operator==(Interface* p) const { return _CompareUnk(p) == 0; }
    // Orders by the address of the IUnknown identity, with an empty pointer before any object. The
    // order says nothing about the contents of the objects and can differ between runs.
    template <class _OtherIID>
    bool operator<(const _com_ptr_t<_OtherIID>& p) const {
        return _CompareUnk(p.GetInterfacePtr()) < 0;
    }
    template <class _OtherIID>
    bool operator>(const _com_ptr_t<_OtherIID>& p) const {
        return _CompareUnk(p.GetInterfacePtr()) > 0;
    }

    // Gives up the held reference and empties the pointer, so a second call in a row throws.
    void Release() {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        m_pInterface->Release();
        m_pInterface = nullptr;
    }
    // Adds a reference this class does not track: the destructor still releases just one, and the
    // caller must balance the extra one.
    void AddRef() {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        m_pInterface->AddRef();
    }
    Interface* GetInterfacePtr() const noexcept { return m_pInterface; }
    // Chosen for non-const pointers. Writing through this reference bypasses the counting, so the
    // writer has to release the old value and supply a counted new one.
    Interface*& GetInterfacePtr() noexcept { return m_pInterface; }

    HRESULT CreateInstance(const CLSID& rclsid, IUnknown* pOuter = nullptr,
                           DWORD dwClsContext = CLSCTX_ALL) noexcept {
        // Whatever was held is gone even when creation fails or pOuter is refused below.
        _Release();
        m_pInterface = nullptr;
        if (pOuter != nullptr) return CLASS_E_NOAGGREGATION;
        return CoCreateInstance(rclsid, nullptr, dwClsContext, GetIID(),
                                reinterpret_cast<void**>(&m_pInterface));
    }
    // A class id in braces or a ProgID.
    HRESULT CreateInstance(LPCWSTR clsidString, IUnknown* pOuter = nullptr,
                           DWORD dwClsContext = CLSCTX_ALL) noexcept {
        if (clsidString == nullptr) return E_INVALIDARG;
        CLSID clsid;
        // The first character decides: "{...}" is parsed as a class id, other text is looked up as
        // a ProgID. If that fails, the pointer held so far is untouched, because the release
        // happens in the overload called last.
        HRESULT hr = clsidString[0] == L'{' ? CLSIDFromString(clsidString, &clsid)
                                            : CLSIDFromProgID(clsidString, &clsid);
        if (FAILED(hr)) return hr;
        return CreateInstance(clsid, pOuter, dwClsContext);
    }
    HRESULT CreateInstance(LPCSTR clsidStringA, IUnknown* pOuter = nullptr,
                           DWORD dwClsContext = CLSCTX_ALL) noexcept {
        if (clsidStringA == nullptr) return E_INVALIDARG;
        BSTR wide = _com_util::ConvertStringToBSTR(clsidStringA);
        if (wide == nullptr) return E_OUTOFMEMORY;
        HRESULT hr = CreateInstance(static_cast<LPCWSTR>(wide), pOuter, dwClsContext);
        // The temporary string is freed on success and failure alike, after the wide overload has
        // finished with it.
        SysFreeString(wide);
        return hr;
    }

    // Returns E_POINTER on an empty pointer instead of throwing, and then leaves p as it was. The
    // cast hides the type, so iid must be the one belonging to _InterfaceType. On success the
    // caller owns the reference in p.
    template <class _InterfaceType>
    HRESULT QueryInterface(const IID& iid, _InterfaceType*& p) noexcept {
        if (m_pInterface == nullptr) return E_POINTER;
        return m_pInterface->QueryInterface(iid, reinterpret_cast<void**>(&p));
    }
    template <class _InterfaceType>
    HRESULT QueryInterface(const IID& iid, _InterfaceType** p) noexcept {
        return QueryInterface(iid, *p);
    }

private:
    void _AddRef() noexcept {
        if (m_pInterface != nullptr) m_pInterface->AddRef();
    }
    // Leaves m_pInterface pointing at the released object, so callers other than the destructor
    // must overwrite it at once.
    void _Release() noexcept {
        if (m_pInterface != nullptr) m_pInterface->Release();
    }
    // Expects m_pInterface to be empty, as in the constructors that call it, since the query
    // overwrites it without a release. The successful query has already counted the reference, so
    // no AddRef follows.
    template <class Other>
    void _QueryFrom(Other* p) {
        if (p == nullptr) return;
        if (FAILED(p->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_pInterface))))
            m_pInterface = nullptr;
    }
    HRESULT _QueryStdInterfaces(const _variant_t& varSrc) {
        IUnknown* object = nullptr;
        if (varSrc.vt == VT_DISPATCH || varSrc.vt == VT_UNKNOWN) {
            // The interface members of a VARIANT share storage and IDispatch derives from
            // IUnknown, so one read serves both types.
            object = varSrc.punkVal;
        } else {
            _variant_t converted;
            HRESULT hr = VariantChangeType(&converted, &varSrc, 0, VT_DISPATCH);
            if (FAILED(hr)) hr = VariantChangeType(&converted, &varSrc, 0, VT_UNKNOWN);
            if (FAILED(hr)) return hr;
            if (converted.punkVal == nullptr) return S_OK;
            // converted releases its own reference on return; the one obtained by this query keeps
            // the object alive.
            return converted.punkVal->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_pInterface));
        }
        // A variant of object type that holds null counts as success and leaves the pointer empty.
        if (object == nullptr) return S_OK;
        HRESULT hr = object->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_pInterface));
        if (FAILED(hr)) m_pInterface = nullptr;
        return hr;
    }
    // 0 when both point at the same object (or both are empty).
    template <class Other>
    int _CompareUnk(Other* pOther) const {
        // Empty against an object gives -1, an object against empty gives 1, and two empties give
        // 0.
        if (m_pInterface == nullptr || pOther == nullptr)  // no object to ask
            return m_pInterface == nullptr && pOther == nullptr ? 0 : (m_pInterface == nullptr ? -1 : 1);
        IUnknown* mine = nullptr;
        IUnknown* theirs = nullptr;
        // One object may expose different addresses for its interfaces, but COM requires a query
        // for IUnknown to give the same pointer each time, so the two results can be compared as
        // identities. Both queries add references, released below once the order is known.
        m_pInterface->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
        pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
        int order = mine == theirs ? 0 : (mine < theirs ? -1 : 1);
        if (mine != nullptr) mine->Release();
        if (theirs != nullptr) theirs->Release();
        return order;
    }

    Interface* m_pInterface;
};
