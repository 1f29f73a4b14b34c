// CXmlReader: loads a file (through the path layer) or a text, then hands it out as a stream of
// elements or as nodes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <winerror.h>

#include "host/libs/LibsText.h"
#include "host/libs/XmlDocument.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

// Loads XML from a file or a string and lets callers walk it with two cursors: Read steps through
// the elements in document order, and ReadAttribute steps through the attributes of the element
// Read stands on. A file passes through ReadBytes, KrXmlDecode and KrXmlParse, while a string goes
// straight to the parser. Nodes and lists handed out share the document, so they stay usable after
// Close or another load.
struct CXmlReader::Impl {
    KrXmlDocumentPtr doc;
    pugi::xml_node current;  // the element Read stands on
    // Tells "before the first Read" from "past the last element", since current is empty in both
    // cases.
    bool started = false;
    pugi::xml_attribute attribute;  // the attribute ReadAttribute stands on
    bool attributeStarted = false;

    // The cursors point into the old document without keeping it alive, so they have to be dropped
    // together with it.
    void Reset(KrXmlDocumentPtr newDoc) {
        doc = std::move(newDoc);
        current = pugi::xml_node();
        started = false;
        attribute = pugi::xml_attribute();
        attributeStarted = false;
    }
};

namespace {

// Adds the final full stop itself, so reason must come without one.
[[noreturn]] void ThrowUnreadable(const std::wstring& path, const std::wstring& reason) {
    KrThrowXml(KrLibsText(L"The file \"", L"无法读取文件“", L"無法讀取檔案「") + path +
               KrLibsText(L"\" cannot be read: ", L"”：", L"」：") + reason + L".");
}

// The whole file; throws when it cannot be read.
std::string ReadBytes(const std::wstring& winPath) {
    KrResolvedPath path = KrResolve(winPath);
    if (!path) ThrowUnreadable(winPath, KrLibsErrorText(path.error ? path.error : ERROR_INVALID_NAME));
    int fd = ::open(path.native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowUnreadable(winPath, KrLibsErrorText(KrPathError(path, errno)));
    struct stat info {};
    // Opening a directory for reading succeeds on POSIX systems, so it is caught here and reported
    // as such before any read.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        ThrowUnreadable(winPath, KrLibsErrorText(ERROR_DIRECTORY));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; trying again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno.
            int error = errno;
            ::close(fd);
            ThrowUnreadable(winPath, KrLibsErrorText(KrErrorFromErrno(error)));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// The element after `node` in document order (children before siblings), within the document.
pugi::xml_node NextElement(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) return child;
    // Climbs until an ancestor has a later sibling element. In <a><b><c/></b><d/></a> the step
    // after c goes up to b and finds d. The document node is not an element, so the climb ends
    // there and the walk is over.
    for (pugi::xml_node up = node; up && up.type() == pugi::node_element; up = up.parent()) {
        for (pugi::xml_node next = up.next_sibling(); next; next = next.next_sibling())
            if (next.type() == pugi::node_element) return next;
    }
    return {};
}

// Walks without recursion: a deeply nested file must not exhaust the stack.
void Collect(const pugi::xml_document& doc, const char* name, std::vector<pugi::xml_node>& out) {
    // Starts with the root, so the root itself can match. The comparison respects case and takes a
    // prefix as part of the name: "a" does not find "x:a".
    for (pugi::xml_node node = doc.document_element(); node; node = NextElement(node))
        if (std::strcmp(node.name(), name) == 0) out.push_back(node);
}

}  // namespace

CXmlReader::CXmlReader() : m_pImpl(new Impl) {}
CXmlReader::~CXmlReader() { delete m_pImpl; }

void CXmlReader::LoadFile(LPCWSTR pszPath) {
    // Done before anything can throw, so a failed load leaves the reader empty and not on its
    // former document.
    m_pImpl->Reset(nullptr);
    std::wstring path = pszPath ? pszPath : L"";
    std::string bytes = ReadBytes(path);
    std::wstring error;
    std::string text = KrXmlDecode(bytes, error);
    if (!error.empty()) ThrowUnreadable(path, error);
    m_pImpl->Reset(KrXmlParse(std::move(text), path));
}

// A null pszXml becomes empty text, which has no root element and therefore throws.
void CXmlReader::LoadXml(LPCWSTR pszXml) {
    m_pImpl->Reset(nullptr);
    m_pImpl->Reset(KrXmlParse(KrXmlUtf8(pszXml), std::wstring()));
}

void CXmlReader::Close() { m_pImpl->Reset(nullptr); }

BOOL CXmlReader::IsLoaded() const { return m_pImpl->doc ? TRUE : FALSE; }

// Moves to the next element and returns FALSE at the end. Once current is empty it stays so:
// further calls return FALSE and do not start over.
BOOL CXmlReader::Read() {
    Impl& s = *m_pImpl;
    if (!s.doc) return FALSE;
    if (!s.started) {
        s.started = true;
        s.current = s.doc->document_element();
    } else if (s.current) {
        s.current = NextElement(s.current);
    }
    // Each element starts with a fresh attribute cursor, so ReadAttribute begins at its first
    // attribute.
    s.attribute = pugi::xml_attribute();
    s.attributeStarted = false;
    return s.current ? TRUE : FALSE;
}

CString CXmlReader::GetNodeName() const { return KrXmlText(m_pImpl->current.name()); }

// Gives a null node before the first Read and after the last element.
CXmlNode CXmlReader::GetCurrentNode() const {
    auto* node = new CXmlNode::Impl;
    if (m_pImpl->current) {
        node->doc = m_pImpl->doc;
        node->node = m_pImpl->current;
    }
    return CXmlNode(node);
}

// Has to be called once before the name and value getters return anything but empty text.
BOOL CXmlReader::ReadAttribute() {
    Impl& s = *m_pImpl;
    if (!s.current) return FALSE;
    if (!s.attributeStarted) {
        s.attributeStarted = true;
        s.attribute = s.current.first_attribute();
    } else if (s.attribute) {
        s.attribute = s.attribute.next_attribute();
    }
    return s.attribute ? TRUE : FALSE;
}

CString CXmlReader::GetAttrbuteName() const { return KrXmlText(m_pImpl->attribute.name()); }
CString CXmlReader::GetAttrbuteValue() const { return KrXmlText(m_pImpl->attribute.value()); }

// Does not depend on Read and does not move it.
CXmlNode CXmlReader::GetRootNode() const {
    auto* node = new CXmlNode::Impl;
    if (m_pImpl->doc) {
        node->doc = m_pImpl->doc;
        node->node = m_pImpl->doc->document_element();
    }
    return CXmlNode(node);
}

CXmlNodeList CXmlReader::ReadNodeListByTagName(LPCWSTR pszTagName) const {
    auto* list = new CXmlNodeList::Impl;
    if (m_pImpl->doc && pszTagName) {
        list->doc = m_pImpl->doc;
        // The temporary UTF-8 string lives until the end of this statement, so its c_str() stays
        // valid throughout the walk.
        Collect(*m_pImpl->doc, KrXmlUtf8(pszTagName).c_str(), list->nodes);
    }
    return CXmlNodeList(list);
}
