#include "SortItem.h"

#include <StringAid.h>

#include "SortXmlValue.h"
#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"

CSortItem::CSortItem() {}

CSortItem::~CSortItem() {
    CListAutoClean<CSortItemByHand> cleanByHand(m_lstByHand);
    CListAutoClean<CSortItemByProp> cleanByProp(m_lstByProp);
}

namespace {

template <class Item>
HRESULT LoadItems(CXmlNode& list, std::list<Item*>& items, const wchar_t* pszStep) {
    CXmlNodeList children = list.GetChilds();
    for (LONG i = 0; i < children.GetLength(); ++i) {
        CXmlNode child = children.GetNode(i);
        Item* pItem = new Item;
        HRESULT hr = pItem->Load(child);
        if (FAILED(hr)) {
            delete pItem;
            g_log.Print(1, L"---- CSortItem::Load failed at %s<0x%x>\n", pszStep, hr);
            return hr;
        }
        items.push_back(pItem);
    }
    return S_OK;
}

}  // namespace

HRESULT CSortItem::Load(CXmlNode& node) {
    m_strName = CSortXmlValue::Attribute(node, L"Name");
    CXmlNodeList children = node.GetChilds();
    for (LONG i = 0; i < children.GetLength(); ++i) {
        CXmlNode child = children.GetNode(i);
        CString strName = child.GetNodeName();
        HRESULT hr = S_OK;
        if (CStringHelper::BSTRCompare(strName, L"SortByHand", 0) == 0)
            hr = LoadItems(child, m_lstByHand, L"pSortItemByHand->Load");
        else if (CStringHelper::BSTRCompare(strName, L"SortByProp", 0) == 0)
            hr = LoadItems(child, m_lstByProp, L"pSortItemByProp->Load");
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CSortItem::Save(CXmlWriter& writer) {
    writer.WriteStartElement(L"TREESORT");
    writer.WriteAttributeString(L"name", m_strName);
    writer.WriteStartElement(L"SortByHand");
    for (CSortItemByHand* pItem : m_lstByHand) {
        HRESULT hr = pItem->Save(writer);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CSortItem::Save failed at pSortItemByHand->Save<0x%x>\n", hr);
            return hr;
        }
    }
    writer.WriteEndElement();
    writer.WriteStartElement(L"SortByProp");
    for (CSortItemByProp* pItem : m_lstByProp) {
        HRESULT hr = pItem->Save(writer);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CSortItem::Save failed at pSortItemByProp->Save<0x%x>\n", hr);
            return hr;
        }
    }
    writer.WriteEndElement();
    writer.WriteEndElement();
    return S_OK;
}

CSortItemByHand* CSortItem::FindByHand(unsigned uObjID, unsigned nVersion) {
    if (m_nIndexed != m_lstByHand.size() || m_nIndexVersion != nVersion) {
        m_index.clear();
        for (CSortItemByHand* pItem : m_lstByHand)
            if (pItem != nullptr && pItem->m_uObjID != 0xFFFFFFFFu && pItem->m_uObjID != 0)
                m_index.try_emplace(pItem->m_uObjID, pItem);
        m_nIndexed = m_lstByHand.size();
        m_nIndexVersion = nVersion;
    }
    auto it = m_index.find(uObjID);
    return it == m_index.end() ? nullptr : it->second;
}
