// The host's one printf-style formatter, with the rules of the Windows wide printf family:
// %s and %ls are wide strings, %S and %hs narrow (UTF-8) strings, %c a wide and %C a narrow
// character; "l" is 32 bits (%ld reads an int), "ll" and "I64" 64 bits, "I" and "z" pointer size;
// a null string prints "(null)"; %p prints 16 upper-case hex digits. Numbers always use "." as
// the decimal point. A conversion the formatter does not know is copied as written.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>

std::wstring KrFormatV(const wchar_t* format, va_list args);
std::wstring KrFormatList(const wchar_t* format, ...);

// Objects that stand for a string (CString, _bstr_t, CComBSTR) would reach a C ellipsis as the
// address of a temporary copy on this ABI, so they are turned into their character pointer first.
template <class T>
auto KrFormatArg(const T& value) {
    if constexpr (std::is_array_v<T>)
        return static_cast<const std::remove_extent_t<T>*>(value);
    else if constexpr (std::is_class_v<T> && std::is_convertible_v<const T&, const wchar_t*>)
        return static_cast<const wchar_t*>(value);
    else if constexpr (std::is_class_v<T> && std::is_convertible_v<const T&, const char*>)
        return static_cast<const char*>(value);
    else {
        static_assert(std::is_trivially_copyable_v<T>, "this type cannot be passed to a format");
        return value;
    }
}

template <class... Args>
std::wstring KrFormat(const wchar_t* format, const Args&... args) {
    return KrFormatList(format, KrFormatArg(args)...);
}
