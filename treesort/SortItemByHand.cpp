#include "SortItemByHand.h"

#include "SortParentXml.h"
#include "frame/ListAutoClean.h"

CSortItemByHand::CSortItemByHand() : m_uObjID(0) {}

CSortItemByHand::~CSortItemByHand() { CListAutoClean<CChildSortItemByHand> clean(m_lstChild); }

HRESULT CSortItemByHand::Load(CXmlNode& node) {
    return CSortParentXml::Load(*this, node, L"CSortItemByHand::Load");
}

HRESULT CSortItemByHand::Save(CXmlWriter& writer) {
    return CSortParentXml::Save(*this, writer, L"CSortItemByHand::Save");
}

CChildSortItemByHand* CSortItemByHand::FindChild(unsigned uObjID) {
    // Entries are only ever appended while an item lives, so a changed count means new entries.
    if (m_nIndexed != m_lstChild.size()) {
        m_index.clear();
        for (CChildSortItemByHand* pChild : m_lstChild)
            if (pChild != nullptr) m_index.try_emplace(pChild->m_uObjID, pChild);  // the first one wins
        m_nIndexed = m_lstChild.size();
    }
    auto it = m_index.find(uObjID);
    return it == m_index.end() ? nullptr : it->second;
}
