// The clipboard's behaviours once more with each platform call they make failing in turn (every
// class creation and every database statement, begin and commit): no exception comes out, the
// database is as before or as after the whole operation, the clipboard follows the database, and
// a failure the behaviour answers is in the module's log.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <string>

#include "ClipboardScene.h"
#include "clipboard/ClipboardExport.h"
#include "resource.h"
#include "support/TestFolder.h"
#include "host/plm/store/ProductData.h"
#include "host/headless/Platform.h"
#include "host/plm/session/Platform.h"
#include "host/testing/PlatformFaults.h"
#include "host/win/kernel/Utf.h"

namespace {

using Behavior = HRESULT (*)(IKrPlmBehaviorParameter*);

// What a test compares: the whole database and what the clipboard holds.
struct State {
    // Held as XML text with the run-dependent times taken out, so two states from different scenes
    // can be compared as strings.
    std::string database;
    bool clipboard = false;
    // The value -1 stands for an empty clipboard, both here and in Now().
    LONG action = -1;
    std::vector<KrShownObject> objects;
    // Compares all four members, and C++20 derives != from it, which ASSERT_NE below relies on.
    friend bool operator==(const State&, const State&) = default;
    // googletest finds this by argument lookup and uses it in its failure messages; without it a
    // State would be printed as raw bytes.
    friend void PrintTo(const State& s, std::ostream* os) {
        *os << (s.clipboard ? "clipboard with " + std::to_string(s.objects.size()) + " items, action " +
                                  std::to_string(s.action)
                            : std::string("empty clipboard"))
            << "; database:\n"
            << s.database;
    }
};

// Takes the snapshot that CheckEveryFault compares. It reads the database itself, so it must run
// outside the scope of an injected fault.
State Now(const kr::store::Database& db) {
    State state;
    auto xml = kr::store::ProductDataToXml(db);
    // An EXPECT is used because the ASSERT macros need a function that returns void. On failure
    // the database text stays empty and the test is already marked as failed.
    EXPECT_TRUE(xml.ok());
    // Times differ from run to run; what is stored otherwise must not.
    static const std::regex kTimes(R"( (created|modified)="[^"]*")");
    // New documents carry the moment they were made as a property.
    static const std::regex kMadeAt(R"(("creationdate" type="date">)[^<]*)");
    // The first pass removes the created and modified attributes whole, with the blank before
    // them. The second keeps the opening part through $1 and drops only the text after it, so a
    // document still shows that it has the property.
    if (xml.ok()) state.database = std::regex_replace(std::regex_replace(*xml, kTimes, ""), kMadeAt, "$1");
    KrClipboardView clipboard = KrReadClipboard();
    state.clipboard = clipboard.hasData;
    // Without data the action is forced to -1, so whatever the view reports for an empty clipboard
    // cannot make two states differ.
    state.action = clipboard.hasData ? clipboard.action : -1;
    state.objects = clipboard.objects;
    return state;
}

// Joins the lines without separators; the text only goes into failure messages.
std::string LogText() {
    std::wstring text;
    for (const KrLogLine& line : KrLogLines()) text += line.text;
    return KrToUtf8(text);
}

bool FailureLogged() {
    // The phrase is the fixed middle of the module's failure lines, as in
    // "CClipboardExport::TreeCopy failed at ...", so one search covers every behaviour.
    for (const KrLogLine& line : KrLogLines())
        if (line.text.find(L" failed at ") != std::wstring::npos) return true;
    return false;
}

// One path: what is set up before (without faults) and the behaviour whose calls fail.
struct Path {
    const char* what;
    // Runs again for each new scene, and has to leave the same state every time, because
    // CheckEveryFault compares the results across scenes.
    std::function<void(ClipboardScene&)> prepare;
    std::function<HRESULT(ClipboardScene&)> act;
    // A drop puts its items on the clipboard before it runs the operation, as the user's own copy
    // or cut would: the clipboard keeps them whatever the operation does.
    bool clipboardBeforeWork = false;
};

HRESULT RunOnTree(ClipboardScene& scene, Behavior behavior) {
    CComPtr<IKrPlmBehaviorParameter> parameter = KrMakeBehaviorParameter(scene.m_tree);
    // Lines from the preparation are dropped here, so FailureLogged() answers only for the
    // behaviour under test.
    KrClearLogLines();
    return behavior(parameter);
}

void Select(ClipboardScene& scene, std::initializer_list<std::wstring_view> labels) {
    ASSERT_EQ(KrSelectNodes(scene.m_tree, {scene.Node(labels)}), S_OK);
}

// Fills the clipboard with the bracket through the given behaviour, then moves the selection to
// Bike, so that the paste that follows does not run on the node it was taken from.
void Put(ClipboardScene& scene, Behavior behavior) {
    Select(scene, {L"Bike", L"Frame", L"Bracket"});
    ASSERT_EQ(behavior(KrMakeBehaviorParameter(scene.m_tree)), S_OK);
    ASSERT_TRUE(KrReadClipboard().hasData);
    Select(scene, {L"Bike"});
}

// The manual put on the clipboard from the product's document list, and the trike's list shown as
// the destination of a list paste.
struct ListPaste {
    // A shared slot, because the preparation stores the list in it and the action, a separate
    // function object, reads it later.
    std::shared_ptr<CComPtr<IKrUIListView>> target = std::make_shared<CComPtr<IKrUIListView>>();

    Path Of(const char* what, Behavior put, bool recycled) const {
        // The lambdas capture this copy instead of the members through this, so a Path stays valid
        // apart from the ListPaste that made it.
        auto list = target;
        return {what,
                [list, put, recycled](ClipboardScene& s) {
                    const kr::store::Id trike = s.m_world.Make(L"Product", L"Trike", L"P-2");
                    CComPtr<IKrUIListView> source = KrShowList(L"ListViewDocument", s.m_product.product);
                    ASSERT_TRUE(source);
                    ASSERT_EQ(KrSelectItems(source, {KrFindItem(source, L"Manual")}), S_OK);
                    ASSERT_EQ(put(KrMakeBehaviorParameter(source)), S_OK);
                    // The document is deleted after it was put on the clipboard, so the paste
                    // finds an item whose object now lies in the recycle bin.
                    if (recycled) {
                        ASSERT_TRUE(s.m_world.Db()
                                        .DeleteToRecycleBin(s.m_product.document, s.m_product.productDocument)
                                        .ok());
                    }
                    *list = KrShowList(L"ListViewDocument", trike);
                    ASSERT_TRUE(*list);
                },
                [list](ClipboardScene&) {
                    CComPtr<IKrPlmBehaviorParameter> parameter = KrMakeBehaviorParameter(*list);
                    KrClearLogLines();
                    HRESULT hr = CClipboardExport::ListPaste(parameter);
                    // This is the CComPtr's own Release, reached through the shared pointer: it
                    // drops the reference and nulls the slot, ready for the next scene.
                    list->Release();  // the list goes with its scene
                    return hr;
                }};
    }
};

// One run without faults yields the states before and after and the number of platform calls. Then
// a fresh scene is built for each call and that one call fails: with 3 calls, k goes 1, 2, 3 and
// four scenes are built in all. Each result must equal one of the two known states.
void CheckEveryFault(const Path& path) {
    SCOPED_TRACE(path.what);
    int calls = 0;
    State before, done;
    {
        ClipboardScene scene;
        ASSERT_TRUE(scene.Ready());
        path.prepare(scene);
        before = Now(scene.m_world.Db());
        {
            // Built without a number it only counts. It covers just the action, so calls made by
            // the preparation or by Now() are not among those that fail later.
            KrPlatformFaults count(scene.m_world.Db());
            ASSERT_EQ(path.act(scene), S_OK);
            calls = count.Calls();
        }
        done = Now(scene.m_world.Db());
        // If both states were equal, every outcome below would pass as "done" and the loop would
        // prove nothing.
        ASSERT_NE(before, done) << "the behaviour changed nothing";
    }
    // With a count of 0 the loop would not run at all and the test would pass without checking
    // anything.
    ASSERT_GT(calls, 0);
    for (int k = 1; k <= calls; ++k) {
        SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls) + " fails");
        ClipboardScene scene;
        ASSERT_TRUE(scene.Ready());
        path.prepare(scene);
        // Comparing with the first scene's state shows that the preparation is repeatable;
        // otherwise a difference found later could not be blamed on the fault.
        ASSERT_EQ(Now(scene.m_world.Db()), before);
        HRESULT hr;
        {
            // The fault ends with this block, before Now() reads the database for the comparison.
            KrPlatformFaults fault(scene.m_world.Db(), k);
            hr = path.act(scene);
        }
        State after = Now(scene.m_world.Db());
        if (path.clipboardBeforeWork) {
            // The clipboard part is copied from whichever known state has the same database, so
            // for these paths only the database decides. A half-done database matches neither and
            // still fails below.
            const State& like = after.database == done.database ? done : before;
            after.clipboard = like.clipboard;
            after.action = like.action;
            after.objects = like.objects;
        }
        SCOPED_TRACE("answer 0x" +
                     [hr] {
                         char b[16];
                         std::snprintf(b, sizeof b, "%08x", static_cast<unsigned>(hr));
                         return std::string(b);
                     }() +
                     ", log:\n" + LogText());
        if (after == done) {
            // Done whole; a failure after the work (a view that did not read again) may still be told.
        } else if (after == before) {
            // Unchanged data with a success code would tell the user that the operation had
            // worked.
            EXPECT_TRUE(FAILED(hr)) << "nothing was done, and the answer is success";
        } else if (after.database == done.database || after.database == before.database) {
            // Here the database equals one of the known states but the clipboard does not belong
            // to it, for instance a cleared clipboard beside an unchanged database.
            ADD_FAILURE() << "the clipboard does not follow the database: " << testing::PrintToString(after);
        } else {
            // This branch is reached only when the database matches neither state, so the
            // expectation is certain to fail; it is used to print both texts.
            EXPECT_EQ(after.database, before.database) << "half done";
        }
        // Applies to every outcome, including work that was completed but still answered with an
        // error.
        if (FAILED(hr)) {
            EXPECT_TRUE(FailureLogged()) << "the failure is not in the log";
        }
        // Errors gathered in this round are dropped, so that they do not carry over into the next.
        KrClearCollectedErrors();
        KrClearShownErrors();
    }
}

