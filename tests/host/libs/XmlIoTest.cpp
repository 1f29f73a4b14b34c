// XmlIo: documents written and read back, the encodings a file may come in, malformed files, and
// saving that never leaves a half-written file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <XmlIo.h>

#include "host/headless/UiDriver.h"
#include "support/TestFolder.h"

namespace {

// Copies by length, so the comparisons cover the whole text and not just the part before a zero
// character.
std::wstring Str(const CString& s) { return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength())); }

// Runs f and gives the message of the CXmlException it throws ("" when it throws none).
template <class F>
std::wstring XmlError(F f) {
    try {
        f();
    } catch (CXmlException* e) {
        // MFC exceptions are thrown as pointers and the handler has to call Delete. The message is
        // copied out first because the exception is gone afterwards.
        std::wstring text = Str(e->GetDescription());
        e->Delete();
        return text;
    }
    return L"";
}

// Lists the names in one folder without going into subfolders. The order of a directory_iterator
// is not specified, so comparing the result with a fixed list works only for folders with a single
// entry, as below.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

// The settings document of the report wizard: a root and one element with attributes whose
// values need escaping.
void WriteSettings(CXmlWriter& w, LPCWSTR output) {
    w.WriteStartDocument();
    w.WriteStartElement(L"TEMPLATESET");
    // The inner element has the same name as the root, so a search by tag name finds two elements.
    w.WriteStartElement(L"TEMPLATESET");
    w.WriteAttributeString(L"option", L"1");
    w.WriteAttributeString(L"templatefile", L"物料清单 <A&B>.xls");
    w.WriteAttributeString(L"output", output);
    w.WriteAttributeString(L"autoopen", L"0");
    w.WriteEndElement();
    w.WriteEndElement();
    w.WriteEndDocument();
}

TEST(XmlIoTest, WrittenDocumentReadsBackThroughStreamAndNodes) {
    KrTestFolder folder;
    const std::wstring path = folder.Windows() + L"\\tempset.xml";
    // Quotes, a tab, a line break and a character beyond 16 bits must all come back unchanged. An
    // XML parser turns a raw tab or line break in an attribute value into a space, so these
    // survive only if they are written as character references.
    const wchar_t* output = L"C:\\R\\\"quoted\" 'single'\tand\nnew line 😀";
    CXmlWriter w;
    WriteSettings(w, output);
    w.Save(path.c_str());

    std::string bytes = folder.Read("tempset.xml");
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // check.
    EXPECT_EQ(0u, bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0)) << bytes;

    // The wizard's way: the stream of elements and their attributes.
    CXmlReader r;
    r.LoadFile(path.c_str());
    std::vector<std::wstring> seen;
    // Read steps to the next element and ReadAttribute to the next attribute of that element, each
    // until it gives false.
    while (r.Read()) {
        std::wstring element = Str(r.GetNodeName());
        while (r.ReadAttribute())
            seen.push_back(element + L"." + Str(r.GetAttrbuteName()) + L"=" + Str(r.GetAttrbuteValue()));
        // The root has no attributes, so nothing has been collected after the first step and its
        // bare name is recorded. From the second element on, the list is no longer empty.
        if (seen.empty()) seen.push_back(element);
    }
    EXPECT_EQ((std::vector<std::wstring>{
                  L"TEMPLATESET", L"TEMPLATESET.option=1", L"TEMPLATESET.templatefile=物料清单 <A&B>.xls",
                  std::wstring(L"TEMPLATESET.output=") + output, L"TEMPLATESET.autoopen=0"}),
              seen);
    // Reading on after the end keeps giving false and does not start again.
    EXPECT_FALSE(r.Read());

    // The node way, with attribute names in any case.
    CXmlNodeList items = r.ReadNodeListByTagName(L"TEMPLATESET");
    // The root counts as well: it is index 0, and the element with the attributes is index 1.
    ASSERT_EQ(2, items.GetLength());
    CString value;
    EXPECT_TRUE(items.GetNode(1).ReadAttributeByNoCase(L"AUTOOPEN", value));
    EXPECT_EQ(L"0", Str(value));
    // The exact lookup misses "AUTOOPEN" because the attribute was written as "autoopen".
    EXPECT_FALSE(items.GetNode(1).ReadAttribute(L"AUTOOPEN", value));
    EXPECT_FALSE(items.GetNode(1).ReadAttributeByNoCase(L"missing", value));
    // `value` held "0" after the first lookup. After the failed ones it is empty, so no old value
    // is taken for a found one.
    EXPECT_TRUE(value.IsEmpty());
    // An index past the end gives a null node instead of an exception.
    EXPECT_TRUE(items.GetNode(2).IsNull());
}

