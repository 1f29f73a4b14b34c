// Reading and writing the values of "sort.xml": numbers as signed decimals (an object id of
// 0x80000000 or more is written negative and reads back as the same 32 bits), texts as they are.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <XmlIo.h>

#include <cstdint>
#include <cwctype>

class CSortXmlValue {
public:
    // Leading blanks and a sign are accepted, digits are read up to the first other character;
    // no digits read as 0.
    static int ToInt(const CString& strValue) {
        const wchar_t* p = strValue.GetString();
        while (*p != 0 && std::iswspace(static_cast<wint_t>(*p))) ++p;
        bool bNegative = false;
        if (*p == L'-' || *p == L'+') bNegative = (*p++ == L'-');
        uint32_t uValue = 0;
        for (; *p >= L'0' && *p <= L'9'; ++p) uValue = uValue * 10u + static_cast<uint32_t>(*p - L'0');
        if (bNegative) uValue = 0u - uValue;
        return static_cast<int>(uValue);
    }
    static CString FromInt(int nValue) {
        CString str;
        str.Format(L"%d", nValue);
        return str;
    }
    static CString Attribute(CXmlNode& node, LPCWSTR pszName) {
        CString strValue;
        node.ReadAttributeByNoCase(pszName, strValue);  // a missing attribute reads as empty
        return strValue;
    }
};