TEST(ClipboardFaults, PuttingOnTheClipboardIsWholeOrNothing) {
    for (Behavior behavior :
         {&CClipboardExport::TreeCopy, &CClipboardExport::TreeCut, &CClipboardExport::TreeReference}) {
        CheckEveryFault({behavior == &CClipboardExport::TreeCopy  ? "copy"
                         : behavior == &CClipboardExport::TreeCut ? "cut"
                                                                  : "reference",
                         [](ClipboardScene& scene) {
                             Select(scene, {L"Bike", L"Frame", L"Bracket"});
                         },
                         [behavior](ClipboardScene& scene) { return RunOnTree(scene, behavior); }});
    }
}

TEST(ClipboardFaults, PastingIsWholeOrNothing) {
    const Path paths[] = {
        {"paste of a copy", [](ClipboardScene& s) { Put(s, &CClipboardExport::TreeCopy); },
         [](ClipboardScene& s) { return RunOnTree(s, &CClipboardExport::TreePaste); }},
        {"paste of a reference", [](ClipboardScene& s) { Put(s, &CClipboardExport::TreeReference); },
         [](ClipboardScene& s) { return RunOnTree(s, &CClipboardExport::TreePaste); }},
        {"paste of a cut", [](ClipboardScene& s) { Put(s, &CClipboardExport::TreeCut); },
         [](ClipboardScene& s) { return RunOnTree(s, &CClipboardExport::TreePaste); }},
        {"restore from the recycle bin",
         [](ClipboardScene& s) {
             Put(s, &CClipboardExport::TreeCopy);
             ASSERT_TRUE(s.m_world.Db().DeleteToRecycleBin(s.m_product.part, s.m_product.assemblyPart).ok());
             // The deletion went straight to the database, so the tree is told to read below Frame
             // again and no longer shows the bracket.
             s.m_tree->refresh(s.Node({L"Bike", L"Frame"}), 0);
             // The paste needs its destination selected again after the refresh.
             Select(s, {L"Bike"});
         },
         [](ClipboardScene& s) { return RunOnTree(s, &CClipboardExport::TreePaste); }},
    };
    for (const Path& path : paths) CheckEveryFault(path);
}

