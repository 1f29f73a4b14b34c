// ATL basics: the COM client classes (atlcomcli.h) and CAdapt, which lets objects that overload
// operator& (CComPtr, CComBSTR, _com_ptr_t) live in standard containers:
//   std::list<CAdapt<CComPtr<IKrOtlObject>>> objects;   objects.front().m_T->...
#pragma once

#include <atlcomcli.h>

#include <utility>

namespace ATL {

// Wraps one T by value and forwards copying, moving, comparing and conversion to it. It declares
// no operator& of its own, so container code that takes an element's address gets a CAdapt
// pointer, not whatever T's overload returns.
template <class T>
class CAdapt {
public:
    CAdapt() : m_T() {}
    CAdapt(const T& rSrc) : m_T(rSrc) {}
    CAdapt(T&& rSrc) noexcept(std::is_nothrow_move_constructible_v<T>) : m_T(std::move(rSrc)) {}
    CAdapt(const CAdapt& rSrCA) : m_T(rSrCA.m_T) {}
    // Passes on T's noexcept: std::vector moves elements when it grows if this holds, and
    // otherwise copies them where T can be copied.
    CAdapt(CAdapt&& rSrCA) noexcept(std::is_nothrow_move_constructible_v<T>) : m_T(std::move(rSrCA.m_T)) {}

    CAdapt& operator=(const T& rSrc) {
        m_T = rSrc;
        return *this;
    }
    CAdapt& operator=(T&& rSrc) {
        m_T = std::move(rSrc);
        return *this;
    }
    CAdapt& operator=(const CAdapt& rSrc) {
        if (this != &rSrc) m_T = rSrc.m_T;
        return *this;
    }
    CAdapt& operator=(CAdapt&& rSrc) {
        if (this != &rSrc) m_T = std::move(rSrc.m_T);
        return *this;
    }

    bool operator<(const T& rSrc) const { return m_T < rSrc; }
    bool operator==(const T& rSrc) const { return m_T == rSrc; }
    bool operator<(const CAdapt& rSrc) const { return m_T < rSrc.m_T; }
    bool operator==(const CAdapt& rSrc) const { return m_T == rSrc.m_T; }

    // Lets the wrapper be passed where a T reference is expected, without naming m_T.
    operator T&() noexcept { return m_T; }
    operator const T&() const noexcept { return m_T; }

    T m_T;
};

}  // namespace ATL

using namespace ATL;
