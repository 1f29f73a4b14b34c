// CXmlNode and CXmlNodeList: handles on the elements of a loaded document.
#include <string>

#include "host/libs/XmlDocument.h"
#include "host/win/kernel/Utf.h"

namespace {

// Gives out elements and their attributes as small handles that copy cheaply. Each handle owns an
// Impl holding a pugixml node, or a list of them, together with a shared pointer to the document
// those nodes live in. An empty Impl stands for a null node or an empty list, so bad indexes and
// missing items give empty results instead of errors.
bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (KrToLower(a[i]) != KrToLower(b[i])) return false;
    return true;
}

// Counts index down while walking the attributes: with index 2 two are passed and the third is
// returned. A negative or too large index gives an empty attribute, whose name and value pugixml
// reads as "".
pugi::xml_attribute AttributeAt(pugi::xml_node node, int index) {
    if (index < 0) return {};
    for (pugi::xml_attribute a : node.attributes())
        if (index-- == 0) return a;
    return {};
}

}  // namespace

CXmlNode::CXmlNode() : m_pImpl(new Impl) {}
// Takes ownership of pImpl, which the destructor deletes.
CXmlNode::CXmlNode(Impl* pImpl) : m_pImpl(pImpl) {}
// Copies the handle and not the XML: both nodes refer to the same element and share the document.
CXmlNode::CXmlNode(const CXmlNode& other) : m_pImpl(new Impl(*other.m_pImpl)) {}
CXmlNode& CXmlNode::operator=(const CXmlNode& other) {
    *m_pImpl = *other.m_pImpl;
    return *this;
}
CXmlNode::~CXmlNode() { delete m_pImpl; }

BOOL CXmlNode::IsNull() const { return m_pImpl->node ? FALSE : TRUE; }

CString CXmlNode::GetNodeName() const { return KrXmlText(m_pImpl->node.name()); }

// Joins the text and CDATA directly under the element and leaves out that of nested elements:
// <a>x<b>y</b>z</a> gives "xz".
CString CXmlNode::GetNodeText() const {
    std::string text;
    for (pugi::xml_node child : m_pImpl->node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return KrXmlText(text);
}

CXmlNodeList CXmlNode::GetChilds() const {
    auto* list = new CXmlNodeList::Impl;
    // The list needs its own share of the document, or its nodes would dangle once this node and
    // the reader are gone.
    list->doc = m_pImpl->doc;
    for (pugi::xml_node child : m_pImpl->node.children())
        if (child.type() == pugi::node_element) list->nodes.push_back(child);
    return CXmlNodeList(list);
}

// Matches the name with case. strValue is emptied first, so FALSE leaves it empty, while TRUE with
// an empty strValue means an attribute that has no text.
BOOL CXmlNode::ReadAttribute(LPCWSTR pszName, CString& strValue) const {
    strValue.Empty();
    if (pszName == nullptr) return FALSE;
    pugi::xml_attribute a = m_pImpl->node.attribute(KrXmlUtf8(pszName).c_str());
    if (!a) return FALSE;
    strValue = KrXmlText(a.value());
    return TRUE;
}

// Returns the first match in document order when several names differ in case alone, such as Id
// and ID.
BOOL CXmlNode::ReadAttributeByNoCase(LPCWSTR pszName, CString& strValue) const {
    strValue.Empty();
    if (pszName == nullptr) return FALSE;
    std::wstring_view wanted(pszName);
    for (pugi::xml_attribute a : m_pImpl->node.attributes()) {
        if (EqualNoCase(KrFromUtf8(a.name()), wanted)) {
            strValue = KrXmlText(a.value());
            return TRUE;
        }
    }
    return FALSE;
}

int CXmlNode::GetAttributeCount() const {
    int n = 0;
    for ([[maybe_unused]] pugi::xml_attribute a : m_pImpl->node.attributes()) ++n;
    return n;
}

CString CXmlNode::GetAttributeName(int nIndex) const {
    return KrXmlText(AttributeAt(m_pImpl->node, nIndex).name());
}

CString CXmlNode::GetAttributeValue(int nIndex) const {
    return KrXmlText(AttributeAt(m_pImpl->node, nIndex).value());
}

CXmlNodeList::CXmlNodeList() : m_pImpl(new Impl) {}
CXmlNodeList::CXmlNodeList(Impl* pImpl) : m_pImpl(pImpl) {}
CXmlNodeList::CXmlNodeList(const CXmlNodeList& other) : m_pImpl(new Impl(*other.m_pImpl)) {}
CXmlNodeList& CXmlNodeList::operator=(const CXmlNodeList& other) {
    *m_pImpl = *other.m_pImpl;
    return *this;
}
CXmlNodeList::~CXmlNodeList() { delete m_pImpl; }

LONG CXmlNodeList::GetLength() const { return static_cast<LONG>(m_pImpl->nodes.size()); }

// An index out of range gives a node for which IsNull is TRUE.
CXmlNode CXmlNodeList::GetNode(LONG nIndex) const {
    auto* node = new CXmlNode::Impl;
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_pImpl->nodes.size()) {
        node->doc = m_pImpl->doc;
        node->node = m_pImpl->nodes[static_cast<size_t>(nIndex)];
    }
    return CXmlNode(node);
}
