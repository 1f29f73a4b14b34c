// The attach tools: which tool the factory makes, the documents they make from files with their
// links and stored files, the retrieve prompt's answers, and the name and type taken from a path.
#include <filesystem>
#include <type_traits>

#include "AttachScene.h"
#include "doctools/DlgAskRetrieve.h"
#include "doctools/ObjTool.h"
#include "doctools/ObjToolFactory.h"
#include "doctools/PartTool.h"
#include "frame/ArrHelper.h"
#include "host/com/ComObject.h"
#include "host/plm/objects/Objects.h"
#include "host/testing/PlatformFaults.h"
#include "host/testing/Resources.h"
#include "resource.h"

namespace {

using kr::store::Id;

// Opens the protected steps a test looks at.
class ProbeTool : public CObjTool {
public:
    using CObjTool::CObjTool;
    using CObjTool::CreateDocObj;
    using CObjTool::MergeToObjImmediately;
};

// A lot-input result as the platform's tool gives one.
class FakeResult final : public KrComObject<IKrToolLotinputResult> {
public:
    // Builds the property set first and then defines "Name" in it as a BSTR, the form in which the
    // merge reads a document's or part's name. Class and role stay plain strings and are copied
    // out anew at each call.
    FakeResult(std::wstring cls, std::wstring role, std::wstring name) : m_class(cls), m_role(role) {
        KrNewPropertySet(&m_set);
        CComVariant value(name.c_str());
        m_set->define_property(CComBSTR(L"Name"), &value);
    }
    // Keeps a reference of its own, so a child lives as long as its parent even after the test's
    // pointer is gone. The order of the calls is the order in which get_related_result hands the
    // children out. A result must not be added below itself: the two references would then keep
    // each other alive.
    void Add(FakeResult* related) { m_related.push_back(CAdapt<CComPtr<IKrToolLotinputResult>>(related)); }

    HRESULT STDMETHODCALLTYPE get_class_name(BSTR* p) override { return CComBSTR(m_class.c_str()).CopyTo(p); }
    HRESULT STDMETHODCALLTYPE get_class_role(BSTR* p) override { return CComBSTR(m_role.c_str()).CopyTo(p); }
    HRESULT STDMETHODCALLTYPE get_obj_property_set(IKrPropertySet** pp) override { return m_set.CopyTo(pp); }
    // Packs the children into one VARIANT, the way the tools expect a list of interfaces. A leaf
    // goes the same way with an empty list, so the merge needs no special answer from it.
    HRESULT STDMETHODCALLTYPE get_related_result(VARIANT* p) override {
        return CArrHelper::List2Var(m_related, p);
    }

private:
    // Class and role together steer the merge: the class says whether the result is taken, and the
    // role goes with the link that is to be made to the parent.
    std::wstring m_class, m_role;
    CComPtr<IKrPropertySet> m_set;
    // Children in the order they were added; each entry owns one reference.
    std::list<CAdapt<CComPtr<IKrToolLotinputResult>>> m_related;
};

std::wstring Text(IKrPropertySet* set, const wchar_t* name) {
    CComVariant value;
    if (FAILED(set->get_property_value(CComBSTR(name), &value))) return L"<none>";
    if (value.vt == VT_INT) return std::to_wstring(value.intVal);
    if (value.vt != VT_BSTR) return L"<type>";
    return value.bstrVal ? value.bstrVal : L"";
}

// One attached document as plain values, so that a test can compare ids and roles without holding
// the tool's interfaces.
struct Record {
    Id document = 0, owner = 0, link = 0;
    std::wstring documentRole, ownerRole;
};

// Takes the tool by its base class, so the same reader serves object tools and part tools through
// GetAttachedDocument. The list belongs to this call, and a second call reads the tool's present
// state again, which the tests use to see that a failed attach added nothing.
std::vector<Record> Records(CObjTool& tool) {
    KrLinkedObjectList list;
    tool.GetAttachedDocument(list);
    std::vector<Record> records;
    for (auto& item : list) {
        Record r;
        IKrOtlObjectPtr document, owner;
        IKrOtlLinkPtr link;
        CComBSTR documentRole, ownerRole;
        item.m_T->get_document(&document);
        item.m_T->get_owner(&owner);
        item.m_T->get_link(&link);
        item.m_T->get_document_role(&documentRole);
        item.m_T->get_owner_role(&ownerRole);
        r.document = KrIdOf(document);
        r.owner = KrIdOf(owner);
        r.link = KrIdOf(link);
        // A BSTR may be null for an empty string, and a std::wstring must not be built from a null
        // pointer, so null becomes "".
        r.documentRole = documentRole ? documentRole.m_str : L"";
        r.ownerRole = ownerRole ? ownerRole.m_str : L"";
        records.push_back(r);
    }
    return records;
}

class AttachToolTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so the product, the folder and the log
    // start afresh each time. Ready() is asserted in the test body, where a failed assertion ends
    // that test.
    AttachScene m_scene;
};

