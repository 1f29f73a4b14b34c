#include "SortItemByHand.h"

#include "SortXmlValue.h"
#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"

CSortItemByHand::CSortItemByHand() : m_uObjID(0) {}

CSortItemByHand::~CSortItemByHand() { CListAutoClean<CChildSortItemByHand> clean(m_lstChild); }

HRESULT CSortItemByHand::Load(CXmlNode& node) {
    m_uObjID = static_cast<unsigned>(CSortXmlValue::ToInt(CSortXmlValue::Attribute(node, L"objid")));
    m_strMoniker = CSortXmlValue::Attribute(node, L"moniker");
    m_strWndName = CSortXmlValue::Attribute(node, L"wndname");
    CXmlNodeList children = node.GetChilds();
    for (LONG i = 0; i < children.GetLength(); ++i) {
        CXmlNode child = children.GetNode(i);
        CChildSortItemByHand* pChild = new CChildSortItemByHand;
        HRESULT hr = pChild->Load(child);
        if (FAILED(hr)) {
            delete pChild;
            g_log.Print(1, L"---- CSortItemByHand::Load failed at pChild->Load<0x%x>\n", hr);
            return hr;
        }
        m_lstChild.push_back(pChild);
    }
    return S_OK;
}

HRESULT CSortItemByHand::Save(CXmlWriter& writer) {
    writer.WriteStartElement(L"SORTITEM");
    writer.WriteAttributeString(L"objid", CSortXmlValue::FromInt(static_cast<int>(m_uObjID)));
    writer.WriteAttributeString(L"moniker", m_strMoniker);
    writer.WriteAttributeString(L"wndname", m_strWndName);
    for (CChildSortItemByHand* pChild : m_lstChild) {
        HRESULT hr = pChild->Save(writer);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CSortItemByHand::Save failed at pChild->Save<0x%x>\n", hr);
            return hr;
        }
    }
    writer.WriteEndElement();
    return S_OK;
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