TEST(XmlIoTest, NodesKeepTheirDocumentAfterTheReaderIsGone) {
    // Declared outside the block, so that the list and the root node are used after the reader has
    // been closed and destroyed.
    CXmlNodeList children;
    CXmlNode root;
    {
        CXmlReader r;
        // The line breaks, the text and the comment are all nodes of the parsed document, placed
        // here so that the child lists have something to leave out.
        r.LoadXml(
            L"<ALLSORT>\n  <TREESORT name=\"t\">text<SortByHand/><!-- note "
            L"--><SortByProp/></TREESORT>\n</ALLSORT>");
        root = r.GetRootNode();
        children = r.ReadNodeListByTagName(L"TREESORT").GetNode(0).GetChilds();
        r.Close();
        EXPECT_FALSE(r.Read());
    }
    EXPECT_EQ(L"ALLSORT", Str(root.GetNodeName()));
    ASSERT_EQ(2, children.GetLength());  // elements only: no text or comment nodes
    EXPECT_EQ(L"SortByHand", Str(children.GetNode(0).GetNodeName()));
    EXPECT_EQ(L"SortByProp", Str(children.GetNode(1).GetNodeName()));
    // The line break before TREESORT is skipped too, which makes TREESORT child 0 of the root.
    EXPECT_EQ(L"text", Str(root.GetChilds().GetNode(0).GetNodeText()));
}

// The content is a std::string because UTF-16 text is full of zero bytes, at which a plain
// character pointer would appear to end.
struct EncodedFile {
    const char* what;
    std::string bytes;
};

// Writes the byte order mark and then both bytes of each unit. '<' (0x003C) becomes 3C 00 in
// little endian and 00 3C in big endian.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        // The braces build a string of exactly two characters, so a zero byte is appended like any
        // other.
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

TEST(XmlIoTest, ReadsTheEncodingsFilesComeIn) {
    const std::u16string doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r v=\"中文\"/>";
    // Each file holds the same value in other bytes, so one check serves them all. substr(2)
    // removes just the two mark bytes, and the reader then has to recognise the byte order from
    // the content itself.
    const std::vector<EncodedFile> files = {
        {"UTF-8 without mark", "<r v=\"\xE4\xB8\xAD\xE6\x96\x87\"/>"},
        {"UTF-8 with mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><r v=\"\xE4\xB8\xAD\xE6\x96\x87\"/>"},
        {"UTF-16 LE with mark", Utf16(doc, false)},
        {"UTF-16 BE with mark", Utf16(doc, true)},
        {"UTF-16 LE without mark", Utf16(doc, false).substr(2)},
        {"GB2312 by declaration", "<?xml version=\"1.0\" encoding=\"GB2312\"?><r v=\"\xD6\xD0\xCE\xC4\"/>"},
        {"Big5 by declaration", "<?xml version=\"1.0\" encoding=\"Big5\"?><r v=\"\xA4\xA4\xA4\xE5\"/>"},
    };
    KrTestFolder folder;
    for (const EncodedFile& f : files) {
        folder.Write("f.xml", f.bytes);
        CXmlReader r;
        // The file is written as f.xml and opened as F.XML, so every row also needs the name to be
        // found without regard to case.
        std::wstring error = XmlError([&] { r.LoadFile((folder.Windows() + L"\\F.XML").c_str()); });
        // Stops at the first file that fails to load, as there would be no root node to look into.
        ASSERT_EQ(L"", error) << f.what;
        CString value;
        EXPECT_TRUE(r.GetRootNode().ReadAttribute(L"v", value)) << f.what;
        EXPECT_EQ(L"中文", Str(value)) << f.what;
    }
}

