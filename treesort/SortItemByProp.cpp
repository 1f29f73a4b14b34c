#include "SortItemByProp.h"

#include "SortXmlValue.h"
#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"

CSortItemByProp::CSortItemByProp() : m_uObjID(0) {}

CSortItemByProp::~CSortItemByProp() { CListAutoClean<CChildSortItemByProp> clean(m_lstChild); }

HRESULT CSortItemByProp::Load(CXmlNode& node) {
    m_uObjID = static_cast<unsigned>(CSortXmlValue::ToInt(CSortXmlValue::Attribute(node, L"objid")));
    m_strMoniker = CSortXmlValue::Attribute(node, L"moniker");
    m_strWndName = CSortXmlValue::Attribute(node, L"wndname");
    CXmlNodeList children = node.GetChilds();
    for (LONG i = 0; i < children.GetLength(); ++i) {
        CXmlNode child = children.GetNode(i);
        CChildSortItemByProp* pChild = new CChildSortItemByProp;
        HRESULT hr = pChild->Load(child);
        if (FAILED(hr)) {
            delete pChild;
            g_log.Print(1, L"---- CSortItemByProp::Load failed at pChild->Load<0x%x>\n", hr);
            return hr;
        }
        m_lstChild.push_back(pChild);
    }
    return S_OK;
}

HRESULT CSortItemByProp::Save(CXmlWriter& writer) {
    writer.WriteStartElement(L"SORTITEM");
    writer.WriteAttributeString(L"objid", CSortXmlValue::FromInt(static_cast<int>(m_uObjID)));
    writer.WriteAttributeString(L"moniker", m_strMoniker);
    writer.WriteAttributeString(L"wndname", m_strWndName);
    for (CChildSortItemByProp* pChild : m_lstChild) {
        HRESULT hr = pChild->Save(writer);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CSortItemByProp::Save failed at pChild->Save<0x%x>\n", hr);
            return hr;
        }
    }
    writer.WriteEndElement();
    return S_OK;
}
