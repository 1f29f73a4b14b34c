// Drops onto a tree node: dragged nodes and list items copied, cut or referenced under it after the
// operation dialog, and files from the shell imported into a folder; checked through the database,
// the tree, the clipboard and what the user was shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <ObjectModelAccess.h>

#include "ClipboardScene.h"
#include "clipboard/ClipboardExport.h"
#include "frame/ArrHelper.h"
#include "host/headless/Platform.h"
#include "host/plm/errors/ErrorDisplays.h"
#include "host/plm/session/Platform.h"
#include "host/testing/ClassRegistry.h"
#include "frame/PlatformError.h"
#include "host/com/ComObject.h"
#include "host/com/DataObject.h"
#include "host/plm/services/DragDropData.h"
#include "resource.h"
#include "support/TestFolder.h"

namespace {

using kr::store::Id;

// The user of the operation dialog: records what it offered, then does what the test says.
class OperationUser : public KrUiDriver {
public:
    // Takes the act by value and moves it in, so the callable, with whatever it captured, lives as
    // long as this user.
    explicit OperationUser(std::function<void(KrUiDialog&)> act) : m_act(std::move(act)) {}
    // The state is recorded before the act runs, so m_checked holds the dialog's own default and
    // not the test's click. A control that is not there is recorded as false in both vectors.
    void OnDialog(KrUiDialog& dlg) override {
        ++m_shown;
        for (int id : {IDC_OP_COPY, IDC_OP_CUT, IDC_OP_REFERENCE}) {
            auto control = dlg.Control(id);
            m_enabled.push_back(control && control->enabled);
            m_checked.push_back(control && control->check == BST_CHECKED);
        }
        m_act(dlg);
    }
    // Counts the dialogs seen by this object. The vectors below grow by three entries at each
    // dialog and are not emptied, so a test that compares them whole takes a new OperationUser for
    // each drop.
    int m_shown = 0;
    std::vector<bool> m_enabled, m_checked;  // copy, cut, reference

private:
    std::function<void(KrUiDialog&)> m_act;
};

// Builds an act for OperationUser. The radio id is captured by value, since the act runs long
// after this function has returned.
std::function<void(KrUiDialog&)> Choose(int radio) {
    return [radio](KrUiDialog& dlg) {
        dlg.Click(radio);
        dlg.PressOK();
    };
}

// A dragged thing that is neither a tree node nor a list item.
class StrayItem final : public KrComObject<IKrUIClipboardItem> {};

// Fixture for drops on the product tree. A test sets m_user to the behaviour it wants, calls Drop,
// then reads the database through Children, the message boxes through Shown and the clipboard.
class ClipboardDrop : public ::testing::Test, protected ClipboardScene {
protected:
    void SetUp() override {
        ASSERT_TRUE(Ready());
        // Bike > Frame > Bracket, and a second assembly "Fork" under the bike.
        m_fork = m_world.Make(L"Assembly", L"Fork", L"A-2");
        m_world.Link(L"TopAssemblyInProd", m_product.product, m_fork, {{L"AssemblyQuantity", 1}});
        // Fork was linked only just now, so the bike's node is read again; the tests look Fork up
        // in the tree by its path.
        ASSERT_EQ(m_tree->refresh(Node({L"Bike"}), 0), S_OK);
    }

    // Drags the nodes (selected, as a drag in the tree selects them) onto the node.
    HRESULT Drop(IKrUITreeViewNode* pDest, std::vector<IUnknown*> dragged,
                 LONG type = KR_CLIPBOARD_DATA_ITEMS) {
        // Only what answers as a tree node can be selected. Other dragged things, such as a
        // StrayItem, are left out here but still travel in the drag data below.
        std::vector<IKrUITreeViewNode*> nodes;
        for (IUnknown* p : dragged)
            if (CComQIPtr<IKrUITreeViewNode> node = p) nodes.push_back(node);
        KrSelectNodes(m_tree, nodes);
        KrSetDragDropData(KrMakeDragData(type, dragged));
        // Cleared right before the drop, so that Shown() speaks of this drop alone.
        KrClearUiEvents();
        // m_user answers the dialogs until this scope ends, which is after TreeDrop has returned.
        KrUiDriverScope scope(m_user);
        return CClipboardExport::TreeDrop(KrMakeBehaviorParameter(pDest));
    }
    std::vector<Id> Children(Id parent, std::wstring_view linkClass) {
        return m_world.Children(parent, linkClass);
    }
    // Keeps the message boxes out of all recorded events, in the order they came. A drop that told
    // the user nothing gives an empty vector.
    std::vector<std::wstring> Shown() {
        std::vector<std::wstring> texts;
        for (const KrUiEvent& e : KrUiEvents())
            if (e.kind == KrUiEvent::Kind::MessageBox) texts.push_back(e.text);
        return texts;
    }