TEST(ClipboardFaults, PastingIntoAListIsWholeOrNothing) {
    // The three paths share this object's slot. They run one after another, and each preparation
    // fills it anew.
    const ListPaste list;
    const Path paths[] = {
        list.Of("list paste of a copy", &CClipboardExport::ListCopy, false),
        list.Of("list paste of a cut", &CClipboardExport::ListCut, false),
        list.Of("restore into a list from the recycle bin", &CClipboardExport::ListCopy, true),
    };
    for (const Path& path : paths) CheckEveryFault(path);
}

// The nodes of a drop, looked for before the faults (finding a node reads the database); they go
// with their scene.
struct DropNodes {
    CComPtr<IKrUITreeViewNode> dragged, target;
};

// Drags the node onto the target and chooses the operation in the dialog (files: the data given).
HRESULT Drop(ClipboardScene& scene, DropNodes& nodes, int radio, CComPtr<IKrUIClipboardData> data = nullptr) {
    class Chooser : public KrUiDriver {
    public:
        explicit Chooser(int radio) : m_radio(radio) {}
        // Answers the dialog as a user would: the operation is chosen first and then confirmed,
        // because OK takes the choice as it stands.
        void OnDialog(KrUiDialog& dlg) override {
            dlg.Click(m_radio);
            dlg.PressOK();
        }

    private:
        int m_radio;
    } user(radio);
    // A drop of files has no dragged node, so the tree's selection is left alone.
    if (nodes.dragged) KrSelectNodes(scene.m_tree, {nodes.dragged});
    // Only a drop of nodes comes without data; its single item is the dragged node itself.
    if (!data) data = KrMakeDragData(KR_CLIPBOARD_DATA_ITEMS, std::vector<IUnknown*>{nodes.dragged.p});
    KrSetDragDropData(data);
    CComPtr<IKrPlmBehaviorParameter> parameter = KrMakeBehaviorParameter(nodes.target);
    KrClearLogLines();
    HRESULT hr;
    {
        // The driver answers only while the drop runs, and is still alive when the scope ends
        // because it was declared earlier.
        KrUiDriverScope scope(user);
        hr = CClipboardExport::TreeDrop(parameter);
    }
    // Both references are dropped before the scene that owns the tree is destroyed, and the shared
    // holder is empty for the next preparation.
    nodes = {};
    return hr;
}

