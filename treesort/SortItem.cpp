/*
 * Holds the sort data of one tree, reads and writes it as XML, and looks up by-hand parents by
 * object id. Load sorts the child elements by name into the two lists, and Save writes them back
 * under the same two names. The lists own their entries, which the destructor frees, while the
 * index only points to them.
 */
#include "SortItem.h"

#include <StringAid.h>

#include "SortXmlList.h"
#include "SortXmlValue.h"
#include "frame/ListAutoClean.h"

CSortItem::CSortItem() {}

CSortItem::~CSortItem() {
    CListAutoClean<CSortItemByHand> cleanByHand(m_lstByHand);
    CListAutoClean<CSortItemByProp> cleanByProp(m_lstByProp);
}

HRESULT CSortItem::Load(CXmlNode& node) {
    m_strName = CSortXmlValue::Attribute(node, L"Name");
    CXmlNodeList children = node.GetChilds();
    for (LONG i = 0; i < children.GetLength(); ++i) {
        CXmlNode child = children.GetNode(i);
        CString strName = child.GetNodeName();
        HRESULT hr = S_OK;
        // An element with neither name leaves hr at S_OK and is skipped.
        if (CStringHelper::BSTRCompare(strName, L"SortByHand", 0) == 0)
            hr = CSortXmlList::Load(child, m_lstByHand, L"CSortItem::Load", L"pSortItemByHand->Load");
        else if (CStringHelper::BSTRCompare(strName, L"SortByProp", 0) == 0)
            hr = CSortXmlList::Load(child, m_lstByProp, L"CSortItem::Load", L"pSortItemByProp->Load");
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CSortItem::Save(CXmlWriter& writer) {
    writer.WriteStartElement(L"TREESORT");
    writer.WriteAttributeString(L"name", m_strName);
    writer.WriteStartElement(L"SortByHand");
    HRESULT hr = CSortXmlList::Save(writer, m_lstByHand, L"CSortItem::Save", L"pSortItemByHand->Save");
    // The elements opened above stay unclosed here, so the caller must drop the writer instead of
    // saving it.
    if (FAILED(hr)) return hr;
    writer.WriteEndElement();
    writer.WriteStartElement(L"SortByProp");
    hr = CSortXmlList::Save(writer, m_lstByProp, L"CSortItem::Save", L"pSortItemByProp->Save");
    if (FAILED(hr)) return hr;
    writer.WriteEndElement();
    writer.WriteEndElement();
    return S_OK;
}

CSortItemByHand* CSortItem::FindByHand(unsigned uObjID, unsigned nVersion) {
    // m_nIndexed starts at the largest size_t, so the first call builds the index. Ids 0 and
    // 0xFFFFFFFF are left out and give null.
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