    Id m_fork = 0;
    // A test that sets no user of its own cuts.
    OperationUser m_user{Choose(IDC_OP_CUT)};
};

// The default m_user does the cut. The move is checked in the database and in the tree, as each
// could be right without the other.
TEST_F(ClipboardDrop, ACutMovesThePartUnderTheOtherAssemblyAndLeavesItOnTheClipboard) {
    auto bracket = Node({L"Bike", L"Frame", L"Bracket"});
    EXPECT_EQ(Drop(Node({L"Bike", L"Fork"}), {bracket}), S_OK);

    EXPECT_EQ(m_user.m_shown, 1);
    EXPECT_EQ(m_user.m_enabled, (std::vector<bool>{true, true, true}));
    // Cut is checked before the user clicks anything, so this is the choice the dialog proposes.
    EXPECT_EQ(m_user.m_checked, (std::vector<bool>{false, true, false}));
    // The id is that of the dragged part itself: a cut moves the object and makes no new one.
    EXPECT_EQ(Children(m_fork, L"AssemblyStructure"), std::vector<Id>{m_product.part});
    EXPECT_TRUE(Children(m_product.assembly, L"AssemblyStructure").empty());
    EXPECT_EQ(KrChildLabels(m_tree, Node({L"Bike", L"Fork"})), std::vector<std::wstring>{L"Bracket"});
    // The old link's attributes come along.
    auto link =
        m_world.Db().FindLink(m_fork, L"AssemblyWithComponents", m_product.part, L"ComponentInAssembly");
    ASSERT_TRUE(link.ok());
    KrClipboardView clip = KrReadClipboard();
    EXPECT_EQ(clip.action, CLIPBOARD_ACTION_CUT);
    EXPECT_EQ(clip.objects.size(), 1u);
}

// The three drops build on each other: the copy puts a new part under Fork, the first reference
// adds the original beside it, and the second reference meets the link made by the first.
TEST_F(ClipboardDrop, ACopyAndAReferenceMakeTheirOwnLinksAndKeepTheOriginal) {
    // Counted beforehand because a copy must raise the number of parts by exactly one, whatever
    // the scene already holds.
    const auto partsBefore = *m_world.Db().CountObjects(L"Part");
    m_user = OperationUser(Choose(IDC_OP_COPY));
    EXPECT_EQ(Drop(Node({L"Bike", L"Fork"}), {Node({L"Bike", L"Frame", L"Bracket"})}), S_OK);
    auto copied = Children(m_fork, L"AssemblyStructure");
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0], m_product.part);
    EXPECT_EQ(*m_world.Db().CountObjects(L"Part"), partsBefore + 1);
    EXPECT_EQ(KrReadClipboard().action, CLIPBOARD_ACTION_COPY);

    m_user = OperationUser(Choose(IDC_OP_REFERENCE));
    EXPECT_EQ(Drop(Node({L"Bike", L"Fork"}), {Node({L"Bike", L"Frame", L"Bracket"})}), S_OK);
    // The new link comes after the copy's, so Fork now holds the copy and then the original part,
    // while the frame keeps its own link to that part.
    EXPECT_EQ(Children(m_fork, L"AssemblyStructure"), (std::vector<Id>{copied[0], m_product.part}));
    EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), std::vector<Id>{m_product.part});

    // A second reference of the same part: the link is there already, nothing changes.
    m_user = OperationUser(Choose(IDC_OP_REFERENCE));
    // Refused by the return value alone: the error comes back to the caller and no message box
    // appears, as the Shown() check below confirms.
    EXPECT_EQ(Drop(Node({L"Bike", L"Fork"}), {Node({L"Bike", L"Frame", L"Bracket"})}), E_PLM_LINK_EXISTS);
    EXPECT_EQ(Children(m_fork, L"AssemblyStructure").size(), 2u);
    EXPECT_TRUE(Shown().empty());
}