TEST(XmlIoTest, FilesThatCannotBeReadThrowWithAClearMessage) {
    struct Case {
        const char* what;
        const char* bytes;  // null: no file
        std::wstring expected;
    };
    // Each expected text is only a part of the message. In the unclosed element, the error shows
    // at the closing tag on the third line, where </ALLSORT> meets the still open TREESORT.
    const std::vector<Case> cases = {
        {"missing file", nullptr, L"the file does not exist"},
        {"not XML", "sort=1", L"is not a valid XML document"},
        {"unclosed element", "<ALLSORT>\n  <TREESORT name=\"a\">\n</ALLSORT>", L"line 3"},
        {"empty file", "", L"is not a valid XML document"},
        {"declaration only", "<?xml version=\"1.0\"?>\n", L"is not a valid XML document"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><r/>", L"x-no-such"},
    };
    KrTestFolder folder;
    const std::wstring path = folder.Windows() + L"\\sort.xml";
    for (const Case& c : cases) {
        // Clears the file of the row before, so a row without bytes really finds nothing.
        std::filesystem::remove(folder.PathOf("sort.xml"));
        // Null and "" differ: null leaves the file missing, while "" creates an empty file.
        if (c.bytes) folder.Write("sort.xml", c.bytes);
        CXmlReader r;
        std::wstring error = XmlError([&] { r.LoadFile(path.c_str()); });
        // Whatever the cause, the message has to name the full path of the file.
        EXPECT_NE(std::wstring::npos, error.find(path))
            << c.what << ": " << std::string(error.begin(), error.end());
        EXPECT_NE(std::wstring::npos, error.find(c.expected)) << c.what;
        // After a failed load the reader counts as not loaded, and Read gives false instead of
        // throwing.
        EXPECT_FALSE(r.IsLoaded()) << c.what;
        EXPECT_FALSE(r.Read()) << c.what;
    }
}

TEST(XmlIoTest, TheExceptionReportsItselfToTheUser) {
    // The events are recorded across calls, so they are cleared first to make the count of one
    // below belong to this test.
    KrClearUiEvents();
    CXmlReader r;
    try {
        r.LoadFile(L"C:\\no\\such\\folder\\templateversion.xml");
        FAIL() << "no exception";
    } catch (CException* e) {  // the MFC catch-all catches it too
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CXmlException)));
        e->ReportError(MB_ICONINFORMATION);
        e->Delete();
    }
    std::vector<KrUiEvent> shown = KrUiEvents();
    ASSERT_EQ(1u, shown.size());
    // The style also carries bits for the buttons, and the mask leaves only the icon to compare.
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), shown[0].style & MB_ICONMASK);
    EXPECT_NE(std::wstring::npos, shown[0].text.find(L"templateversion.xml"));
}

TEST(XmlIoTest, AFailedSaveLeavesTheOldFileAsItWas) {
    KrTestFolder folder;
    // The folder is created as "bufdata" but saved to as "BufData", so the path has to be resolved
    // without regard to case.
    folder.Write("bufdata/sort.xml", "<ALLSORT/>");
    CXmlWriter w;
    w.WriteStartDocument();
    w.WriteStartElement(L"ALLSORT");
    w.WriteElementString(L"TREESORT", L"new");
    // ALLSORT is still open here; ending the document closes it.
    w.WriteEndDocument();

    // Read-only file: refused, untouched, no temporary file left.
    ::chmod(folder.PathOf("bufdata/sort.xml").c_str(), 0444);
    const std::wstring path = folder.Windows() + L"\\BufData\\sort.xml";
    EXPECT_NE(L"", XmlError([&] { w.Save(path.c_str()); }));
    EXPECT_EQ("<ALLSORT/>", folder.Read("bufdata/sort.xml"));
    // The folder must hold nothing but the old file, which also shows that a refused save cleans
    // up after itself.
    EXPECT_EQ(std::vector<std::string>{"sort.xml"}, FolderEntries(folder.PathOf("bufdata")));

    // Missing folder: refused, nothing made.
    std::wstring error =
        XmlError([&] { w.Save((folder.Windows() + L"\\update\\templateversion.xml").c_str()); });
    EXPECT_NE(std::wstring::npos, error.find(L"the folder does not exist"));
    EXPECT_FALSE(folder.Exists("update"));

    // Writable again: replaced in place, found without regard to case, keeping its permissions.
    ::chmod(folder.PathOf("bufdata/sort.xml").c_str(), 0640);
    // The same writer saves again after two refused attempts, so a failed save must leave its
    // document intact.
    w.Save(path.c_str());
    EXPECT_NE(std::string::npos, folder.Read("bufdata/sort.xml").find("<TREESORT>new</TREESORT>"));
    EXPECT_EQ(std::vector<std::string>{"sort.xml"}, FolderEntries(folder.PathOf("bufdata")));
    struct stat info {};
    ::stat(folder.PathOf("bufdata/sort.xml").c_str(), &info);
    // st_mode also holds the file type, so only the permission bits are compared. They must be the
    // 0640 set above, not the defaults of a newly made file.
    EXPECT_EQ(0640u, info.st_mode & 0777);
}