// The kind of tool hangs on the owner's class alone. Create gives back a base pointer, so
// dynamic_cast is what tells a part tool from a plain one; an assembly, a product and a drawing
// get the plain tool.
TEST_F(AttachToolTest, FactoryMakesPartToolsForPartsOnly) {
    ASSERT_TRUE(m_scene.Ready());
    struct Case {
        Id owner;
        bool partTool;
    } cases[] = {{m_scene.m_product.part, true},
                 {m_scene.m_product.assembly, false},
                 {m_scene.m_product.product, false},
                 {m_scene.m_product.drawing, false}};
    CObjToolFactory factory;
    for (const Case& c : cases) {
        // A borrowed pointer: it must not be deleted here and is of no use once the factory is
        // gone.
        CObjTool* tool = nullptr;
        ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(c.owner), tool));
        ASSERT_NE(nullptr, tool);
        EXPECT_EQ(c.partTool, dynamic_cast<CPartTool*>(tool) != nullptr) << c.owner;
    }
    // The factory owns its tools: a copy would delete them a second time.
    static_assert(!std::is_copy_constructible_v<CObjToolFactory>);
    static_assert(!std::is_copy_assignable_v<CObjToolFactory>);
}

// Follows two files through the retrieving way: a new document for each, a link from the product
// to it, a record in the tool, and the bytes in the store under the document's id.
TEST_F(AttachToolTest, ObjectToolRetrievingMakesLinkedDocumentsWithStoredFiles) {
    ASSERT_TRUE(m_scene.Ready());
    const Id product = m_scene.m_product.product;
    const auto before = m_scene.Children(product, L"ProductDocument");
    std::list<CString> paths{m_scene.File("in/datasheet.pdf", "pdf bytes").c_str(),
                             m_scene.File("in/notes.txt", "text").c_str()};
    // Both flags have to give the same result. The product is not reset between the passes, so its
    // documents add up, while the factory and tool are new in each pass and the records start at
    // none.
    for (int flag : {1, 5}) {
        CObjToolFactory factory;
        CObjTool* tool = nullptr;
        ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(product), tool));
        ASSERT_EQ(S_OK, tool->AttachDocument(paths, L"Document", L"DocumentInProduct", flag));

        auto records = Records(*tool);
        ASSERT_EQ(2u, records.size());
        auto after = m_scene.Children(product, L"ProductDocument");
        // Two files a pass: flag 1 leaves two documents more than before, flag 5 leaves four more,
        // since the first two are still there.
        ASSERT_EQ(before.size() + 2 * (flag == 1 ? 1 : 2), after.size());
        const char* names[] = {"datasheet.pdf", "notes.txt"};
        const char* bytes[] = {"pdf bytes", "text"};
        for (size_t i = 0; i < 2; ++i) {
            const Record& r = records[i];
            // Children come in link order, so this pass's documents are the last two. With four in
            // the list, i = 0 and 1 look at indexes 2 and 3, which must match the order of the
            // paths.
            EXPECT_EQ(after[after.size() - 2 + i], r.document);
            EXPECT_EQ(product, r.owner);
            EXPECT_EQ(L"DocumentInProduct", r.documentRole);
            EXPECT_EQ(L"ProductWithDocuments", r.ownerRole);
            auto link = m_scene.m_world.Db().GetLink(r.link);
            ASSERT_TRUE(link);
            EXPECT_EQ(product, link->a);
            EXPECT_EQ(r.document, link->b);
            // Widens the name one char at a time, which is right only for plain ASCII names such
            // as these.
            const std::wstring name(names[i], names[i] + std::strlen(names[i]));
            EXPECT_EQ(name, m_scene.Property(r.document, L"Name"));
            EXPECT_EQ(name, m_scene.Property(r.document, L"FileName"));
            EXPECT_EQ(bytes[i], m_scene.m_folder.Read("system/vault/" + std::to_string(r.document) + "/" + names[i]));
        }
        KrObjectPtrList documents;
        // The list goes in with one entry to show that GetAllAddDocument appends: afterwards there
        // are three entries and the product is still in front.
        documents.push_back(CAdapt<IKrOtlObjectPtr>(IKrOtlObjectPtr(m_scene.m_world.Object(product).p)));
        EXPECT_EQ(S_OK, tool->GetAllAddDocument(documents));
        ASSERT_EQ(3u, documents.size());
        EXPECT_EQ(product, KrIdOf(documents.front().m_T));
    }
}