// Each row must end before the operation dialog and leave the links and the clipboard as they
// were. The result code alone does not tell the rows apart, since most of them answer S_OK.
TEST_F(ClipboardDrop, DropsThatEndBeforeTheDialog) {
    struct Case {
        const char* name;
        // Functions rather than values, called once the loop reaches the row; they hand out raw
        // pointers that the smart pointers below keep alive.
        std::function<std::vector<IUnknown*>()> dragged;
        std::function<IKrUITreeViewNode*()> dest;
        LONG type;
        HRESULT result;
        std::vector<std::wstring> shown;
    };
    CComPtr<IKrUIClipboardItem> stray;
    // Attach takes the pointer over without another AddRef, so the smart pointer owns the
    // reference the new object came with.
    stray.Attach(new StrayItem);
    CComPtr<IKrUITreeViewNode> bracket = Node({L"Bike", L"Frame", L"Bracket"});
    CComPtr<IKrUITreeViewNode> fork = Node({L"Bike", L"Fork"});
    CComPtr<IKrUITreeViewNode> manual = Node({L"Bike", L"Documents", L"Manual"});
    CComPtr<IKrUITreeViewNode> drawing = Node({L"Bike", L"Frame", L"Bracket", L"Bracket drawing"});
    // The rows differ in how they end: without the items flag or on the node itself nothing is
    // said, one stray item refuses the whole drop with a message although the bracket before it is
    // fine, and a manual on a drawing returns an error without a message.
    const Case cases[] = {
        {"no flags", [&] { return std::vector<IUnknown*>{bracket}; }, [&] { return fork.p; }, 0, S_OK, {}},
        {"a stray item after a good one",
         [&] {
             return std::vector<IUnknown*>{bracket, stray};
         },
         [&] { return fork.p; },
         KR_CLIPBOARD_DATA_ITEMS,
         S_OK,
         {L"Not drop here!"}},
        {"a node onto itself",
         [&] { return std::vector<IUnknown*>{fork}; },
         [&] { return fork.p; },
         KR_CLIPBOARD_DATA_ITEMS,
         S_OK,
         {}},
        {"no link joins them",
         [&] { return std::vector<IUnknown*>{manual}; },
         [&] { return drawing.p; },
         KR_CLIPBOARD_DATA_ITEMS,
         E_PLM_NOT_HERE,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the hasData check could see what an earlier row or the scene left on the
        // clipboard.
        KrResetClipboards();
        // This user would cut if asked, so an unchanged structure shows that the drop ended by
        // itself. A new object also starts its dialog count at zero.
        m_user = OperationUser(Choose(IDC_OP_CUT));
        EXPECT_EQ(Drop(c.dest(), c.dragged(), c.type), c.result);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(m_user.m_shown, 0);
        EXPECT_FALSE(KrReadClipboard().hasData);
        EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), std::vector<Id>{m_product.part});
        EXPECT_TRUE(Children(m_fork, L"AssemblyStructure").empty());
    }
}

TEST_F(ClipboardDrop, ADraggedObjectDeletedMeanwhileIsToldOnce) {
    auto bracket = Node({L"Bike", L"Frame", L"Bracket"});
    // The tree is not refreshed after the erase, so the bracket's node still stands there for a
    // part that is gone from the database.
    ASSERT_TRUE(m_world.Db().EraseObject(m_product.part).ok());
    // The code says that the user has already been told, and the single message box below shows
    // that it was not told twice.
    EXPECT_EQ(Drop(Node({L"Bike", L"Fork"}), {bracket}), E_PLM_SHOWN);
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"Can't paste:The source object is not exist!"});
    EXPECT_EQ(m_user.m_shown, 0);
}

