// _bstr_t: copies share one Data_t (the BSTR, its UTF-8 form once asked for, and a count).
#include <comdef.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "host/win/kernel/Utf.h"

// Owns both forms of the text, each freed its own way: the BSTR by SysFreeString, the UTF-8 buffer
// by delete[]. It is deleted by the Release that drops the last reference, never directly by
// _bstr_t.
class _bstr_t::Data_t {
public:
    explicit Data_t(BSTR owned) : m_wstr(owned) {}
    ~Data_t() {
        SysFreeString(m_wstr);
        delete[] m_str;
    }
    Data_t(const Data_t&) = delete;
    Data_t& operator=(const Data_t&) = delete;

    // Relaxed order is enough, because the caller already holds a reference that keeps the object
    // alive.
    void AddRef() noexcept { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept {
        // Acquire-release order makes the other holders' earlier writes visible to the thread that
        // deletes.
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    bool Shared() const noexcept { return m_refs.load(std::memory_order_acquire) > 1; }

    BSTR& Wide() noexcept { return m_wstr; }
    // Converts on the first call and keeps the result, so the pointer stays valid until DropNarrow
    // or deletion. A null BSTR gives an empty string here, not null.
    const char* Narrow() {
        if (m_str == nullptr) {
            std::string utf8 = KrToUtf8(View());
            char* text = new char[utf8.size() + 1];
            std::memcpy(text, utf8.c_str(), utf8.size() + 1);
            m_str = text;
        }
        return m_str;
    }
    // Must follow each change of the BSTR, or Narrow would go on returning the old text.
    void DropNarrow() noexcept {
        delete[] m_str;
        m_str = nullptr;
    }
    // Takes the length from the BSTR's prefix, so embedded zero characters belong to the text.
    std::wstring_view View() const noexcept {
        return m_wstr ? std::wstring_view(m_wstr, SysStringLen(m_wstr)) : std::wstring_view();
    }

private:
    BSTR m_wstr;
    char* m_str = nullptr;
    // Starts at 1 for the _bstr_t that creates it, so NewData needs no AddRef.
    std::atomic<long> m_refs{1};
};

namespace {

// An empty view still yields a real zero-length BSTR; null from the allocator therefore means
// failure and is thrown as a _com_error.
BSTR CopyOf(std::wstring_view text) {
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (b == nullptr) _com_issue_error(E_OUTOFMEMORY);
    return b;
}

// Takes ownership of the BSTR even on failure: the nothrow new leaves a chance to free it before
// the error is thrown.
_bstr_t::Data_t* NewData(BSTR owned) {
    auto* data = new (std::nothrow) _bstr_t::Data_t(owned);
    if (data == nullptr) {
        SysFreeString(owned);
        _com_issue_error(E_OUTOFMEMORY);
    }
    return data;
}

}  // namespace

// --- _com_util --------------------------------------------------------------------------------

BSTR __stdcall _com_util::ConvertStringToBSTR(const char* pSrc) {
    // Null in, null out; for other input a null result means that the allocation failed, which the
    // constructor from const char* relies on.
    if (pSrc == nullptr) return nullptr;
    std::wstring wide = KrFromUtf8(pSrc);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// The caller frees the result with delete[].
char* __stdcall _com_util::ConvertBSTRToString(BSTR pSrc) {
    if (pSrc == nullptr) return nullptr;
    std::string utf8 = KrToUtf8(std::wstring_view(pSrc, SysStringLen(pSrc)));
    char* text = new char[utf8.size() + 1];
    std::memcpy(text, utf8.c_str(), utf8.size() + 1);
    return text;
}

// --- _bstr_t ----------------------------------------------------------------------------------

_bstr_t::_bstr_t(const _bstr_t& s) noexcept : m_Data(s.m_Data) {
    if (m_Data) m_Data->AddRef();
}

_bstr_t::_bstr_t(const char* s) : m_Data(nullptr) {
    if (s == nullptr) return;
    BSTR b = _com_util::ConvertStringToBSTR(s);
    if (b == nullptr) _com_issue_error(E_OUTOFMEMORY);
    m_Data = NewData(b);
}

_bstr_t::_bstr_t(const wchar_t* s) : m_Data(nullptr) {
    if (s == nullptr) return;
    m_Data = NewData(CopyOf(s));
}

// A null BSTR leaves the object empty. Any other type is converted to text first, and a failed
// conversion is thrown as a _com_error.
_bstr_t::_bstr_t(const _variant_t& var) : m_Data(nullptr) {
    if (var.vt == VT_BSTR) {
        if (var.bstrVal != nullptr)
            m_Data = NewData(CopyOf(std::wstring_view(var.bstrVal, SysStringLen(var.bstrVal))));
        return;
    }
    _variant_t text;
    _com_util::CheckError(VariantChangeType(&text, &var, 0, VT_BSTR));
    // Detach hands the converted string over, so the destructor of text does not free it as well.
    m_Data = NewData(text.Detach().bstrVal);
}

_bstr_t::_bstr_t(BSTR bstr, bool fCopy) : m_Data(nullptr) {
    if (fCopy) {
        if (bstr != nullptr) m_Data = NewData(CopyOf(std::wstring_view(bstr, SysStringLen(bstr))));
    } else {
        // The string is taken over, not copied, so the caller must not free it. Null is accepted
        // and gives a Data_t without a string, which operator! also reports as empty.
        m_Data = NewData(bstr);
    }
}

_bstr_t::~_bstr_t() noexcept { Release(); }

void _bstr_t::Release() noexcept {
    if (m_Data) m_Data->Release();
    m_Data = nullptr;
}

_bstr_t& _bstr_t::operator=(const _bstr_t& s) noexcept {
    // Covers self-assignment and two copies that already share the same data.
    if (m_Data != s.m_Data) {
        if (s.m_Data) s.m_Data->AddRef();
        Release();
        m_Data = s.m_Data;
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& s) noexcept {
    if (this != &s) {
        // If both objects share one Data_t, s still holds a reference, so this cannot delete it.
        Release();
        m_Data = s.m_Data;
        s.m_Data = nullptr;
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(const char* s) { return *this = _bstr_t(s); }
_bstr_t& _bstr_t::operator=(const wchar_t* s) { return *this = _bstr_t(s); }
_bstr_t& _bstr_t::operator=(const _variant_t& var) { return *this = _bstr_t(var); }

// Builds new data instead of appending in place, so other copies keep the old text.
_bstr_t& _bstr_t::operator+=(const _bstr_t& s) { return *this = *this + s; }

// Joins by stored lengths: "ab" and "cde" give 5 characters. Two objects without data give one
// without data; otherwise the result holds a real string, even if it is empty.
_bstr_t _bstr_t::operator+(const _bstr_t& s) const {
    std::wstring joined(m_Data ? m_Data->View() : std::wstring_view());
    joined += s.m_Data ? s.m_Data->View() : std::wstring_view();
    if (m_Data == nullptr && s.m_Data == nullptr) return _bstr_t();
    return _bstr_t(CopyOf(joined), false);
}

_bstr_t operator+(const char* s1, const _bstr_t& s2) { return _bstr_t(s1) + s2; }
_bstr_t operator+(const wchar_t* s1, const _bstr_t& s2) { return _bstr_t(s1) + s2; }

// Points into the shared string, so it lives only as long as that data keeps it.
_bstr_t::operator const wchar_t*() const noexcept { return m_Data ? m_Data->Wide() : nullptr; }
_bstr_t::operator wchar_t*() const noexcept { return m_Data ? m_Data->Wide() : nullptr; }
_bstr_t::operator const char*() const { return m_Data ? m_Data->Narrow() : nullptr; }
_bstr_t::operator char*() const { return const_cast<char*>(m_Data ? m_Data->Narrow() : nullptr); }

bool _bstr_t::operator!() const noexcept { return m_Data == nullptr || m_Data->Wide() == nullptr; }

// Compares code unit by code unit, case-sensitively; "ab" sorts before "abc", and a missing string
// equals an empty one.
int _bstr_t::Compare(const _bstr_t& s) const noexcept {
    std::wstring_view a = m_Data ? m_Data->View() : std::wstring_view();
    std::wstring_view b = s.m_Data ? s.m_Data->View() : std::wstring_view();
    return a.compare(b);
}

// The argument ends at its first zero character, while this object's own text may run past one.
int _bstr_t::Compare(const wchar_t* s) const noexcept {
    std::wstring_view a = m_Data ? m_Data->View() : std::wstring_view();
    return a.compare(s ? std::wstring_view(s) : std::wstring_view());
}

BSTR _bstr_t::copy(bool fCopy) const {
    if (m_Data == nullptr || m_Data->Wide() == nullptr) return nullptr;
    // Still owned by this object, so the caller must not free it; the copy made below is the
    // caller's to free.
    if (!fCopy) return m_Data->Wide();
    return CopyOf(m_Data->View());
}

// Counts characters, not bytes: a prefix of 10 bytes gives 5.
unsigned int _bstr_t::length() const noexcept { return m_Data ? SysStringLen(m_Data->Wide()) : 0; }

void _bstr_t::Assign(BSTR s) {
    if (m_Data != nullptr && !m_Data->Shared()) {
        // Sole owner: replace the string in place.
        BSTR fresh = s ? CopyOf(std::wstring_view(s, SysStringLen(s))) : nullptr;
        // Freed only after the copy is made, since s may be this object's own string and a failed
        // copy must leave the old text intact.
        SysFreeString(m_Data->Wide());
        m_Data->Wide() = fresh;
        m_Data->DropNarrow();
        return;
    }
    *this = _bstr_t(s, true);
}

BSTR& _bstr_t::GetBSTR() {
    if (m_Data == nullptr) m_Data = NewData(nullptr);
    m_Data->DropNarrow();  // the caller may change the string through the reference
    return m_Data->Wide();
}

// Meant for out parameters: the new, unshared Data_t starts with a null string, so a callee can
// overwrite the pointer without losing a string or changing other copies.
BSTR* _bstr_t::GetAddress() {
    Attach(nullptr);
    return &m_Data->Wide();
}

void _bstr_t::Attach(BSTR s) {
    // m_Data is null from here on, so if NewData throws the object is left empty but valid.
    Release();
    m_Data = NewData(s);
}

BSTR _bstr_t::Detach() noexcept {
    if (m_Data == nullptr) return nullptr;
    if (!m_Data->Shared()) {
        BSTR b = m_Data->Wide();
        // Nulled before Release, whose delete would otherwise free the string being returned.
        m_Data->Wide() = nullptr;
        Release();
        return b;
    }
    // Shared with other copies: they keep theirs, the caller gets a copy.
    BSTR b = SysAllocStringLen(m_Data->Wide(), SysStringLen(m_Data->Wide()));
    Release();
    return b;
}
