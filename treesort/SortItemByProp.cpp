/*
 * Keeps one by-property parent: it owns its child rules and hands reading and writing to the
 * template shared with the by-hand parent.
 */
#include "SortItemByProp.h"

#include "SortParentXml.h"
#include "frame/ListAutoClean.h"

CSortItemByProp::CSortItemByProp() : m_uObjID(0) {}

CSortItemByProp::~CSortItemByProp() { CListAutoClean<CChildSortItemByProp> clean(m_lstChild); }

HRESULT CSortItemByProp::Load(CXmlNode& node) {
    return CSortParentXml::Load(*this, node, L"CSortItemByProp::Load");
}

HRESULT CSortItemByProp::Save(CXmlWriter& writer) {
    return CSortParentXml::Save(*this, writer, L"CSortItemByProp::Save");
}