TEST_F(ClipboardDrop, TheStateOfTheDraggedObjectDecidesACut) {
    struct Case {
        const wchar_t* state;
        // An empty optional leaves the attribute unset, which is a case apart from setting it to
        // false.
        std::optional<bool> referenceLink;  // the "reference" attribute of the part's link
        std::vector<std::wstring> shown;
        bool moved;
    };
    // The Chinese texts tell a released object from a locked one.
    struct LanguageScope {
        // Read when the object is made, before the language is switched below, and put back by the
        // destructor even when an ASSERT leaves the test early.
        LANGID saved = KrGetUILanguage();
        ~LanguageScope() { KrSetUILanguage(saved); }
    } language;
    KrSetUILanguage(0x0804);
    // A released part can be cut only where its link is marked as a reference; unset and false are
    // both refused. A frozen part is refused even with the mark, and a part with an empty state
    // moves.
    const Case cases[] = {
        {L"Released", std::nullopt, {L"当前对象已发布，不支持剪切操作！"}, false},
        {L"Released", false, {L"当前对象已发布，不支持剪切操作！"}, false},
        {L"Released", true, {}, true},
        {L"Frozen", true, {L"当前对象已锁定，不支持剪切操作！"}, false},
        {L"", std::nullopt, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // The pointer difference is the row's index, so the parts are named Bolt 0 to Bolt 4.
        // Refused parts stay under the frame, and distinct names let Node find the right one.
        const std::wstring name = L"Bolt " + std::to_wstring(&c - cases);
        Id part = m_world.Make(L"Part", name, L"P-9");
        Id link = m_world.Link(L"AssemblyStructure", m_product.assembly, part);
        if (c.referenceLink) {
            ASSERT_TRUE(m_world.Db().SetProperty(link, L"reference", *c.referenceLink).ok());
        }
        ASSERT_TRUE(m_world.Db().SetState(part, c.state).ok());
        // The part was made behind the tree's back; the frame must be read again before its node
        // can be dragged.
        ASSERT_EQ(m_tree->refresh(Node({L"Bike", L"Frame"}), 0), S_OK);
        m_user = OperationUser(Choose(IDC_OP_CUT));
        // A refused cut also answers S_OK, so only the message and the place of the part tell
        // whether it moved.
        EXPECT_EQ(Drop(Node({L"Bike", L"Fork"}), {Node({L"Bike", L"Frame", name})}), S_OK);
        EXPECT_EQ(Shown(), c.shown);
        auto under = Children(m_fork, L"AssemblyStructure");
        // Searched rather than compared whole, because Fork keeps the parts moved by earlier rows:
        // in the last row it holds Bolt 2 as well as Bolt 4.
        EXPECT_EQ(std::find(under.begin(), under.end(), part) != under.end(), c.moved);
    }
}

// Both halves cancel the dialog, so what it offered can be read while the links stay as they were.
// Cancelling a tree drop answers S_OK.
TEST_F(ClipboardDrop, TheDialogOffersWhatTheLinkAndClassAllowAndCancelChangesNothing) {
    // A drawing under a part: the drawing link is no reference relationship.
    Id part = m_world.Make(L"Part", L"Hub", L"P-7");
    m_world.Link(L"AssemblyStructure", m_fork, part);
    ASSERT_EQ(m_tree->refresh(Node({L"Bike", L"Fork"}), 0), S_OK);
    m_user = OperationUser([](KrUiDialog& dlg) { dlg.PressCancel(); });
    EXPECT_EQ(
        Drop(Node({L"Bike", L"Fork", L"Hub"}), {Node({L"Bike", L"Frame", L"Bracket", L"Bracket drawing"})}),
        S_OK);
    // Copy and cut are open for the drawing, reference is not.
    EXPECT_EQ(m_user.m_enabled, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(Children(part, L"PartDrawing").empty());
    EXPECT_FALSE(KrReadClipboard().hasData);

    // A product: no copy by drop.
    Id folder = m_world.Make(L"Folder", L"Projects");
    ASSERT_TRUE(KrShowTree(L"TreeViewFolderTree"));
    CComPtr<IKrUITreeView> folders = KrFindTree(L"TreeViewFolderTree");
    ASSERT_TRUE(folders);
    auto projects = KrFindNode(folders, {L"Projects"});
    ASSERT_TRUE(projects);
    // A new user, as the old one already holds the three entries of the first dialog and the
    // comparison below expects just three.
    m_user = OperationUser([](KrUiDialog& dlg) { dlg.PressCancel(); });
    CComPtr<IKrUITreeViewNode> bike = Node({L"Bike"});
    KrSetDragDropData(KrMakeDragData(KR_CLIPBOARD_DATA_ITEMS, std::vector<IUnknown*>{bike.p}));
    {
        KrUiDriverScope scope(m_user);
        EXPECT_EQ(CClipboardExport::TreeDrop(KrMakeBehaviorParameter(projects)), S_OK);
    }
    // The product may be cut into the folder or referenced there, but the copy button is disabled.
    EXPECT_EQ(m_user.m_enabled, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(Children(folder, L"FolderProduct").empty());
}

// A cut has to take away the link the node hangs by. The top node of the product tree has none, so
// the drop ends with a message, S_OK and no new link.
TEST_F(ClipboardDrop, ACutOfANodeThatHangsByNoLinkIsRefusedPlainly) {
    Id folder = m_world.Make(L"Folder", L"Projects");
    CComPtr<IKrUITreeView> folders = KrFindTree(L"TreeViewFolderTree");
    ASSERT_TRUE(folders);
    auto projects = KrFindNode(folders, {L"Projects"});
    ASSERT_TRUE(projects);
    // The product's own node stands at the top of the product tree.
    CComPtr<IKrUITreeViewNode> bike = Node({L"Bike"});
    KrSelectNodes(m_tree, {bike});
    KrSetDragDropData(KrMakeDragData(KR_CLIPBOARD_DATA_ITEMS, std::vector<IUnknown*>{bike.p}));
    KrClearUiEvents();
    // Emptied so that the last check covers this drop only: the refusal must leave no line in the
    // log.
    KrClearLogLines();
    m_user = OperationUser(Choose(IDC_OP_CUT));
    {
        KrUiDriverScope scope(m_user);
        EXPECT_EQ(CClipboardExport::TreeDrop(KrMakeBehaviorParameter(projects)), S_OK);
    }
    EXPECT_EQ(Shown(), std::vector<std::wstring>{L"Not drop here!"});
    EXPECT_TRUE(Children(folder, L"FolderProduct").empty());
    EXPECT_TRUE(KrLogLines().empty());
}

// --- Files from the shell onto a folder node.

class ClipboardFileDrop : public ClipboardDrop {
protected:
    // The folder is made before its node is looked up, and the base set-up comes first because it
    // prepares the world used here.
    void SetUp() override {
        ClipboardDrop::SetUp();
        m_folder = m_world.Make(L"Folder", L"Projects");
        m_folders = KrFindTree(L"TreeViewFolderTree");
        ASSERT_TRUE(m_folders);
        m_projects = KrFindNode(m_folders, {L"Projects"});
        ASSERT_TRUE(m_projects);
    }
    // Creates the parent folders first, as an ofstream does not. The unnamed stream closes at the
    // end of its statement, so the content is written before the path is handed out in its Windows
    // form.
    std::wstring MakeFile(const std::filesystem::path& relative) {
        auto path = m_files.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "content";
        return m_files.Windows(relative.string());
    }
    // Drops a file list with no dragged items. The formats say what the data object offers and in
    // which order, so a test can move the file list about, or leave it out.
    HRESULT DropFiles(IKrUITreeViewNode* pDest, std::vector<std::wstring> paths,
                      std::vector<KrDropFormat> formats, LONG type = KR_CLIPBOARD_DATA_FILES) {
        CComPtr<IDataObject> pFiles;
        EXPECT_EQ(KrNewFileDropDataObject(paths, &pFiles, std::move(formats)), S_OK);
        KrSetDragDropData(KrMakeDragData(type, {}, pFiles));
        KrClearUiEvents();
        KrUiDriverScope scope(m_user);
        return CClipboardExport::TreeDrop(KrMakeBehaviorParameter(pDest));
    }
    std::vector<std::wstring> FolderDocuments() {
        std::vector<std::wstring> names;
        for (Id id : Children(m_folder, L"FolderDocument")) {
            auto name = m_world.Db().GetProperty(id, L"FileName");
            // A document without a readable file name is kept as "?", so the number of entries
            // still equals the number of links.
            names.push_back(name.ok() && name->text() ? *name->text() : L"?");
        }
        return names;
    }

    KrTestFolder m_files;
    Id m_folder = 0;
    CComPtr<IKrUITreeView> m_folders;
    CComPtr<IKrUITreeViewNode> m_projects;
};

TEST_F(ClipboardFileDrop, EachDroppedPathIsImportedOnceWhereverTheFileListStandsAmongTheFormats) {
    const std::wstring a = MakeFile("a.txt"), b = MakeFile("b.dwg");
    // A default KrDropFormat stands for the file list; the text format is there only to be passed
    // over.
    const KrDropFormat hdrop{}, text{CF_UNICODETEXT, TYMED_HGLOBAL};
    // The file list stands alone, last, first and in the middle.
    const std::vector<std::vector<KrDropFormat>> orders = {
        {hdrop}, {text, hdrop}, {hdrop, text}, {text, hdrop, text}};
    std::vector<std::wstring> expected;
    for (const auto& formats : orders) {
        EXPECT_EQ(DropFiles(m_projects, {a, b}, formats), S_OK);
        // The same two files are dropped each round and imported anew each time, so the list grows
        // by two: 2, 4, 6 and finally 8 documents.
        expected.insert(expected.end(), {a, b});
        EXPECT_EQ(FolderDocuments(), expected);
    }
    EXPECT_EQ(KrChildLabels(m_folders, m_projects).size(), expected.size());
}

TEST_F(ClipboardFileDrop, APathLongerThanMaxPathIsReadWhole) {
    std::filesystem::path relative;
    // Six folders of 50 letters with their separators make 306 characters, and the file name
    // brings the relative path to 316. Each single name stays short enough for the file system.
    for (int i = 0; i < 6; ++i) relative /= std::string(50, static_cast<char>('a' + i));
    relative /= "report.txt";
    const std::wstring path = MakeFile(relative);
    // Guards the test itself: a path within MAX_PATH, 260 characters, would prove nothing.
    ASSERT_GT(path.size(), 300u);
    EXPECT_EQ(DropFiles(m_projects, {path}, {KrDropFormat{}}), S_OK);
    EXPECT_EQ(FolderDocuments(), std::vector<std::wstring>{path});
}

// Each of these drops answers S_OK. The documents and the dialog count are checked once at the end
// and cover them all, while Shown() holds the events of the last drop.
TEST_F(ClipboardFileDrop, DropsThatImportNothing) {
    const std::wstring a = MakeFile("a.txt");
    // A file list handed out on a medium that is no global memory carries no drop handle.
    EXPECT_EQ(DropFiles(m_projects, {a}, {KrDropFormat{CF_HDROP, TYMED_ISTREAM}}), S_OK);
    // Data without a file list, and an empty list.
    EXPECT_EQ(DropFiles(m_projects, {a}, {KrDropFormat{CF_UNICODETEXT, TYMED_HGLOBAL}}), S_OK);
    EXPECT_EQ(DropFiles(m_projects, {}, {KrDropFormat{}}), S_OK);
    // Files dropped on a node that is no folder.
    EXPECT_EQ(DropFiles(Node({L"Bike", L"Fork"}), {a}, {KrDropFormat{}}), S_OK);
    EXPECT_TRUE(FolderDocuments().empty());
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(m_user.m_shown, 0);
}

}  // namespace

// --- Files from the shell onto a document list.

namespace {

// The user of the document-type dialog: records the buttons, then does what the test says.
class DocTypeUser : public KrUiDriver {
public:
    explicit DocTypeUser(std::function<void(KrUiDialog&)> act) : m_act(std::move(act)) {}
    void OnDialog(KrUiDialog& dlg) override {
        ++m_shown;
        // Only ids from 2024 up to 2099 are recorded, as the type buttons lie there; OK, Cancel
        // and other controls are skipped.
        for (const KrUiControl& c : dlg.Controls())
            if (c.id >= 2024 && c.id < 2100) m_buttons.push_back({c.id, c.text, c.check == BST_CHECKED});
        m_act(dlg);
    }
    // The defaulted comparison covers id, text and check mark, so one EXPECT_EQ on the vector
    // checks all the buttons and their order.
    struct Button {
        int id;
        std::wstring text;
        bool checked;
        friend bool operator==(const Button&, const Button&) = default;
    };
    int m_shown = 0;
    std::vector<Button> m_buttons;

private:
    std::function<void(KrUiDialog&)> m_act;
};

class ClipboardDocListDrop : public ClipboardFileDrop {
protected:
    void SetUp() override {
        ClipboardFileDrop::SetUp();
        // The client's system folder holds the document store that new documents' files go to.
        KrSystemFolders folders;
        // Only the system folder is set, to a place inside the test's own folder, so that stored
        // files land there.
        folders.system = m_files.Windows("system");
        m_files.MakeFolder("system");
        KrCurrentPlatform().SetFolders(folders);
    }
    // The folders are set on the current platform, not in the fixture, so they are emptied again
    // before m_files goes away.
    void TearDown() override { KrCurrentPlatform().SetFolders({}); }
    // The user is a parameter here because the document-type dialog needs another recorder than
    // m_user. The files are always attached to the drag data; the type flags alone say whether
    // items, files or both are announced.
    HRESULT DropOnList(IKrUIListView* pList, std::vector<std::wstring> paths, KrUiDriver& user,
                       LONG type = KR_CLIPBOARD_DATA_FILES) {
        CComPtr<IDataObject> pFiles;
        EXPECT_EQ(KrNewFileDropDataObject(paths, &pFiles), S_OK);
        CComPtr<IKrUIListViewItem> first;
        pList->get_item(0, &first);
        std::vector<IUnknown*> items;
        // The list's own first item plays the dragged one.
        if (type & KR_CLIPBOARD_DATA_ITEMS) items.push_back(first);
        KrSetDragDropData(KrMakeDragData(type, items, pFiles));
        KrClearUiEvents();
        KrClearShownErrors();
        KrUiDriverScope scope(user);
        return CClipboardExport::DocListDrop(KrMakeBehaviorParameter(pList));
    }
    // The documents below the owner, with their classes, in link order.
    std::vector<std::pair<std::wstring, std::wstring>> Documents(Id owner) {
        std::vector<std::pair<std::wstring, std::wstring>> docs;
        auto links = m_world.Db().ChildLinks(owner);
        EXPECT_TRUE(links.ok());
        for (const auto& link : *links) {
            // An assembly also has links to its parts; only the two link classes that lead to
            // documents count here.
            if (link.linkClass != L"ProductDocument" && link.linkClass != L"PartDrawing") continue;
            auto object = m_world.Db().GetObject(link.b);
            auto name = m_world.Db().GetProperty(link.b, L"Name");
            if (object.ok() && name.ok() && name->text()) docs.emplace_back(object->className, *name->text());
        }
        return docs;
    }
};

// One list takes three drops in turn: a cancelled one, then one for each of the two buttons that
// read "Drawing".
TEST_F(ClipboardDocListDrop, ThreeTypesAreOfferedAndTheButtonPressedDecidesTheClass) {
    const std::wstring a = MakeFile("a.dwg"), b = MakeFile("b.dwg");
    CComPtr<IKrUIListView> list =
        KrShowList(L"ListViewAllDocuments", m_product.assembly, m_product.productAssembly);
    ASSERT_TRUE(list);
    const std::vector<DocTypeUser::Button> offered = {
        {2024, L"Document", true}, {2025, L"Drawing", false}, {2026, L"Drawing", false}};

    DocTypeUser cancel([](KrUiDialog& dlg) { dlg.PressCancel(); });
    // Unlike a tree drop, a cancelled list drop reports the cancel to its caller.
    EXPECT_EQ(DropOnList(list, {a}, cancel), E_PLM_CANCELLED);
    EXPECT_EQ(cancel.m_buttons, offered);
    EXPECT_TRUE(Documents(m_product.assembly).empty());

    // The second button and the third read alike; each stands for its own class.
    DocTypeUser drawing([](KrUiDialog& dlg) {
        dlg.Check(2025);
        dlg.PressOK();
    });
    EXPECT_EQ(DropOnList(list, {a}, drawing), S_OK);
    DocTypeUser sketch([](KrUiDialog& dlg) {
        dlg.Check(2026);
        dlg.PressOK();
    });
    EXPECT_EQ(DropOnList(list, {b}, sketch), S_OK);
    // Button 2025 gave the class "drawing" and 2026 gave "Sketch", which the button texts alone
    // could not show.
    EXPECT_EQ(Documents(m_product.assembly), (std::vector<std::pair<std::wstring, std::wstring>>{
                                                 {L"drawing", L"a.dwg"}, {L"Sketch", L"b.dwg"}}));
    EXPECT_EQ(KrItemLabels(list), (std::vector<std::wstring>{L"a.dwg", L"b.dwg"}));
}

TEST_F(ClipboardDocListDrop, AListOfOneClassTakesTheFilesWithoutAskingAfterItsItems) {
    // Linked before the list is shown, so that the list starts with one item and the new files can
    // be seen to come after it.
    m_world.Link(L"ProductDocument", m_product.product, m_world.Make(L"CappDocument", L"Old plan"));
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewPlans", m_product.product);
    ASSERT_TRUE(list);
    ASSERT_EQ(KrItemLabels(list), std::vector<std::wstring>{L"Old plan"});
    // A planner may bring in process plans: their right is the process plans' own, whatever the
    // letter case of the class name.
    KrCurrentUserScope planner(L"planner");
    // An OperationUser serves as a plain counter here: it counts any dialog, and its cancel would
    // close one that should not have come.
    OperationUser none([](KrUiDialog& dlg) { dlg.PressCancel(); });
    EXPECT_EQ(DropOnList(list, {MakeFile("p1.txt"), MakeFile("p2.txt")}, none), S_OK);
    EXPECT_EQ(none.m_shown, 0);
    EXPECT_TRUE(KrShownErrors().empty());
    EXPECT_EQ(KrItemLabels(list), (std::vector<std::wstring>{L"Old plan", L"p1.txt", L"p2.txt"}));
}

// The drop itself answers S_OK even though the right is missing; the refusal is seen in the one
// shown error and in the unchanged list.
TEST_F(ClipboardDocListDrop, ARefusedRightIsShownOnceAndAttachesNothing) {
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", m_product.product);
    ASSERT_TRUE(list);
    const auto before = KrItemLabels(list);
    KrCurrentUserScope planner(L"planner");
    DocTypeUser first([](KrUiDialog& dlg) { dlg.PressOK(); });
    EXPECT_EQ(DropOnList(list, {MakeFile("n.txt")}, first), S_OK);
    ASSERT_EQ(KrShownErrors().size(), 1u);
    // The literal has its top bit set and is unsigned, while HRESULT is signed, hence the cast for
    // the comparison.
    EXPECT_EQ(KrShownErrors()[0].records[0].code, static_cast<HRESULT>(0x83060400));
    EXPECT_EQ(KrItemLabels(list), before);
    EXPECT_EQ(Documents(m_product.product).size(), 1u);  // the manual only
}

// The same user serves all three drops, so its count of zero at the end covers each of them.
TEST_F(ClipboardDocListDrop, DropsThatChangeNothing) {
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", m_product.product);
    ASSERT_TRUE(list);
    const auto before = KrItemLabels(list);
    DocTypeUser ok([](KrUiDialog& dlg) { dlg.PressOK(); });
    // Items of the client, also with files beside them.
    EXPECT_EQ(DropOnList(list, {MakeFile("x.txt")}, ok, KR_CLIPBOARD_DATA_ITEMS), S_OK);
    // With both flags set the items decide: the files beside them are not imported.
    EXPECT_EQ(DropOnList(list, {MakeFile("y.txt")}, ok, KR_CLIPBOARD_DATA_ITEMS | KR_CLIPBOARD_DATA_FILES),
              S_OK);
    // No file names.
    EXPECT_EQ(DropOnList(list, {}, ok), S_OK);
    EXPECT_EQ(ok.m_shown, 0);
    EXPECT_EQ(KrItemLabels(list), before);
    EXPECT_EQ(Documents(m_product.product).size(), 1u);
}

// A document manager that answers with a document the owner holds already and one new one.
class RepeatingDocMgr final : public KrComObject<IKrDocMgr> {
public:
    RepeatingDocMgr(KrTestWorld& world, Id owner, Id existing)
        : m_world(world), m_owner(owner), m_existing(existing) {}
    // Ignores the files it is given. It makes a new document, links it to the owner and answers
    // with the existing one first, so the caller has to pass over that one and still go on to the
    // next.
    HRESULT STDMETHODCALLTYPE lot_input_file_to_object(IKrOtlObject*, BSTR, BSTR, VARIANT*, LONG, LONG,
                                                       VARIANT* pDocuments) override {
        Id fresh = m_world.Make(L"Document", L"Fresh");
        m_world.Link(L"ProductDocument", m_owner, fresh);
        // CComPtr overloads the address operator, and CAdapt hides that from the container.
        std::list<CAdapt<CComPtr<IKrOtlObject>>> documents;
        documents.push_back(m_world.Object(m_existing));
        documents.push_back(m_world.Object(fresh));
        return CArrHelper::List2Var(documents, pDocuments);
    }

private:
    KrTestWorld& m_world;
    Id m_owner, m_existing;
};

TEST_F(ClipboardDocListDrop, ADocumentTheListShowsAlreadyIsNotInsertedTwice) {
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", m_product.product);
    ASSERT_TRUE(list);
    ASSERT_EQ(KrItemLabels(list), std::vector<std::wstring>{L"Manual"});
    KrScopedClass docMgr(CLSID_KrDocMgr, [this](IUnknown** pp) {
        *pp = static_cast<IKrDocMgr*>(new RepeatingDocMgr(m_world, m_product.product, m_product.document));
        return S_OK;
    });
    DocTypeUser ok([](KrUiDialog& dlg) { dlg.PressOK(); });
    EXPECT_EQ(DropOnList(list, {MakeFile("f.txt")}, ok), S_OK);
    // The list follows the manager's answer and not the file names: "Fresh" is added, "Manual"
    // stays single and f.txt does not appear.
    EXPECT_EQ(KrItemLabels(list), (std::vector<std::wstring>{L"Manual", L"Fresh"}));
}

}  // namespace