// Flag 0 takes the way without retrieving. The outcome is much the same as with flag 1, but here
// the link class and the properties set from the file name and the user are looked at too.
// "readme" has no extension on purpose, to cover a document without a type.
TEST_F(AttachToolTest, ObjectToolImmediatelyMergesNewDocumentsUnderTheOwner) {
    ASSERT_TRUE(m_scene.Ready());
    const Id product = m_scene.m_product.product;
    const auto before = m_scene.Children(product, L"ProductDocument");
    std::list<CString> paths{m_scene.File("now/plan.pdf", "plan").c_str(), m_scene.File("now/readme", "r").c_str()};
    CObjToolFactory factory;
    CObjTool* tool = nullptr;
    ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(product), tool));
    ASSERT_EQ(S_OK, tool->AttachDocument(paths, L"Document", L"DocumentInProduct", 0));
    auto after = m_scene.Children(product, L"ProductDocument");
    ASSERT_EQ(before.size() + 2, after.size());
    auto records = Records(*tool);
    ASSERT_EQ(2u, records.size());
    const char* names[] = {"plan.pdf", "readme"};
    for (size_t i = 0; i < 2; ++i) {
        // The earlier documents keep their places, so the new ones start at index before.size(),
        // in the order of the paths.
        EXPECT_EQ(after[before.size() + i], records[i].document);
        EXPECT_EQ(L"ProductWithDocuments", records[i].ownerRole);
        auto link = m_scene.m_world.Db().GetLink(records[i].link);
        ASSERT_TRUE(link);
        EXPECT_EQ(L"ProductDocument", link->linkClass);
        const std::wstring name(names[i], names[i] + std::strlen(names[i]));
        EXPECT_EQ(name, m_scene.Property(records[i].document, L"Name"));
        EXPECT_EQ(name, m_scene.Property(records[i].document, L"FileName"));
        EXPECT_EQ(L"admin", m_scene.Property(records[i].document, L"creator"));
        EXPECT_FALSE(m_scene.m_folder.Read("system/vault/" + std::to_string(records[i].document) + "/" + names[i]).empty());
    }
    // The extension gives both the type text and its number: "pdf" goes with 3. "readme" has no
    // extension and so no number, which Property reports as "".
    EXPECT_EQ(L"pdf", m_scene.Property(records[0].document, L"filetype"));
    EXPECT_EQ(L"3", m_scene.Property(records[0].document, L"filetypeno"));
    EXPECT_EQ(L"", m_scene.Property(records[1].document, L"filetypeno"));

    // A missing file stops before anything is merged.
    std::list<CString> bad{m_scene.File("now/ok.txt").c_str(), m_scene.m_folder.Windows("now/gone.txt").c_str()};
    // The good file stands first, so this would catch a tool that merges file by file. The same
    // tool is used again: its two records from the attach above have to survive the failure, and
    // no third may join them.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), tool->AttachDocument(bad, L"Document", L"DocumentInProduct", 0));
    EXPECT_EQ(after, m_scene.Children(product, L"ProductDocument"));
    EXPECT_EQ(2u, Records(*tool).size());
}