TEST(ClipboardFaults, DroppingIsWholeOrNothing) {
    KrTestFolder files;
    files.Write("in/a.txt", "a");
    files.Write("in/b.txt", "b");
    const std::vector<std::wstring> paths = {files.Windows("in/a.txt"), files.Windows("in/b.txt")};
    files.MakeFolder("system");
    // Shared between preparation and action, in the same way as the list slot below.
    auto nodes = std::make_shared<DropNodes>();
    auto list = std::make_shared<CComPtr<IKrUIListView>>();
    auto bracketOntoBike = [nodes](ClipboardScene& s) {
        nodes->dragged = s.Node({L"Bike", L"Frame", L"Bracket"});
        nodes->target = s.Node({L"Bike"});
    };
    // Makes the action for one radio button. The nodes are read when the action runs, not when it
    // is made, as the preparation fills them only then.
    auto drop = [nodes](int radio) {
        return [nodes, radio](ClipboardScene& s) { return Drop(s, *nodes, radio); };
    };
    // The three node drops set the last field to true; the file drops leave it false, so their
    // clipboard has to match the known states exactly.
    const Path drops[] = {
        {"drop with copy", bracketOntoBike, drop(IDC_OP_COPY), true},
        {"drop with cut", bracketOntoBike, drop(IDC_OP_CUT), true},
        {"drop with reference", bracketOntoBike, drop(IDC_OP_REFERENCE), true},
        {"files onto a folder",
         [nodes](ClipboardScene& s) {
             s.m_world.Make(L"Folder", L"Projects");
             nodes->target = KrFindNode(KrFindTree(L"TreeViewFolderTree"), {L"Projects"});
             ASSERT_TRUE(nodes->target);
         },
         [nodes, &paths](ClipboardScene& s) { return Drop(s, *nodes, 0, KrMakeFileDropData(paths)); }},
        {"files onto a document list",
         [list, &files](ClipboardScene& s) {
             // The system folder is set in each preparation because the action resets the folders
             // when it has finished.
             KrSystemFolders folders;
             folders.system = files.Windows("system");
             KrCurrentPlatform().SetFolders(folders);
             *list = KrShowList(L"ListViewPlans", s.m_product.product);
             ASSERT_TRUE(*list);
         },
         [list, &paths](ClipboardScene&) {
             KrSetDragDropData(KrMakeFileDropData(paths));
             CComPtr<IKrPlmBehaviorParameter> parameter = KrMakeBehaviorParameter(*list);
             KrClearLogLines();
             HRESULT hr = CClipboardExport::DocListDrop(parameter);
             list->Release();
             // The folders are platform-wide, so they are reset here and the next scene starts
             // without them.
             KrCurrentPlatform().SetFolders({});
             return hr;
         }},
    };
    for (const Path& path : drops) CheckEveryFault(path);
}

}  // namespace
