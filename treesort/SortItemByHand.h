// A parent node of one tree whose children follow a by-hand order.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <XmlIo.h>

#include <list>
#include <unordered_map>

#include "ChildSortItemByHand.h"

class AFX_EXT_CLASS CSortItemByHand {
public:
    CSortItemByHand();
    ~CSortItemByHand();
    CSortItemByHand(const CSortItemByHand&) = delete;
    CSortItemByHand& operator=(const CSortItemByHand&) = delete;

    HRESULT Load(CXmlNode& node);
    HRESULT Save(CXmlWriter& writer);

    // The first entry recorded for the object id, or null. The compare function asks this for
    // every pair, so the entries are indexed; the index is rebuilt when entries were added.
    CChildSortItemByHand* FindChild(unsigned uObjID);

    CString m_strMoniker;
    unsigned m_uObjID;
    CString m_strWndName;
    std::list<CChildSortItemByHand*> m_lstChild;

private:
    std::unordered_map<unsigned, CChildSortItemByHand*> m_index;
    size_t m_nIndexed = static_cast<size_t>(-1);
};
