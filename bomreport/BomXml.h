// The XML report's writer: the entry object's cell values under "SelObj" and one "row" per written
// result item, with the value computer's values.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxstr.h>
#include <KrPlatform.h>
#include <XmlIo.h>

class CBomCommon;

class CBomXml {
public:
    CBomXml();
    ~CBomXml();
    CBomXml(const CBomXml&) = delete;
    CBomXml& operator=(const CBomXml&) = delete;

    HRESULT WriteXmlCell(CXmlWriter* pWriter);
    HRESULT WriteXmlList(CXmlWriter* pWriter);

    // An element name made from a template's name: every character that XML does not allow in a
    // name (blanks, '/', '(', ':', ...) becomes '_', a name whose first character may not begin a
    // name (a digit, '-', '.') gets a '_' in front, and an empty name is "_".
    static CString MakeXmlName(LPCWSTR pszName);

    CBomCommon* m_pBomCommon;
    CComPtr<IKrCslReportEngine> m_pEngier;
};