TEST(XmlIoTest, TheWriterKeepsEveryDocumentWellFormed) {
    KrTestFolder folder;
    const std::wstring path = folder.Windows() + L"\\report.xml";
    CXmlWriter w;
    w.WriteStartDocument();
    w.WriteProcessingInstruction(L"xml-stylesheet", L"type='text/xsl' href='Bom.xsl'");
    w.WriteStartElement(L"report");
    w.WriteStartElement(L"row");
    // Each character that a name cannot hold becomes one underscore, so the space and both
    // brackets turn "Qty (pcs)" into "Qty__pcs_".
    w.WriteElementString(L"Qty (pcs)", L"3");  // a column name that is no XML name
    // A digit may stand in an XML name but not begin it. The '1' is replaced rather than given a
    // prefix, and the name becomes "_st".
    w.WriteElementString(L"1st", nullptr);     // an empty value: an empty element
    // XML 1.0 does not allow the control character 0x07, so it comes back as U+FFFD, while the tab
    // is allowed and stays.
    w.WriteElementString(L"名称", L"bell\x07 and tab\t");
    // Closes both `row` and `report`, which are still open.
    w.WriteEndDocument();
    w.Save(path.c_str());

    std::string bytes = folder.Read("report.xml");
    EXPECT_NE(std::string::npos, bytes.find("<?xml-stylesheet type='text/xsl' href='Bom.xsl'?>\n<report>"));
    CXmlReader r;
    r.LoadFile(path.c_str());
    CXmlNodeList cells = r.ReadNodeListByTagName(L"row").GetNode(0).GetChilds();
    ASSERT_EQ(3, cells.GetLength());
    EXPECT_EQ(L"Qty__pcs_", Str(cells.GetNode(0).GetNodeName()));
    EXPECT_EQ(L"_st", Str(cells.GetNode(1).GetNodeName()));
    EXPECT_EQ(L"", Str(cells.GetNode(1).GetNodeText()));
    EXPECT_EQ(L"bell\xFFFD and tab\t", Str(cells.GetNode(2).GetNodeText()));
}

TEST(XmlIoTest, MisuseOfTheWriterThrows) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything; each
        // gets its writer as the argument.
        void (*steps)(CXmlWriter&);
    };
    const std::vector<Case> cases = {
        {"end without element", [](CXmlWriter& w) { w.WriteEndElement(); }},
        {"attribute without element", [](CXmlWriter& w) { w.WriteAttributeString(L"a", L"1"); }},
        {"text without element", [](CXmlWriter& w) { w.WriteString(L"x"); }},
        {"second root",
         [](CXmlWriter& w) {
             w.WriteStartElement(L"a");
             w.WriteEndElement();
             w.WriteStartElement(L"b");
         }},
        {"writing after the end",
         [](CXmlWriter& w) {
             w.WriteStartElement(L"a");
             w.WriteEndDocument();
             w.WriteStartElement(L"b");
         }},
        {"reserved target", [](CXmlWriter& w) { w.WriteProcessingInstruction(L"XML", L"version='1.0'"); }},
        {"saving without root", [](CXmlWriter& w) { w.Save(L"never.xml"); }},
    };
    // Every case gets a new writer, so an error state cannot carry over. WriteStartDocument runs
    // outside XmlError, so only the steps of the case can supply the expected message.
    for (const Case& c : cases) {
        CXmlWriter w;
        w.WriteStartDocument();
        EXPECT_NE(L"", XmlError([&] { c.steps(w); })) << c.what;
    }
    // The last case saves to a relative name, so a file made by mistake would appear in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists("never.xml"));
}

}  // namespace
