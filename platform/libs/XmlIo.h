// XmlIo: the platform's XML files. CXmlReader loads a whole file and offers it two ways: as a
// stream of elements (Read, then the attributes of the current element one by one) and as nodes
// (the root, the children of a node, every element of a name). CXmlWriter builds a document in
// memory and writes it with Save.
//
// Every failure is reported by throwing a CXmlException made with new, as MFC exceptions are:
//     try { reader.LoadFile(strPath); ... }
//     catch (CXmlException* e) { e->ReportError(MB_ICONINFORMATION); e->Delete(); }
// A CXmlException is a CException, so `catch (CException*)` catches it as well.
//
// Files. LoadFile reads UTF-8 (with or without a byte-order mark), UTF-16 and UTF-32 (with a
// byte-order mark, or UTF-16 recognised by its first '<'), and the encodings a declaration names
// (GB2312, GBK, GB18030, Big5, ISO-8859-x, Windows code pages, ...). A missing file, a file that
// cannot be read, an unknown encoding and a document that is not well-formed XML all throw.
// Save writes UTF-8 with the declaration <?xml version="1.0" encoding="UTF-8"?>, one element per
// line, indented by a tab. It writes a temporary file in the target's folder and renames it over
// the target, so a failed Save leaves the old file as it was. It does not create folders, and it
// refuses a target that is read-only or a folder.
//
// Names. Element and attribute names are compared exactly, as XML defines them, except by
// ReadAttributeByNoCase. The writer keeps every document well-formed: a character that XML does
// not allow in a name is written as '_' (an empty name as "_"), and a character that XML does not
// allow in text (control characters other than tab, line feed and carriage return) as U+FFFD.
#pragma once

#include <windows.h>
#include <afx.h>
#include <afxstr.h>

class KR_EXPORT CXmlException : public CException {
    DECLARE_DYNAMIC(CXmlException)
public:
    explicit CXmlException(LPCWSTR pszMessage);
    ~CXmlException() override;

    // The text that ReportError shows: what failed, the file and, for a malformed document, the
    // line and column of the fault.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
    // Shows that text in a message box of the given style (MB_ICONINFORMATION, ...); the answer.
    int ReportError(UINT nType = MB_OK, UINT nMessageID = 0) override;
    const CString& GetDescription() const { return m_strMessage; }

private:
    CString m_strMessage;
};

class CXmlNodeList;

// One element of a loaded document. A node is a handle: copies refer to the same element, and
// the document stays alive as long as a node of it does (also after its reader is closed). A
// default node is empty: its name and text are empty and it has no attributes or children.
class KR_EXPORT CXmlNode {
public:
    CXmlNode();
    CXmlNode(const CXmlNode& other);
    CXmlNode& operator=(const CXmlNode& other);
    ~CXmlNode();

    BOOL IsNull() const;
    CString GetNodeName() const;
    // The text the element holds directly (its text and CDATA children, joined).
    CString GetNodeText() const;
    // The child elements in document order (text, comments and processing instructions are left
    // out).
    CXmlNodeList GetChilds() const;

    // The value of the attribute of that name. FALSE, with strValue emptied, when there is none.
    BOOL ReadAttribute(LPCWSTR pszName, CString& strValue) const;
    // The same, with the name compared without regard to case; the first match in document order
    // wins.
    BOOL ReadAttributeByNoCase(LPCWSTR pszName, CString& strValue) const;
    int GetAttributeCount() const;
    // By position (0 .. GetAttributeCount() - 1); empty for other positions.
    CString GetAttributeName(int nIndex) const;
    CString GetAttributeValue(int nIndex) const;

    struct Impl;

private:
    friend class CXmlNodeList;
    friend class CXmlReader;
    explicit CXmlNode(Impl* pImpl);
    Impl* m_pImpl;
};

// An ordered list of elements. Like a node, a list keeps its document alive.
class KR_EXPORT CXmlNodeList {
public:
    CXmlNodeList();
    CXmlNodeList(const CXmlNodeList& other);
    CXmlNodeList& operator=(const CXmlNodeList& other);
    ~CXmlNodeList();

    LONG GetLength() const;
    // The element at nIndex (0 .. GetLength() - 1); an empty node for other indexes.
    CXmlNode GetNode(LONG nIndex) const;

    struct Impl;

private:
    friend class CXmlNode;
    friend class CXmlReader;
    explicit CXmlNodeList(Impl* pImpl);
    Impl* m_pImpl;
};

class KR_EXPORT CXmlReader {
public:
    CXmlReader();
    ~CXmlReader();
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    // Loads a whole file (a Windows path), replacing what was loaded before. Throws CXmlException*;
    // the reader is then empty.
    void LoadFile(LPCWSTR pszPath);
    // Loads a document from text. Throws CXmlException* as LoadFile does.
    void LoadXml(LPCWSTR pszXml);
    // Forgets the document; nodes taken from it stay valid.
    void Close();
    BOOL IsLoaded() const;

    // Streaming: moves to the next element in document order (the root first, then each element
    // before its children). FALSE at the end of the document, or when nothing is loaded.
    BOOL Read();
    // The current element's name; empty before the first Read and after the last.
    CString GetNodeName() const;
    // The current element as a node.
    CXmlNode GetCurrentNode() const;
    // Moves to the next attribute of the current element (the first after each Read); FALSE when
    // there is no further one.
    BOOL ReadAttribute();
    // The attribute ReadAttribute moved to; empty when there is none.
    CString GetAttrbuteName() const;
    CString GetAttrbuteValue() const;

    // The document's root element; an empty node when nothing is loaded.
    CXmlNode GetRootNode() const;
    // Every element of that name (compared exactly) anywhere in the document, in document order.
    CXmlNodeList ReadNodeListByTagName(LPCWSTR pszTagName) const;

    struct Impl;

private:
    Impl* m_pImpl;
};

class KR_EXPORT CXmlWriter {
public:
    CXmlWriter();
    ~CXmlWriter();
    CXmlWriter(const CXmlWriter&) = delete;
    CXmlWriter& operator=(const CXmlWriter&) = delete;

    // Starts a new, empty document (what was written before is dropped).
    void WriteStartDocument();
    // Closes every element that is still open. Writing after it throws, until the next
    // WriteStartDocument.
    void WriteEndDocument();

    // Opens an element inside the open one (or the root). A second root throws.
    void WriteStartElement(LPCWSTR pszName);
    // Closes the innermost open element; throws when none is open.
    void WriteEndElement();
    // An attribute of the innermost open element; a second value for the same name replaces the
    // first. A null value is an empty one. Throws when no element is open.
    void WriteAttributeString(LPCWSTR pszName, LPCWSTR pszValue);
    // Text inside the innermost open element; null or empty text writes nothing, so the element
    // stays empty. Throws when no element is open.
    void WriteString(LPCWSTR pszText);
    // An element with text: WriteStartElement, WriteString, WriteEndElement.
    void WriteElementString(LPCWSTR pszName, LPCWSTR pszText);
    void WriteComment(LPCWSTR pszText);
    // A processing instruction (<?target data?>) where the writer stands: before the root when no
    // element is open yet. The target "xml" is reserved and throws.
    void WriteProcessingInstruction(LPCWSTR pszTarget, LPCWSTR pszData);

    // Writes the document to a file (a Windows path), closing the open elements first. Throws
    // CXmlException* when the document has no root, or when the file cannot be written; the file
    // is then left as it was.
    void Save(LPCWSTR pszPath);
    // The document as Save would write it, without writing anything.
    CString GetXml() const;

    struct Impl;

private:
    Impl* m_pImpl;
};
