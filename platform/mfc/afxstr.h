// CString: MFC's wide string. The object is one pointer to its characters (a length and capacity
// sit in front of them), so it converts to LPCTSTR for free and can hold embedded 0 characters.
// Narrow text (const char*) is UTF-8.
//
// Format, AppendFormat and the format-id overloads follow the Windows printf rules (%s is a wide
// string, %S a narrow one, "l" is 32 bits). They are templates that pass a CString argument on as
// its character pointer: on this ABI a class object given to a C ellipsis arrives as the address
// of a copy, so Format(L"%s", str) could not work otherwise.
#pragma once

#include <windef.h>

#include <cstdarg>
#include <type_traits>

typedef WCHAR* BSTR;

class KR_EXPORT CString {
public:
    CString() noexcept;
    CString(const CString& stringSrc);
    CString(CString&& stringSrc) noexcept;
    // A MAKEINTRESOURCE value loads that string resource (as MFC does); NULL gives "".
    CString(LPCWSTR psz);
    CString(LPCWSTR pch, int nLength);
    CString(LPCSTR psz);
    CString(LPCSTR pch, int nLength);
    CString(const unsigned char* psz);
    CString(wchar_t ch, int nRepeat = 1);
    CString(char ch, int nRepeat = 1);
    CString(std::nullptr_t) noexcept : CString() {}
    ~CString();

    CString& operator=(const CString& stringSrc);
    CString& operator=(CString&& stringSrc) noexcept;
    CString& operator=(LPCWSTR psz);
    CString& operator=(LPCSTR psz);
    CString& operator=(const unsigned char* psz);
    CString& operator=(wchar_t ch);
    CString& operator=(char ch);

    CString& operator+=(const CString& str);
    CString& operator+=(LPCWSTR psz);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(wchar_t ch);
    CString& operator+=(char ch);

    // The length sits two ints in front of the characters (then the capacity).
    int GetLength() const noexcept { return reinterpret_cast<const int*>(m_pszData)[-2]; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    // Indexes run 0..GetLength()-1 (GetAt also takes GetLength(): the 0); others throw
    // _com_error(E_INVALIDARG) as ATL throws.
    wchar_t GetAt(int iChar) const;
    void SetAt(int iChar, wchar_t ch);
    wchar_t operator[](int iChar) const { return GetAt(iChar); }

    operator LPCWSTR() const noexcept { return m_pszData; }
    LPCWSTR GetString() const noexcept { return m_pszData; }

    // GetBuffer(n) gives room for n characters and the 0; ReleaseBuffer(-1) takes the length up
    // to the first 0 (within the buffer), ReleaseBuffer(n) takes n.
    LPWSTR GetBuffer();
    LPWSTR GetBuffer(int nMinBufferLength);
    LPWSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength);
    LPWSTR LockBuffer() { return GetBuffer(); }
    void UnlockBuffer() noexcept {}
    void Preallocate(int nLength);
    void FreeExtra();
    int GetAllocLength() const noexcept;

    void SetString(LPCWSTR psz);
    void SetString(LPCWSTR pszSrc, int nLength);
    void Append(LPCWSTR psz);
    void Append(LPCWSTR pszSrc, int nLength);
    void Append(const CString& strSrc);
    void AppendChar(wchar_t ch);

    // Out-of-range counts and positions are clipped (a negative count is 0).
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;