// Feeds the merge a small tree: the root has a drawing, a part and a folder, and the part has a
// drawing of its own. The root stands for the assembly itself, so only what lies below it turns
// into objects, at the same depth as in the tree.
TEST_F(AttachToolTest, LotInputResultsBecomeAStructureBelowTheOwner) {
    ASSERT_TRUE(m_scene.Ready());
    const Id assembly = m_scene.m_product.assembly;
    CComPtr<FakeResult> root;
    // Attach takes the pointer over without an AddRef; an assignment would add a reference that
    // nobody releases.
    root.Attach(new FakeResult(L"Assembly", L"", L"root"));
    CComPtr<FakeResult> part, inner, drawing, other;
    part.Attach(new FakeResult(L"Part", L"ComponentInAssembly", L"Clamp"));
    // The two drawings differ in role, and the role shows in the link: "DrawingInPart" ends as a
    // PartDrawing link below the part, "DocumentInProduct" as a ProductDocument link below the
    // assembly.
    inner.Attach(new FakeResult(L"drawing", L"DrawingInPart", L"Clamp drawing"));
    drawing.Attach(new FakeResult(L"drawing", L"DocumentInProduct", L"Frame drawing"));
    other.Attach(new FakeResult(L"Folder", L"FolderInFolder", L"ignored"));
    part->Add(inner);
    root->Add(drawing);
    root->Add(part);
    root->Add(other);
    const auto parts = m_scene.Children(assembly, L"AssemblyStructure");
    const auto documents = m_scene.Children(assembly, L"ProductDocument");
    // Made directly and not by the factory, because the merge step is protected in CObjTool and
    // only the probe opens it. The tool is a local here and is destroyed with the test.
    ProbeTool tool(m_scene.m_world.Object(assembly));
    ASSERT_EQ(S_OK, tool.MergeToObjImmediately(root));

    auto partsAfter = m_scene.Children(assembly, L"AssemblyStructure");
    ASSERT_EQ(parts.size() + 1, partsAfter.size());
    // The new part is the last one in link order; its own drawing is then looked for below it,
    // which shows that the merge goes down more than one level.
    const Id clamp = partsAfter.back();
    EXPECT_EQ(L"Clamp", m_scene.Property(clamp, L"Name"));
    auto clampDrawings = m_scene.Children(clamp, L"PartDrawing");
    ASSERT_EQ(1u, clampDrawings.size());
    EXPECT_EQ(L"Clamp drawing", m_scene.Property(clampDrawings[0], L"Name"));
    auto documentsAfter = m_scene.Children(assembly, L"ProductDocument");
    ASSERT_EQ(documents.size() + 1, documentsAfter.size());
    EXPECT_EQ(L"Frame drawing", m_scene.Property(documentsAfter.back(), L"Name"));
    // Only parts and drawings are taken; the records are not changed by this family.
    EXPECT_TRUE(Records(tool).empty());
}

// The same rule as for flag 0, now on the retrieving way: the file that exists comes first and
// still leaves no document and no record. The log names the failed call with its HRESULT,
// 0x80070002 being the form of ERROR_FILE_NOT_FOUND.
TEST_F(AttachToolTest, MissingFileAttachesNothing) {
    ASSERT_TRUE(m_scene.Ready());
    const Id product = m_scene.m_product.product;
    const auto before = m_scene.Children(product, L"ProductDocument");
    std::list<CString> paths{m_scene.File("in/a.txt").c_str(), m_scene.m_folder.Windows("in/missing.txt").c_str()};
    CObjToolFactory factory;
    CObjTool* tool = nullptr;
    ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(product), tool));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), tool->AttachDocument(paths, L"Document", L"DocumentInProduct", 1));
    EXPECT_EQ(before, m_scene.Children(product, L"ProductDocument"));
    EXPECT_TRUE(Records(*tool).empty());
    EXPECT_NE(std::wstring::npos, KrLogText().find(L"---- CObjTool::AttachToObjWithRetrieving failed at "
                                                   L"pDocMgr->lot_input_file_to_object<0x80070002>"));
}

