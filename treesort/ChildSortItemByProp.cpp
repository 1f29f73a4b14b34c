/*
 * Stores one sort rule, a property name and its direction for a moniker, as attributes of a
 * CHILDSORTITEM element.
 */
#include "ChildSortItemByProp.h"

#include <StringAid.h>

#include "SortXmlValue.h"

CChildSortItemByProp::CChildSortItemByProp() : m_bAssendFlag(TRUE) {}

HRESULT CChildSortItemByProp::Load(CXmlNode& node) {
    m_strMoniker = CSortXmlValue::Attribute(node, L"moniker");
    m_strPropName = CSortXmlValue::Attribute(node, L"PropName");
    // Text that does not compare equal to "Yes" loads as FALSE, although a newly constructed item
    // starts as TRUE.
    m_bAssendFlag = CStringHelper::BSTRCompare(CSortXmlValue::Attribute(node, L"AssendFlag"), L"Yes", 0) == 0;
    return S_OK;
}

HRESULT CChildSortItemByProp::Save(CXmlWriter& writer) {
    writer.WriteStartElement(L"CHILDSORTITEM");
    writer.WriteAttributeString(L"moniker", m_strMoniker);
    writer.WriteAttributeString(L"PropName", m_strPropName);
    writer.WriteAttributeString(L"AssendFlag", m_bAssendFlag ? L"Yes" : L"No");
    writer.WriteEndElement();
    return S_OK;
}
