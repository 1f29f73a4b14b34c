// LogSink: the platform's log library. A module keeps one CLog, sets it up once through
// CLogHelper::InitQELCommonLog and writes printf-style lines through CLog::Print.
#pragma once

#include <windef.h>

#include <type_traits>

class KR_EXPORT CLog {
public:
    CLog();
    virtual ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Writes one line; the format follows the wide printf rules of the platform (%s is a wide
    // string). String objects (CString, CComBSTR, _bstr_t) are passed on as their characters.
    // Never fails towards the caller.
    template <class... Args>
    void Print(int level, const wchar_t* format, const Args&... args) {
        PrintList(level, format, FormatArg(args)...);
    }
    void PrintList(int level, const wchar_t* format, ...);

    struct Impl;
    Impl* m_pImpl;

private:
    template <class T>
    static auto FormatArg(const T& value) {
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
};

class KR_EXPORT CLogHelper {
public:
    CLogHelper();
    virtual ~CLogHelper();

    // Names and opens the log of a module. pszLogName null: the log is named after the module
    // file. nMode 1: the client's common log folder, lines appended to what earlier sessions wrote.
    void InitQELCommonLog(CLog* pLog, HINSTANCE hModule, const wchar_t* pszLogName, int nMode);
};
