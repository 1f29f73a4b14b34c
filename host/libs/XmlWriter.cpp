// CXmlWriter: builds the document in memory (a pugixml document) and writes it in one piece.
#include <string>
#include <vector>

#include <winerror.h>

#include "host/libs/AtomicFile.h"
#include "host/libs/LibsText.h"
#include "host/libs/XmlDocument.h"

// Builds an XML tree step by step and turns it into text when asked. The open list is the path
// from the root to the innermost open element: starting an element appends to it, ending one
// removes the last, and attributes and text go to its last entry. Names and values are cleaned on
// the way in, while calls out of order throw through ThrowMisuse. GetXml and Save serialise the
// same tree.
struct CXmlWriter::Impl {
    pugi::xml_document doc;
    std::vector<pugi::xml_node> open;  // the open elements, innermost last
    // Once set, new elements, comments and processing instructions are refused until Start clears
    // it.
    bool ended = false;

    // Resetting the document destroys the nodes that open refers to, so both are emptied together.
    // The declaration is added first because it has to lead the file.
    void Start() {
        doc.reset();
        open.clear();
        ended = false;
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
    }
};

namespace {

// The tests above 0xFFFF work because wchar_t holds a whole code point on this platform. The colon
// is left out on purpose, as Name replaces it.
bool IsNameStart(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, hyphen and dot are allowed from the second character on, so Name turns "1st item" into
// "_st_item".
bool IsNameChar(wchar_t c) {
    return IsNameStart(c) || c == L'-' || c == L'.' || (c >= L'0' && c <= L'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Leaves out the control characters other than tab, line feed and carriage return, and also the
// surrogates; XML 1.0 cannot hold these even when escaped.
bool IsXmlChar(wchar_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A well-formed name: what XML does not allow becomes '_'. The colon too, so that namespace-aware
// readers (XSLT processors) accept the file.
std::string Name(LPCWSTR name) {
    std::wstring text = name ? name : L"";
    if (text.empty()) return "_";
    for (size_t i = 0; i < text.size(); ++i)
        if (!(i == 0 ? IsNameStart(text[i]) : IsNameChar(text[i]))) text[i] = L'_';
    return KrXmlUtf8(text.c_str());
}

// Swaps each forbidden character for U+FFFD, one for one, so the length stays the same and a
// reader can see where something was lost.
std::wstring CleanText(LPCWSTR text) {
    std::wstring out = text ? text : L"";
    for (wchar_t& c : out)
        if (!IsXmlChar(c)) c = 0xFFFD;
    return out;
}

void ReplaceAll(std::wstring& text, std::wstring_view what, std::wstring_view with) {
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Does not return, so the code after a check can rely on the condition it tested.
[[noreturn]] void ThrowMisuse(const wchar_t* english, const wchar_t* simplified, const wchar_t* traditional) {
    KrThrowXml(std::wstring(KrLibsText(L"The XML document cannot be written: ", L"无法写入 XML 文档：",
                                       L"無法寫入 XML 文件：")) +
               KrLibsText(english, simplified, traditional));
}

// pugixml may deliver its output in several pieces, hence the append.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

// Starts a document at once, so calling WriteStartDocument on a new writer is optional.
CXmlWriter::CXmlWriter() : m_pImpl(new Impl) { m_pImpl->Start(); }
CXmlWriter::~CXmlWriter() { delete m_pImpl; }

// Throws away everything written so far.
void CXmlWriter::WriteStartDocument() { m_pImpl->Start(); }

// Elements still open need no closing step: the tree already holds them, and saving writes their
// end tags.
void CXmlWriter::WriteEndDocument() {
    m_pImpl->open.clear();
    m_pImpl->ended = true;
}

void CXmlWriter::WriteStartElement(LPCWSTR pszName) {
    Impl& s = *m_pImpl;
    if (s.ended) ThrowMisuse(L"the document is already ended.", L"文档已经结束。", L"文件已經結束。");
    // An empty open list with a root present means the root has been closed, so another element
    // would be a second root.
    if (s.open.empty() && s.doc.document_element())
        ThrowMisuse(L"a document has only one root element.", L"文档只能有一个根元素。",
                    L"文件只能有一個根元素。");
    pugi::xml_node parent = s.open.empty() ? pugi::xml_node(s.doc) : s.open.back();
    // The new element becomes the parent of what follows until WriteEndElement.
    s.open.push_back(parent.append_child(Name(pszName).c_str()));
}

void CXmlWriter::WriteEndElement() {
    if (m_pImpl->open.empty()) ThrowMisuse(L"no element is open.", L"没有打开的元素。", L"沒有開啟的元素。");
    m_pImpl->open.pop_back();
}

void CXmlWriter::WriteAttributeString(LPCWSTR pszName, LPCWSTR pszValue) {
    if (m_pImpl->open.empty())
        ThrowMisuse(L"an attribute needs an open element.", L"属性必须属于打开的元素。",
                    L"屬性必須屬於開啟的元素。");
    pugi::xml_node element = m_pImpl->open.back();
    std::string name = Name(pszName);
    pugi::xml_attribute a = element.attribute(name.c_str());
    // Writing the same name twice replaces the value, since an element may not repeat an
    // attribute. The cleaned names are compared, so "a:b" and "a_b" are one attribute here.
    if (!a) a = element.append_attribute(name.c_str());
    a.set_value(KrXmlUtf8(CleanText(pszValue).c_str()).c_str());
}

void CXmlWriter::WriteString(LPCWSTR pszText) {
    if (m_pImpl->open.empty())
        ThrowMisuse(L"text needs an open element.", L"文本必须属于打开的元素。", L"文字必須屬於開啟的元素。");
    // Empty text adds no node, but the check above still demands an open element.
    if (pszText == nullptr || *pszText == L'\0') return;
    pugi::xml_node element = m_pImpl->open.back();
    std::string text = KrXmlUtf8(CleanText(pszText).c_str());
    // Consecutive strings join into one text, as a stream writer would write them.
    pugi::xml_node last = element.last_child();
    // Looks at the last child alone: text that follows a child element, like the y in
    // <a>x<b/>y</a>, gets a node of its own.
    if (last && last.type() == pugi::node_pcdata)
        last.set_value((std::string(last.value()) + text).c_str());
    else
        element.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// A null or empty pszText leaves an element without content.
void CXmlWriter::WriteElementString(LPCWSTR pszName, LPCWSTR pszText) {
    WriteStartElement(pszName);
    WriteString(pszText);
    WriteEndElement();
}

void CXmlWriter::WriteComment(LPCWSTR pszText) {
    Impl& s = *m_pImpl;
    if (s.ended) ThrowMisuse(L"the document is already ended.", L"文档已经结束。", L"文件已經結束。");
    std::wstring text = CleanText(pszText);
    ReplaceAll(text, L"--", L"- -");
    // A hyphen at the end would run into the closing "-->", so "a-" becomes "a- ".
    if (!text.empty() && text.back() == L'-') text += L' ';
    // With no element open the comment goes to the document level, before or after the root.
    pugi::xml_node parent = s.open.empty() ? pugi::xml_node(s.doc) : s.open.back();
    parent.append_child(pugi::node_comment).set_value(KrXmlUtf8(text.c_str()).c_str());
}

void CXmlWriter::WriteProcessingInstruction(LPCWSTR pszTarget, LPCWSTR pszData) {
    Impl& s = *m_pImpl;
    if (s.ended) ThrowMisuse(L"the document is already ended.", L"文档已经结束。", L"文件已經結束。");
    std::string target = Name(pszTarget);
    std::string lower = target;
    // Lowers ASCII letters by hand, independent of the locale, so that "XML" and "Xml" are refused
    // as well.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "xml")
        ThrowMisuse(L"the target \"xml\" is reserved.", L"目标“xml”是保留的。", L"目標「xml」是保留的。");
    std::wstring data = CleanText(pszData);
    // "?>" would end the instruction early, so "a?>b" is stored as "a? >b".
    ReplaceAll(data, L"?>", L"? >");
    pugi::xml_node parent = s.open.empty() ? pugi::xml_node(s.doc) : s.open.back();
    pugi::xml_node pi = parent.append_child(pugi::node_pi);
    pi.set_name(target.c_str());
    pi.set_value(KrXmlUtf8(data.c_str()).c_str());
}

// Can be called at any time, even with elements open or without a root, and changes nothing in the
// writer.
CString CXmlWriter::GetXml() const {
    StringWriter out;
    m_pImpl->doc.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    return KrXmlText(out.text);
}

void CXmlWriter::Save(LPCWSTR pszPath) {
    Impl& s = *m_pImpl;
    std::wstring path = pszPath ? pszPath : L"";
    // Built ahead because both failures below begin with it.
    std::wstring file = KrLibsText(L"The file \"", L"无法写入文件“", L"無法寫入檔案「") + path +
                        KrLibsText(L"\" cannot be written: ", L"”：", L"」：");
    if (!s.doc.document_element())
        KrThrowXml(file + KrLibsText(L"the document has no root element.", L"文档没有根元素。",
                                     L"文件沒有根元素。"));
    // Closes the open elements for good, even if writing then fails: text or attributes afterwards
    // throw. The tree remains, so Save can be called again.
    s.open.clear();
    StringWriter out;
    s.doc.save(out, "\t", pugi::format_indent, pugi::encoding_utf8);
    DWORD error = KrWriteFileAtomically(path, out.text);
    if (error != ERROR_SUCCESS) KrThrowXml(file + KrLibsErrorText(error) + L".");
}
