/*
 * Stores one child's by-hand position as the attributes of a CHILDSORTITEM element, with Load and
 * Save using the same three names.
 */
#include "ChildSortItemByHand.h"

#include "SortXmlValue.h"

CChildSortItemByHand::CChildSortItemByHand() : m_uObjID(0), m_nSort(-1) {}

HRESULT CChildSortItemByHand::Load(CXmlNode& node) {
    // The id passes through int both ways, so Save's cast must mirror this one for large ids to
    // return unchanged.
    m_uObjID = static_cast<unsigned>(CSortXmlValue::ToInt(CSortXmlValue::Attribute(node, L"objid")));
    m_strMoniker = CSortXmlValue::Attribute(node, L"moniker");
    m_nSort = CSortXmlValue::ToInt(CSortXmlValue::Attribute(node, L"sort"));
    return S_OK;
}

HRESULT CChildSortItemByHand::Save(CXmlWriter& writer) {
    writer.WriteStartElement(L"CHILDSORTITEM");
    writer.WriteAttributeString(L"objid", CSortXmlValue::FromInt(static_cast<int>(m_uObjID)));
    writer.WriteAttributeString(L"moniker", m_strMoniker);
    writer.WriteAttributeString(L"sort", CSortXmlValue::FromInt(m_nSort));
    writer.WriteEndElement();
    return S_OK;
}