// The name is what follows the last separator, and the type is what follows the last dot within
// that name. So "C:\ver.2\file" has no type although its folder has a dot, "plan.v1.PDF" has type
// "PDF", and a slash separates as a backslash does. The type keeps its case, yet "PDF" finds the
// same number 3 as "pdf". An unknown type keeps its text and gets no number property at all.
TEST_F(AttachToolTest, NameAndTypeComeFromTheFileName) {
    ASSERT_TRUE(m_scene.Ready());
    struct Case {
        const wchar_t* path;
        const wchar_t* type;
        const wchar_t* name;
        const wchar_t* typeNo;
    } cases[] = {
        {L"C:\\a\\drawing.dwg", L"dwg", L"drawing.dwg", L"1"},
        {L"C:\\a\\readme", L"", L"readme", L"<none>"},
        {L"C:\\ver.2\\file", L"", L"file", L"<none>"},
        {L"C:\\ver.2\\plan.v1.PDF", L"PDF", L"plan.v1.PDF", L"3"},
        {L"C:/mixed\\x/sheet.unknown", L"unknown", L"sheet.unknown", L"<none>"},
        {L"plain.txt", L"txt", L"plain.txt", L"8"},
    };
    ProbeTool tool(m_scene.m_world.Object(m_scene.m_product.product));
    for (const Case& c : cases) {
        CComPtr<IKrOtlObject> document;
        ASSERT_EQ(S_OK, tool.CreateDocObj(c.path, L"Document", &document)) << c.path;
        CComQIPtr<IKrOtlAttribute> attribute(document);
        CComPtr<IKrPropertySet> info;
        ASSERT_EQ(S_OK, attribute->get_info(&info));
        // "*FileName" carries the path just as it was passed in, while "name" holds the last piece
        // only.
        EXPECT_EQ(c.path, Text(info, L"*FileName"));
        EXPECT_EQ(c.type, Text(info, L"filetype")) << c.path;
        EXPECT_EQ(c.name, Text(info, L"name")) << c.path;
        EXPECT_EQ(c.typeNo, Text(info, L"filetypeno")) << c.path;
        EXPECT_EQ(L"admin", Text(info, L"creator"));
        // Read directly and not with Text, which would answer "<type>" for an interface; only the
        // kind of value is checked.
        CComVariant quarn;
        EXPECT_EQ(S_OK, info->get_property_value(CComBSTR(L"*Quarn"), &quarn));
        EXPECT_EQ(VT_DISPATCH, quarn.vt);
        EXPECT_EQ(kr::store::kNoId, KrIdOf(document));  // not stored
    }
}

// The part tool with three drawings, each with an info file that gives the drawing its version and
// the part one more child: which files were retrieved follows the answers of the prompts.
class PartToolPromptTest : public ::testing::Test {
protected:
    AttachScene m_scene;

    // Writes d1.dwg, d2.dwg and so on, each with its info file beside it. For i = 2 the info gives
    // the drawing Version 2 and the part a child "Bolt 2", so a test can tell from the stored
    // objects which files were retrieved. A later call writes the same names again, so changes to
    // an info file must come after it.
    std::list<CString> Drawings(int count) {
        std::list<CString> paths;
        for (int i = 1; i <= count; ++i) {
            const std::string name = "in/d" + std::to_string(i) + ".dwg";
            m_scene.File(name + ".info", "[drawing]\nVersion = " + std::to_string(i) +
                                             "\n[child]\nName = Bolt " + std::to_string(i) + "\n");
            paths.push_back(m_scene.File(name).c_str());
        }
        return paths;
    }
};

