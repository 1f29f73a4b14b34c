// A parent node of one tree whose children follow by-property rules, one per child class.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <XmlIo.h>

#include <list>

#include "ChildSortItemByProp.h"

class AFX_EXT_CLASS CSortItemByProp {
public:
    CSortItemByProp();
    ~CSortItemByProp();
    CSortItemByProp(const CSortItemByProp&) = delete;
    CSortItemByProp& operator=(const CSortItemByProp&) = delete;

    HRESULT Load(CXmlNode& node);
    HRESULT Save(CXmlWriter& writer);

    CString m_strMoniker;
    unsigned m_uObjID;
    CString m_strWndName;
    std::list<CChildSortItemByProp*> m_lstChild;
};
