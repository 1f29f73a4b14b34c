// Reading and writing one parent of "sort.xml": <SORTITEM objid= moniker= wndname=> with one
// element per child. The by-hand and the by-property parents differ only in their child type.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <XmlIo.h>

#include "SortXmlList.h"
#include "SortXmlValue.h"

class CSortParentXml {
public:
    // pszLoad and pszSave name the parent's Load and Save in log lines.
    template <class Parent>
    static HRESULT Load(Parent& parent, CXmlNode& node, const wchar_t* pszLoad) {
        parent.m_uObjID =
            static_cast<unsigned>(CSortXmlValue::ToInt(CSortXmlValue::Attribute(node, L"objid")));
        parent.m_strMoniker = CSortXmlValue::Attribute(node, L"moniker");
        parent.m_strWndName = CSortXmlValue::Attribute(node, L"wndname");
        return CSortXmlList::Load(node, parent.m_lstChild, pszLoad, L"pChild->Load");
    }

    template <class Parent>
    static HRESULT Save(const Parent& parent, CXmlWriter& writer, const wchar_t* pszSave) {
        writer.WriteStartElement(L"SORTITEM");
        writer.WriteAttributeString(L"objid", CSortXmlValue::FromInt(static_cast<int>(parent.m_uObjID)));
        writer.WriteAttributeString(L"moniker", parent.m_strMoniker);
        writer.WriteAttributeString(L"wndname", parent.m_strWndName);
        HRESULT hr = CSortXmlList::Save(writer, parent.m_lstChild, pszSave, L"pChild->Save");
        if (FAILED(hr)) return hr;
        writer.WriteEndElement();
        return S_OK;
    }
};