// Each file is attached whatever the answer; the answer decides only whether its info is read.
// With {Yes, NoAll} the first file is read, the second is not, and the third is not asked about.
// Closing the prompt counts as No for that file alone, so {Escape, YesAll} reads files two and
// three. The class name is matched without regard to case, and "CappDocument" and "document" bring
// no prompt at all.
TEST_F(PartToolPromptTest, AnswersDecideWhichFilesAreRetrieved) {
    ASSERT_TRUE(m_scene.Ready());
    enum Answer { Yes, No, YesAll, NoAll, Escape };
    struct Case {
        const wchar_t* cls;
        std::vector<Answer> answers;
        std::vector<bool> retrieved;  // per file
    } cases[] = {
        {L"drawing", {Yes, NoAll}, {true, false, false}},
        {L"Drawing", {Escape, YesAll}, {false, true, true}},
        {L"3ddocument", {No, Yes, No}, {false, true, false}},
        {L"DRAWING", {YesAll}, {true, true, true}},
        {L"CappDocument", {}, {false, false, false}},
        {L"document", {}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.cls, c.cls + wcslen(c.cls)));
        // A new part for each case, so that its drawings and children can be counted from zero.
        const Id part = m_scene.m_world.Make(L"Part", L"Holder");
        auto paths = Drawings(3);
        KrScriptedDriver driver;
        for (Answer a : c.answers) {
            auto& dialog = driver.ExpectDialog(IDD_ASK_RETRIEVE);
            // The tick is queued ahead of the button, so that the box is already set when the
            // button gives the answer.
            if (a == YesAll || a == NoAll) dialog.Check(IDC_ASK_RETRIEVE_APPLY_ALL);
            if (a == Yes || a == YesAll) dialog.Click(IDYES);
            if (a == No || a == NoAll) dialog.Click(IDNO);
            if (a == Escape) dialog.Close();
        }
        // The prompts are counted from the UI events below, so those of the case before have to go
        // first.
        KrClearUiEvents();
        {
            // The script is in force only within this block; the driver is declared outside it, so
            // that what it found can still be read afterwards.
            KrUiDriverScope scope(driver);
            CObjToolFactory factory;
            CObjTool* tool = nullptr;
            ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(part), tool));
            // The role and the flag do not matter to a part tool.
            EXPECT_EQ(S_OK, tool->AttachDocument(paths, c.cls, L"whatever", 0));

            auto documents = m_scene.Children(part, L"PartDrawing");
            ASSERT_EQ(3u, documents.size());
            auto records = Records(*tool);
            ASSERT_EQ(3u, records.size());
            size_t children = 0;
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(documents[i], records[i].document);
                EXPECT_EQ(part, records[i].owner);
                EXPECT_EQ(L"DrawingInPart", records[i].documentRole);
                EXPECT_EQ(L"PartWithDrawings", records[i].ownerRole);
                // Version shows file by file what was read: {No, Yes, No} leaves "", "2" and "".
                EXPECT_EQ(c.retrieved[i] ? std::to_wstring(i + 1) : L"", m_scene.Property(documents[i], L"Version"));
                if (c.retrieved[i]) ++children;
            }
            // Each info file that was read adds one bolt, so the number of children must equal the
            // number of files marked as retrieved.
            EXPECT_EQ(children, m_scene.Children(part, L"AssemblyStructure").size());
            // The part tool keeps its records apart; GetAllAddDoc gives their documents.
            KrObjectPtrList all, own;
            tool->GetAllAddDocument(all);
            EXPECT_TRUE(all.empty());
            // The cast holds because the owner is a part, for which the factory makes a CPartTool.
            static_cast<CPartTool*>(tool)->GetAllAddDoc(own);
            EXPECT_EQ(3u, own.size());
        }
        EXPECT_TRUE(driver.Problems().empty());
        // A prompt left over in the script would mean that the tool asked too seldom, for example
        // by stopping before it should. Together with the count of dialogs below this fixes the
        // number of prompts exactly.
        EXPECT_EQ(0u, driver.Pending());
        auto prompts = AttachScene::Shown(KrUiEvent::Kind::Dialog);
        ASSERT_EQ(c.answers.size(), prompts.size());
        if (!prompts.empty()) {
            EXPECT_EQ(L"Retrieve information of the drawing", prompts.front().caption);
        }
    }
}

// The text can be read only while the dialog is open, so a step of the script copies it out before
// the click on No ends the prompt.
TEST_F(PartToolPromptTest, PromptShowsTheFullPath) {
    ASSERT_TRUE(m_scene.Ready());
    const Id part = m_scene.m_product.part;
    auto paths = Drawings(1);
    std::wstring shown;
    KrScriptedDriver driver;
    driver.ExpectDialog(IDD_ASK_RETRIEVE)
        .Do(L"read the question",
            [&](KrUiDialog& dlg) {
                shown = dlg.Text(IDC_ASK_RETRIEVE_MESSAGE);
                return true;
            })
        .Click(IDNO);
    KrUiDriverScope scope(driver);
    CObjToolFactory factory;
    CObjTool* tool = nullptr;
    ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(part), tool));
    ASSERT_EQ(S_OK, tool->AttachDocument(paths, L"drawing", L"", 1));
    EXPECT_EQ(L"Do you want to modify part properties and create structure with retrieving the file <" +
                  std::wstring(paths.front()) + L"> information?",
              shown);
}

