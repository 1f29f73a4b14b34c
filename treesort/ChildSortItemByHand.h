// The recorded position of one child object under a by-hand parent.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <XmlIo.h>

class AFX_EXT_CLASS CChildSortItemByHand {
public:
    CChildSortItemByHand();

    HRESULT Load(CXmlNode& node);
    HRESULT Save(CXmlWriter& writer);

    CString m_strMoniker;  // class of the child's object
    unsigned m_uObjID;
    int m_nSort;  // 1-based place among the siblings that show an object; -1: not recorded
};
