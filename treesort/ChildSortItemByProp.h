// One rule of a by-property parent: how its children of one class are ordered.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <XmlIo.h>

class AFX_EXT_CLASS CChildSortItemByProp {
public:
    CChildSortItemByProp();

    HRESULT Load(CXmlNode& node);
    HRESULT Save(CXmlWriter& writer);

    CString m_strMoniker;  // the child class the rule applies to
    CString m_strPropName;
    BOOL m_bAssendFlag;
};