    // -1 when not found or when iStart lies outside the string.
    int Find(wchar_t ch, int iStart = 0) const noexcept;
    int Find(LPCWSTR pszSub, int iStart = 0) const noexcept;
    int ReverseFind(wchar_t ch) const noexcept;
    int FindOneOf(LPCWSTR pszCharSet) const noexcept;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // White space is the Unicode white space (also U+3000).
    CString& Trim();
    CString& Trim(wchar_t chTarget);
    CString& Trim(LPCWSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(wchar_t chTarget);
    CString& TrimLeft(LPCWSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(wchar_t chTarget);
    CString& TrimRight(LPCWSTR pszTargets);

    // Each returns the number of replacements/removals; an empty old string replaces nothing.
    int Replace(wchar_t chOld, wchar_t chNew);
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);
    int Remove(wchar_t chRemove);
    // Each returns the new length.
    int Insert(int iIndex, wchar_t ch);
    int Insert(int iIndex, LPCWSTR psz);
    int Delete(int iIndex, int nCount = 1);

    // Ordinal comparisons (<0, 0, >0); NoCase folds with the Unicode simple case mapping.
    int Compare(LPCWSTR psz) const noexcept;
    int CompareNoCase(LPCWSTR psz) const noexcept;
    int Collate(LPCWSTR psz) const noexcept;
    int CollateNoCase(LPCWSTR psz) const noexcept;

    template <class... Args>
    void Format(LPCWSTR pszFormat, const Args&... args) {
        FormatList(pszFormat, FormatArg(args)...);
    }
    // The format is the string resource nFormatID; the string becomes empty when there is none.
    template <class... Args>
    void Format(UINT nFormatID, const Args&... args) {
        CString format;
        if (format.LoadString(nFormatID))
            FormatList(format.GetString(), FormatArg(args)...);
        else
            Empty();
    }
    template <class... Args>
    void AppendFormat(LPCWSTR pszFormat, const Args&... args) {
        AppendFormatList(pszFormat, FormatArg(args)...);
    }
    template <class... Args>
    void AppendFormat(UINT nFormatID, const Args&... args) {
        CString format;
        if (format.LoadString(nFormatID)) AppendFormatList(format.GetString(), FormatArg(args)...);
    }
    void FormatV(LPCWSTR pszFormat, va_list args);
    void AppendFormatV(LPCWSTR pszFormat, va_list args);

    // The next token after iStart, skipping leading delimiters; iStart moves behind it. At the end
    // the result is empty and iStart becomes -1.
    CString Tokenize(LPCWSTR pszTokens, int& iStart) const;
    CString SpanIncluding(LPCWSTR pszCharSet) const;
    CString SpanExcluding(LPCWSTR pszCharSet) const;

    BSTR AllocSysString() const;
    BSTR SetSysString(BSTR* pbstr) const;

    // The string resource, found along MFC's resource chain; FALSE (string unchanged) when none.
    BOOL LoadString(UINT nID);
    BOOL LoadString(HINSTANCE hInstance, UINT nID);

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
    void FormatList(LPCWSTR pszFormat, ...);
    void AppendFormatList(LPCWSTR pszFormat, ...);
    [[noreturn]] static void ThrowInvalidIndex();
    void Assign(const wchar_t* pch, int nLength);
    wchar_t* Reserve(int nLength, bool keep);
    int Insert(int iIndex, const wchar_t* pch, int nLength);

    wchar_t* m_pszData;
};

typedef CString CStringW;

KR_EXPORT CString operator+(const CString& str1, const CString& str2);
KR_EXPORT CString operator+(const CString& str1, LPCWSTR psz2);
KR_EXPORT CString operator+(LPCWSTR psz1, const CString& str2);
KR_EXPORT CString operator+(const CString& str1, wchar_t ch2);
KR_EXPORT CString operator+(wchar_t ch1, const CString& str2);
KR_EXPORT CString operator+(const CString& str1, char ch2);
KR_EXPORT CString operator+(char ch1, const CString& str2);

KR_EXPORT bool operator==(const CString& str1, const CString& str2) noexcept;
KR_EXPORT bool operator==(const CString& str1, LPCWSTR psz2) noexcept;
inline bool operator==(LPCWSTR psz1, const CString& str2) noexcept { return str2 == psz1; }
inline bool operator!=(const CString& str1, const CString& str2) noexcept { return !(str1 == str2); }
inline bool operator!=(const CString& str1, LPCWSTR psz2) noexcept { return !(str1 == psz2); }
inline bool operator!=(LPCWSTR psz1, const CString& str2) noexcept { return !(str2 == psz1); }
inline bool operator<(const CString& str1, const CString& str2) noexcept { return str1.Compare(str2) < 0; }
inline bool operator<(const CString& str1, LPCWSTR psz2) noexcept { return str1.Compare(psz2) < 0; }
inline bool operator<(LPCWSTR psz1, const CString& str2) noexcept { return str2.Compare(psz1) > 0; }
inline bool operator>(const CString& str1, const CString& str2) noexcept { return str1.Compare(str2) > 0; }
inline bool operator>(const CString& str1, LPCWSTR psz2) noexcept { return str1.Compare(psz2) > 0; }
inline bool operator>(LPCWSTR psz1, const CString& str2) noexcept { return str2.Compare(psz1) < 0; }
inline bool operator<=(const CString& str1, const CString& str2) noexcept { return str1.Compare(str2) <= 0; }
inline bool operator<=(const CString& str1, LPCWSTR psz2) noexcept { return str1.Compare(psz2) <= 0; }
inline bool operator<=(LPCWSTR psz1, const CString& str2) noexcept { return str2.Compare(psz1) >= 0; }
inline bool operator>=(const CString& str1, const CString& str2) noexcept { return str1.Compare(str2) >= 0; }
inline bool operator>=(const CString& str1, LPCWSTR psz2) noexcept { return str1.Compare(psz2) >= 0; }
inline bool operator>=(LPCWSTR psz1, const CString& str2) noexcept { return str2.Compare(psz1) <= 0; }

// The narrow counterpart, enough to carry UTF-8 text to and from narrow interfaces.
class KR_EXPORT CStringA {
public:
    CStringA() noexcept;
    CStringA(const CStringA& src);
    CStringA(CStringA&& src) noexcept;
    CStringA(LPCSTR psz);
    CStringA(LPCSTR pch, int nLength);
    CStringA(LPCWSTR psz);  // to UTF-8
    CStringA(const CString& str);
    ~CStringA();

    CStringA& operator=(const CStringA& src);
    CStringA& operator=(CStringA&& src) noexcept;
    CStringA& operator=(LPCSTR psz);
    CStringA& operator+=(const CStringA& src);
    CStringA& operator+=(LPCSTR psz);

    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    operator LPCSTR() const noexcept { return m_pszData; }
    LPCSTR GetString() const noexcept { return m_pszData; }
    LPSTR GetBuffer(int nMinBufferLength);
    void ReleaseBuffer(int nNewLength = -1);

    int Compare(LPCSTR psz) const noexcept;

private:
    void Assign(const char* pch, int nLength);
    char* m_pszData;  // a length and capacity in front, as in CString
};

KR_EXPORT bool operator==(const CStringA& str1, LPCSTR psz2) noexcept;
inline bool operator==(const CStringA& str1, const CStringA& str2) noexcept {
    return str1 == str2.GetString();
}
inline bool operator!=(const CStringA& str1, LPCSTR psz2) noexcept { return !(str1 == psz2); }
