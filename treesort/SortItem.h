// The sort data of one tree: its by-hand and its by-property parents.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <XmlIo.h>

#include <list>
#include <unordered_map>

#include "SortItemByHand.h"
#include "SortItemByProp.h"

class AFX_EXT_CLASS CSortItem {
public:
    CSortItem();
    ~CSortItem();
    CSortItem(const CSortItem&) = delete;
    CSortItem& operator=(const CSortItem&) = delete;

    HRESULT Load(CXmlNode& node);
    HRESULT Save(CXmlWriter& writer);

    // The first by-hand parent with that object id (parents without object set are not indexed),
    // or null. The index is rebuilt when the list changed (nVersion is the manager's count of
    // changes, so that a removal followed by an addition is seen too).
    CSortItemByHand* FindByHand(unsigned uObjID, unsigned nVersion);

    std::list<CSortItemByHand*> m_lstByHand;
    std::list<CSortItemByProp*> m_lstByProp;
    CString m_strName;

private:
    std::unordered_map<unsigned, CSortItemByHand*> m_index;
    size_t m_nIndexed = static_cast<size_t>(-1);
    unsigned m_nIndexVersion = 0;
};