// Caption, question and button text must change together with the UI language. The language is set
// anew in each pass and lasts until the pass ends, so it covers the moment when the dialog is
// made.
TEST_F(PartToolPromptTest, PromptComesInTheUILanguage) {
    ASSERT_TRUE(m_scene.Ready());
    struct Case {
        LANGID language;
        const wchar_t* caption;
        const wchar_t* before;  // the question up to the path
        const wchar_t* yes;
    } cases[] = {
        {0x0409, L"Retrieve information of the drawing",
         L"Do you want to modify part properties and create structure with retrieving the file <", L"&Yes"},
        {0x0804, L"是否提取文件", L"是否提取文件<", L"是(&Y)"},
        {0x0404, L"是否提取檔案", L"是否提取檔案<", L"是(&Y)"},
    };
    for (const Case& c : cases) {
        KrUILanguageScope language(c.language);
        auto paths = Drawings(1);
        std::wstring caption, question, yes;
        KrScriptedDriver driver;
        driver.ExpectDialog(IDD_ASK_RETRIEVE)
            .Do(L"read the prompt",
                [&](KrUiDialog& dlg) {
                    caption = dlg.Caption();
                    question = dlg.Text(IDC_ASK_RETRIEVE_MESSAGE);
                    yes = dlg.Text(IDYES);
                    return true;
                })
            .Click(IDNO);
        KrUiDriverScope scope(driver);
        CObjToolFactory factory;
        CObjTool* tool = nullptr;
        ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(m_scene.m_product.part), tool));
        ASSERT_EQ(S_OK, tool->AttachDocument(paths, L"drawing", L"", 1));
        EXPECT_EQ(c.caption, caption);
        // Position 0 means that the question starts with the text, the path and ">"; what follows
        // the path is not compared.
        EXPECT_EQ(0u, question.find(c.before + std::wstring(paths.front()) + L">")) << c.language;
        EXPECT_EQ(c.yes, yes);
        EXPECT_TRUE(driver.Problems().empty());
    }
}

// Unlike the object tool, the part tool works file by file and does not take back what is done.
// The first file leaves its drawing, its record and its bolt; the second fails on its info and
// leaves none of these.
TEST_F(PartToolPromptTest, BadInfoFileStopsAndKeepsEarlierDocuments) {
    ASSERT_TRUE(m_scene.Ready());
    const Id part = m_scene.m_world.Make(L"Part", L"Holder");
    // Comes before the bad info is written, as it would otherwise put a good d2.dwg.info over it.
    auto paths = Drawings(2);
    // The second file's info names a property that parts do not have.
    m_scene.File("in/d2.dwg.info", "[part]\nColour = red\n");
    KrScriptedDriver driver;
    // One prompt is enough for both files, because the answer applies to the rest as well.
    driver.ExpectDialog(IDD_ASK_RETRIEVE).Check(IDC_ASK_RETRIEVE_APPLY_ALL).Click(IDYES);
    KrUiDriverScope scope(driver);
    CObjToolFactory factory;
    CObjTool* tool = nullptr;
    ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(part), tool));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), tool->AttachDocument(paths, L"drawing", L"", 1));
    EXPECT_EQ(1u, m_scene.Children(part, L"PartDrawing").size());
    EXPECT_EQ(1u, Records(*tool).size());
    EXPECT_EQ(1u, m_scene.Children(part, L"AssemblyStructure").size());
    EXPECT_NE(std::wstring::npos,
              KrLogText().find(L"---- CPartTool::AttachFiles failed at pPrdStrMgr->input_file_to_part<0x8007000d>"));
}

// An empty list is a success and not an error, also with the class "Part". Not one UI event may
// come of it, neither a prompt nor a message.
TEST_F(PartToolPromptTest, EmptyListAsksNothing) {
    ASSERT_TRUE(m_scene.Ready());
    std::list<CString> paths;
    CObjToolFactory factory;
    CObjTool* tool = nullptr;
    ASSERT_EQ(S_OK, factory.Create(m_scene.m_world.Object(m_scene.m_product.part), tool));
    EXPECT_EQ(S_OK, tool->AttachDocument(paths, L"drawing", L"", 1));
    EXPECT_EQ(S_OK, tool->AttachDocument(paths, L"Part", L"", 1));
    EXPECT_TRUE(KrUiEvents().empty());
    EXPECT_TRUE(Records(*tool).empty());
}

// Every platform call of an attach failed in turn: the owner gets both documents or none, each
// stored document has its file and no file is left in the store for a document that was not
// stored; a failed attach says in the log which of the tool's ways failed.
TEST(AttachFaultTest, EachFailedCallAttachesAllOrNothing) {
    for (int flag : {0, 1}) {
        int calls = 0;
        // Pass 0 finds out how many platform calls an attach makes, and the passes after it fail
        // call 1, call 2 and so on up to that number. With 7 calls that makes 8 passes for the
        // flag.
        for (int k = 0; k == 0 || k <= calls; ++k) {
            SCOPED_TRACE(testing::Message() << "flag " << flag << ", call " << k);
            // A scene for each pass, which is why this test has no fixture: documents or store
            // folders of an earlier pass would spoil the counts below.
            AttachScene scene;
            ASSERT_TRUE(scene.Ready());
            const Id product = scene.m_product.product;
            const size_t before = scene.Children(product, L"ProductDocument").size();
            std::list<CString> paths{scene.File("in/a.txt", "a").c_str(), scene.File("in/b.txt", "b").c_str()};
            HRESULT hr = S_OK;
            size_t records = 0;
            bool attached = false;
            // Fetched before the faults begin, so that this lookup is neither counted nor failed.
            CComPtr<IKrOtlObject> owner = scene.m_world.Object(product);
            {
                // Lives only in this block. The checks after it read the store themselves and must
                // not run into a failing call.
                KrPlatformFaults faults(scene.m_world.Db(), k);
                CObjToolFactory factory;
                CObjTool* tool = nullptr;
                hr = factory.Create(owner, tool);
                if (SUCCEEDED(hr)) {
                    // Set only once there is a tool. When Create itself fails, no attach has run
                    // and there is no line of the tool to look for in the log.
                    attached = true;
                    hr = tool->AttachDocument(paths, L"Document", L"DocumentInProduct", flag);
                    records = Records(*tool).size();
                }
                if (k == 0) calls = faults.Calls();
            }
            if (attached && FAILED(hr)) {
                const std::wstring line = flag == 0 ? L"---- CObjTool::AttachToObjImmediately failed at "
                                                    : L"---- CObjTool::AttachToObjWithRetrieving failed at ";
                EXPECT_NE(std::wstring::npos, KrLogText().find(line)) << KrLogText();
            }
            auto after = scene.Children(product, L"ProductDocument");
            // Unsigned: should a document be lost, the difference wraps to a huge number and the
            // check for 0 or 2 still fails.
            const size_t made = after.size() - before;
            EXPECT_TRUE(made == 0 || made == 2) << made;
            // Success demands both documents and both records. A failure is not held to zero
            // documents: a late one may leave both in place, which the rule of both or none
            // allows.
            if (hr == S_OK) {
                EXPECT_EQ(2u, made);
                EXPECT_EQ(2u, records);
            }
            // A record must not point to a document that was never kept.
            if (made == 0) {
                EXPECT_EQ(0u, records);
            }
            for (size_t i = before; i < after.size(); ++i)
                EXPECT_TRUE(scene.m_folder.Exists("system/vault/" + std::to_string(after[i])));
            size_t folders = 0;
            // An early failure can leave no vault folder at all, and directory_iterator throws on
            // a missing path.
            if (std::filesystem::exists(scene.m_folder.Path() / "system" / "vault"))
                for ([[maybe_unused]] const auto& entry :
                     std::filesystem::directory_iterator(scene.m_folder.Path() / "system" / "vault"))
                    ++folders;
            // One folder for each document made. One more would be a file left behind by a
            // document that was not stored.
            EXPECT_EQ(made, folders);
        }
        // Guards the loop itself: if no calls were counted, only pass 0 would run and the test
        // would pass without a single failure tried.
        EXPECT_GT(calls, 5);
    }
}

}  // namespace
