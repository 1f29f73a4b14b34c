// Pasting the clipboard onto a tree node or into a document list: copies, references, cuts and
// recycle-bin restores, checked through the database, the views, the clipboard and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>

#include <ClipboardAccess.h>
#include <ObjectModelAccess.h>

#include "ClipboardScene.h"
#include "clipboard/ClipboardCheck.h"
#include "clipboard/ClipboardDataToolsContent.h"
#include "clipboard/ClipboardExport.h"
#include "frame/KrToolsDll.h"
#include "frame/PlatformError.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/services/PartCopyCallback.h"
#include "host/plm/views/UiListModel.h"
#include "host/plm/views/UiTreeModel.h"
#include "host/win/resources/ResourceTable.h"
#include "host/testing/ClassRegistry.h"
#include "host/headless/LogCapture.h"
#include "host/headless/Platform.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Views.h"
#include "support/World.h"

namespace {

using kr::store::Id;
using Behavior = HRESULT (*)(IKrPlmBehaviorParameter*);

// A graph whose attach the platform declines: what a move the database refuses looks like.
class DecliningGraph final : public IKrOtlObjectGraph {
public:
    // The three interfaces share one pointer, because IKrOtlObjectGraph derives from the other two
    // in a single chain. A request for anything else gets a null pointer with E_NOINTERFACE, as
    // COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
            riid == __uuidof(IKrOtlObjectGraph)) {
            *ppv = static_cast<IKrOtlObjectGraph*>(this);
            // The pointer handed out is a reference the caller owns and must release, so it is
            // counted before the return.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a plain integer, so an instance must be used from one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count goes into a local first, because m_refs no longer exists once the object
        // has deleted itself.
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    // The late-bound half of the interface is stubbed with E_NOTIMPL, so the graph works for
    // callers that go through the typed methods below and not for those that use Invoke.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    // The setters accept their values and drop them, so that a caller setting up the graph gets as
    // far as the attach, which is where the refusal has to come from.
    HRESULT STDMETHODCALLTYPE put_graph_path(IDispatch*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_entry_nodes(VARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_transaction_mode(LONG) override { return S_OK; }
    // S_FALSE is a success code: SUCCEEDED() is true for it and FAILED() is not. A caller notices
    // the refusal by comparing with S_OK, and nothing has been attached by then.
    HRESULT STDMETHODCALLTYPE try_attach(VARIANT*, IKrOtlObjectGraphNode*, IKrOtlObjectGraph*) override {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE attach(VARIANT*, IKrOtlObjectGraphNode*, IKrOtlObjectGraph*) override {
        return S_FALSE;
    }
    // Merging declines in the same way as attaching, so whichever of the four calls a move uses,
    // it meets the same refusal.
    HRESULT STDMETHODCALLTYPE try_merge(LONG, IKrOtlObjectGraphNode*, IKrOtlObjectGraph*) override {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE merge(LONG, IKrOtlObjectGraphNode*, IKrOtlObjectGraph*) override {
        return S_FALSE;
    }

private:
    // The count starts at one for whoever creates the object. The class factory in the test of the
    // stopped cut passes that first reference on without another AddRef.
    ULONG m_refs = 1;
};

// The scene base supplies the world, the tree, the sample product and the node lookup. That
// product starts as Bike > Frame > Bracket > Bracket drawing, with a Manual among its documents,
// and the expected lists below are built on this shape.
class ClipboardPaste : public ::testing::Test, protected ClipboardScene {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a scene
        // that did not come up.
        ASSERT_TRUE(Ready());
        // The second product starts without documents and serves the list tests as a destination
        // other than the source.
        m_bike2 = m_world.Make(L"Product", L"Trike", L"P-2");
    }

    // Puts the nodes on the clipboard through the user's copy, cut or reference; the client's
    // toolbar then shows them.
    void Put(Behavior behavior, std::initializer_list<IKrUITreeViewNode*> nodes) {
        // The selection has to be in place before the behavior runs, since the parameter is made
        // from the tree and names no nodes itself. A failing ASSERT in this helper returns from
        // the helper alone; the calling test goes on unless it looks at HasFatalFailure().
        ASSERT_EQ(KrSelectNodes(m_tree, nodes), S_OK);
        ASSERT_EQ(KrRunBehavior(KrMakeBehaviorParameter(m_tree), behavior), S_OK);
        ASSERT_TRUE(KrReadClipboard().hasData);
        // The toolbar must list one entry for each node put, so a cut of two nodes shows two
        // strings. Later checks that it is empty or unchanged mean something only because it was
        // filled here.
        ASSERT_EQ(ToolBar().size(), nodes.size());
    }
    // What the clipboard-content toolbar lists.
    static std::vector<std::wstring> ToolBar() { return KrReadClipboardToolBar().strings; }
    // Selects the destination and hands back the raw result of the paste instead of asserting it,
    // because many tests expect an error code. Whatever is selected in the tree is the
    // destination, so the selection left by Put has to be replaced first.
    HRESULT PasteOnto(IKrUITreeViewNode* pNode) {
        KrSelectNodes(m_tree, {pNode});
        HRESULT hr = CClipboardExport::TreePaste(KrMakeBehaviorParameter(m_tree));
        return hr;
    }
    // The objects below parent by the link class, in link order.
    std::vector<Id> Children(Id parent, std::wstring_view linkClass) {
        // Tests rely on the link order: a freshly pasted object comes last, so with Frame already
        // at the top, the first paste is found at index 1.
        return m_world.Children(parent, linkClass);
    }
    // A failed read and a value that is not text both give an empty string, so a comparison with
    // the expected name fails cleanly instead of dereferencing null.
    std::wstring NameOf(Id id) {
        auto value = m_world.Db().GetProperty(id, L"Name");
        return value.ok() && value->text() ? *value->text() : L"";
    }

    // Zero until SetUp has made the product.
    Id m_bike2 = 0;
};

// The part is copied one level up, from the frame to the product. Object counts, link lists and
// tree labels together tell a real copy from a reference or a move.
TEST_F(ClipboardPaste, ACopyMakesANewPartWithItsDrawingUnderTheDestinationAndKeepsTheClipboard) {
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket"})});
    // Counting after Put and right before the paste ties the difference of one to the paste. The
    // drawing is a different class and does not enter this count.
    const auto partsBefore = m_world.Db().CountObjects(L"Part");

    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);

    EXPECT_EQ(*m_world.Db().CountObjects(L"Part"), *partsBefore + 1);
    auto top = Children(m_product.product, L"TopAssemblyInProd");
    ASSERT_EQ(top.size(), 2u);
    // Index 0 is the frame that was there before; index 1 is what the paste appended. The
    // comparison with the original's id rules out a mere second link.
    const Id copy = top[1];
    EXPECT_NE(copy, m_product.part);
    EXPECT_EQ(NameOf(copy), L"Bracket");
    // What the part owns comes along as copies; the original keeps its own.
    auto drawings = Children(copy, L"PartDrawing");
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_NE(drawings[0], m_product.drawing);
    // The source assembly still has exactly its original part, so the paste neither moved the part
    // nor added to the place it came from.
    EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), std::vector<Id>{m_product.part});
    // The test does not refresh the tree, so the new label has to come from the paste itself.
    EXPECT_EQ(KrChildLabels(m_tree, Node({L"Bike"})),
              (std::vector<std::wstring>{L"Frame", L"Bracket", L"Documents"}));
    // The same items can be pasted again.
    EXPECT_EQ(KrReadClipboard().objects.size(), 1u);
    // The second paste adds another copy without a new Put: frame, first copy and second copy make
    // the three children counted next.
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
    EXPECT_EQ(Children(m_product.product, L"TopAssemblyInProd").size(), 3u);
}

TEST_F(ClipboardPaste, TheCopyOfEveryPartGoesThroughThePartCopyCallbackInsideTheCopy) {
    struct Call {
        Id object = 0, link = 0;
        std::vector<std::wstring> names;
    };
    // The callback captures this list and the answer below by reference. Both are declared before
    // the callback scope and therefore outlive it, and the test can clear the list or change the
    // answer between pastes.
    std::vector<Call> calls;
    HRESULT answer = S_OK;
    KrPartCopyCallbackScope callback([&](VARIANT* pInput, VARIANT* pOutput) {
        Call call;
        CComPtr<IKrIDispatchArray> array;
        // The checks in this lambda are EXPECTs because it returns an HRESULT; an ASSERT expands
        // to a return without a value and would not compile here.
        EXPECT_EQ(array.CoCreateInstance(CLSID_KrIDispatchArray), S_OK);
        EXPECT_EQ(array->create_from(pInput), S_OK);
        EXPECT_NE(pOutput, nullptr);
        ULONG n = 0;
        // The input arrives as an array of named properties, which the loop unpacks one by one.
        array->size(&n);
        for (ULONG i = 0; i < n; ++i) {
            CComPtr<IDispatch> element;
            array->get_element(static_cast<LONG>(i), &element);
            CComQIPtr<IKrProperty> property(element);
            CComBSTR name;
            CComVariant value;
            property->get_property_name(&name);
            property->get_property_value(&value);
            call.names.emplace_back(name.m_str);
            // The name is recorded before this test, so the list of names covers elements without
            // an object as well, and an unexpected extra element would show up in the comparison
            // below.
            if (value.vt != VT_DISPATCH) continue;
            if (call.names.back() == L"*COPYOBJ")
                call.object = KrIdOf(CComQIPtr<IKrOtlObject>(value.pdispVal));
            if (call.names.back() == L"*COPYLINK") call.link = KrIdOf(CComQIPtr<IKrOtlLink>(value.pdispVal));
        }
        // What the callback changes on the object is stored with the copy.
        COtlObjectRef copy;
        // The object is fetched by the id just received and then changed. There is no separate
        // save, so the new number reaches the database only if the running copy stores it.
        CComPtr<IKrOtlObject> object;
        KrNewObject(call.object, &object);
        copy.CreateFrom(object);
        copy.SetPropertyValue(L"IdentityNo", CComVariant(L"P-COPY"));
        // The call is recorded before the answer goes back, so calls that end in a failure are
        // counted too.
        calls.push_back(call);
        return answer;
    });

    // A part with its drawing: the drawing is copied along but is no part.
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket"})});
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
    auto top = Children(m_product.product, L"TopAssemblyInProd");
    ASSERT_EQ(top.size(), 2u);
    ASSERT_EQ(Children(top[1], L"PartDrawing").size(), 1u);
    // Two objects were copied, the part and its drawing, yet there is one call: the callback is
    // for parts.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].names, (std::vector<std::wstring>{L"*COPYOBJ", L"*COPYLINK"}));
    // The callback is given the new object and not its source, and that object is the one that
    // ends up under the product.
    EXPECT_EQ(calls[0].object, top[1]);
    EXPECT_NE(calls[0].object, m_product.part);
    // Looks the link up by its two ends and their roles, to show that the link given to the
    // callback is the very one now stored between product and copy.
    auto link =
        m_world.Db().FindLink(m_product.product, L"ProductWithAssemblies", top[1], L"AssemblyInProduct");
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(calls[0].link, link->id);
    // What the callback changed on the object is stored with the copy.
    EXPECT_EQ(kr::store::FormatValue(*m_world.Db().GetProperty(top[1], L"IdentityNo")), L"P-COPY");
    // The original keeps its own number, so the callback's change went to the copy alone.
    EXPECT_NE(kr::store::FormatValue(*m_world.Db().GetProperty(m_product.part, L"IdentityNo")), L"P-COPY");

    // No call for what is no part: a drawing, an assembly whose parts the copy links again, a
    // reference.
    calls.clear();
    // Copying the frame makes a new assembly whose structure links point to the existing bracket.
    // No new part comes into being, hence no call.
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame"})});
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
    // Here the copied object itself is a drawing, pasted next to the original under the same part.
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket", L"Bracket drawing"})});
    EXPECT_EQ(PasteOnto(Node({L"Bike", L"Frame", L"Bracket"})), S_OK);
    // A reference creates a link and no object, so there is nothing to report. This works because
    // the product holds a copy of the bracket so far, not the bracket itself.
    Put(&CClipboardExport::TreeReference, {Node({L"Bike", L"Frame", L"Bracket"})});
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
    EXPECT_TRUE(calls.empty());

    // A failing callback fails the copy, and nothing of it stays.
    answer = E_ACCESSDENIED;
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket"})});
    // Both counts are taken after Put and directly before the failing paste. Equal counts
    // afterwards show that the new part, its drawing and their links were all taken back.
    const auto objects = *m_world.Db().CountObjects();
    const auto links = *m_world.Db().CountLinks();
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), E_ACCESSDENIED);
    // One call means the callback was reached and its error code came back unchanged as the result
    // of the paste, rather than the copy failing earlier for another reason.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(*m_world.Db().CountObjects(), objects);
    EXPECT_EQ(*m_world.Db().CountLinks(), links);

    // Without a registration the copy calls nobody.
    KrPartCopyCallback registered = KrSetPartCopyCallback({});
    calls.clear();
    // The answer is still E_ACCESSDENIED, so a successful paste is a second sign, besides the
    // empty list, that the callback was not asked.
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
    EXPECT_TRUE(calls.empty());
    EXPECT_GT(*m_world.Db().CountObjects(), objects);
    // Gives back the callback saved above, so the scope object ends with the same registration it
    // had before this step.
    KrSetPartCopyCallback(std::move(registered));
}

// A reference must leave the number of parts alone and add one link; a repeat is an error the
// caller sees, not a silent success.
TEST_F(ClipboardPaste, AReferenceLinksTheSameObjectOnceAndRefusesASecondLinkBeforeAnythingChanges) {
    Put(&CClipboardExport::TreeReference, {Node({L"Bike", L"Frame", L"Bracket"})});
    const auto partsBefore = *m_world.Db().CountObjects(L"Part");

    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
    EXPECT_EQ(*m_world.Db().CountObjects(L"Part"), partsBefore);
    // The same part id now stands under the product as well as under the frame, appended after the
    // frame.
    EXPECT_EQ(Children(m_product.product, L"TopAssemblyInProd"),
              (std::vector<Id>{m_product.assembly, m_product.part}));

    // Counted after the first paste, so the comparison covers the refused second one alone.
    const auto linksBefore = *m_world.Db().CountLinks();
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), E_PLM_LINK_EXISTS);
    EXPECT_EQ(*m_world.Db().CountLinks(), linksBefore);
}

// Each case pairs a way of filling the clipboard with a destination that cannot take the item. All
// of them must give the same result code and leave database, clipboard and user undisturbed.
TEST_F(ClipboardPaste, PastesTheDestinationDoesNotTakeEndQuietlyAndChangeNothing) {
    using Find = std::function<CComPtr<IKrUITreeViewNode>()>;
    // Nodes are given as lookups rather than pointers, so each case finds its nodes in the tree as
    // it stands at that moment.
    auto frame = [&] { return Node({L"Bike", L"Frame"}); };
    auto bracket = [&] { return Node({L"Bike", L"Frame", L"Bracket"}); };
    auto drawing = [&] { return Node({L"Bike", L"Frame", L"Bracket", L"Bracket drawing"}); };
    auto bike = [&] { return Node({L"Bike"}); };
    struct Case {
        const char* what;
        Behavior put;
        Find item, destination;
    } cases[] = {
        {"copy onto its own node", &CClipboardExport::TreeCopy, frame, frame},
        {"copy of a drawing onto a product", &CClipboardExport::TreeCopy, drawing, bike},
        {"reference by a link class that is no reference", &CClipboardExport::TreeReference, drawing,
         bracket},
        {"cut of an assembly onto its own part", &CClipboardExport::TreeCut, frame, bracket},
        {"cut onto its own node", &CClipboardExport::TreeCut, frame, frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refused paste keeps its items, so without a reset the previous case's content would
        // still be there and could hide a Put that did nothing.
        KrResetClipboards();
        auto item = c.item();
        ASSERT_TRUE(item);
        Put(c.put, {item});
        // Links and objects are both counted: a stray reference would change the first alone, a
        // stray copy both.
        const auto links = *m_world.Db().CountLinks();
        const auto objects = *m_world.Db().CountObjects();
        auto destination = c.destination();
        ASSERT_TRUE(destination);
        KrClearLogLines();
        // The refusal is quiet toward the user but not toward the caller, who gets a distinct code
        // while no message box opens.
        EXPECT_EQ(PasteOnto(destination), E_PLM_NOT_HERE);
        EXPECT_EQ(*m_world.Db().CountLinks(), links);
        EXPECT_EQ(*m_world.Db().CountObjects(), objects);
        EXPECT_TRUE(KrReadClipboard().hasData) << "the clipboard keeps its items";
        EXPECT_TRUE(MessageBoxes().empty());
    }
}

// The source is in the product tree and the destination in the folder tree. A folder links
// documents, so the drawing has to be accepted in that role without being turned into a Document.
TEST_F(ClipboardPaste, TheFolderTreeTakesADrawingAsADocumentAndTheDrawingKeepsItsClass) {
    const Id shelf = m_world.Make(L"Folder", L"Shelf");
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket", L"Bracket drawing"})});
    ASSERT_TRUE(KrShowTree(L"TreeViewFolderTree"));
    CComPtr<IKrUITreeView> folders = KrFindTree(L"TreeViewFolderTree");
    ASSERT_TRUE(folders);
    auto shelfNode = KrFindNode(folders, {L"Shelf"});
    ASSERT_TRUE(shelfNode);
    // The selection is made on the folder tree itself, because PasteOnto always selects and pastes
    // in the product tree.
    KrSelectNodes(folders, {shelfNode.p});

    EXPECT_EQ(CClipboardExport::TreePaste(KrMakeBehaviorParameter(folders)), S_OK);

    auto docs = Children(shelf, L"FolderDocument");
    ASSERT_EQ(docs.size(), 1u);
    // Read from the database, so this is the class of the stored copy and not of the object on the
    // clipboard.
    EXPECT_EQ(m_world.Db().GetObject(docs[0])->className, L"drawing");
    CComPtr<IKrOtlObject> pObject;
    CComPtr<IKrOtlLink> pLink;
    // The clipboard still holds its item after a copy, so the source object can be read back to
    // see what the paste left on it.
    ASSERT_EQ(CStaticClipBoard::GetFromUIClipboardItem(KrReadClipboard().items[0], pObject, pLink), S_OK);
    CComBSTR bstrClass;
    CComQIPtr<IKrOtlIdentifier>(pObject)->get_class_name(&bstrClass);
    EXPECT_STREQ(bstrClass, L"drawing");
    CComPtr<IKrPropertySet> pInfo;
    // The document role travels as an extra property in the object's info set, beside the real
    // class name, which the check above found unchanged.
    CComQIPtr<IKrOtlAttribute>(pObject)->get_info(&pInfo);
    CComVariant replace;
    ASSERT_EQ(pInfo->get_property_value(CComBSTR(L"*CLASS_NAME_REPLACE"), &replace), S_OK);
    EXPECT_STREQ(replace.bstrVal, L"Document");
}

// Two parts move from the frame to the product. The link class changes on the way, so the old
// link's attributes have to be carried over to a new link.
TEST_F(ClipboardPaste, ACutMovesEveryItemWithItsOldAttributesInOneTransactionAndEmptiesTheClipboard) {
    // The quantity belongs to the link between frame and bracket, not to the part. The value 4 is
    // looked for on the new link after the move.
    ASSERT_TRUE(
        m_world.Db().SetProperty(m_product.assemblyPart, L"AssemblyQuantity", kr::store::Value(4)).ok());
    const Id bolt = m_world.Make(L"Part", L"Bolt", L"P-102");
    m_world.Link(L"AssemblyStructure", m_product.assembly, bolt);
    // The bolt was linked directly in the database, so the frame has to be read again before its
    // node can be found and selected.
    m_tree->refresh(Node({L"Bike", L"Frame"}), 0);
    Put(&CClipboardExport::TreeCut,
        {Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame", L"Bolt"})});
    const auto changesBefore = m_world.Db().ChangeCount();
    EXPECT_EQ(ToolBar(), (std::vector<std::wstring>{L"Bracket", L"Bolt"}));

    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);

    EXPECT_TRUE(Children(m_product.assembly, L"AssemblyStructure").empty());
    // The moved parts follow the frame in the order in which they were cut, with their old ids: a
    // cut makes no new objects.
    EXPECT_EQ(Children(m_product.product, L"TopAssemblyInProd"),
              (std::vector<Id>{m_product.assembly, m_product.part, bolt}));
    // The old link is gone, so the new one is found through its ends. Its quantity must read 4, as
    // set on the structure link before the cut.
    auto moved = m_world.Db().FindLink(m_product.product, L"ProductWithAssemblies", m_product.part,
                                       L"AssemblyInProduct");
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(kr::store::FormatValue(*m_world.Db().GetProperty(moved->id, L"AssemblyQuantity")), L"4");
    // The part keeps its own object and what hangs below it.
    EXPECT_EQ(Children(m_product.part, L"PartDrawing"), std::vector<Id>{m_product.drawing});
    EXPECT_GT(m_world.Db().ChangeCount(), changesBefore);
    // Unlike a copy, a finished cut uses up the clipboard, and the toolbar must lose its entries
    // and its selection with it.
    EXPECT_FALSE(KrReadClipboard().hasData);
    EXPECT_TRUE(ToolBar().empty());
    EXPECT_EQ(KrReadClipboardToolBar().selection, -1);
    EXPECT_EQ(KrChildLabels(m_tree, Node({L"Bike"})),
              (std::vector<std::wstring>{L"Frame", L"Bracket", L"Bolt", L"Documents"}));
    // The source node must lose its children as well; otherwise the tree would show the parts in
    // both places.
    EXPECT_TRUE(KrChildLabels(m_tree, Node({L"Bike", L"Frame"})).empty());
    // A second paste finds nothing to do.
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
}

// Guards against tree nodes piling up in the model when the same part is moved again and again.
TEST_F(ClipboardPaste, CutsBackAndForthLeaveTheTreeNoBiggerThanOneRoundDid) {
    std::shared_ptr<KrTreeModel> model = KrTreeModelOf(m_tree);
    ASSERT_TRUE(model);
    // The part goes to the product and back, showing its drawing each time.
    auto round = [&] {
        // The ASSERTs in this lambda leave just the lambda, which is why the loop below asks for
        // fatal failures before it starts another round.
        Put(&CClipboardExport::TreeCut, {Node({L"Bike", L"Frame", L"Bracket"})});
        ASSERT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
        // Asking for the labels makes the tree read the moved node's children, so every stop also
        // creates a drawing node that has to disappear with the next move.
        ASSERT_EQ(KrChildLabels(m_tree, Node({L"Bike", L"Bracket"})).size(), 1u);
        Put(&CClipboardExport::TreeCut, {Node({L"Bike", L"Bracket"})});
        ASSERT_EQ(PasteOnto(Node({L"Bike", L"Frame"})), S_OK);
        ASSERT_EQ(KrChildLabels(m_tree, Node({L"Bike", L"Frame", L"Bracket"})).size(), 1u);
    };
    round();
    // The baseline is taken after one full round, when the nodes that a first visit creates are
    // already there. One node left behind per round would put the count 20 above it.
    const size_t nodes = model->NodeCount();
    for (int i = 0; i < 20 && !HasFatalFailure(); ++i) round();
    EXPECT_EQ(model->NodeCount(), nodes);
    EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), std::vector<Id>{m_product.part});
}

// Three different obstacles stop the same cut of two parts. After each one the old links and the
// clipboard must be intact, so the next block can paste the same items without a new Put.
TEST_F(ClipboardPaste, ACutThatStopsLeavesEveryOldLinkAndTheClipboard) {
    const Id bolt = m_world.Make(L"Part", L"Bolt", L"P-102");
    m_world.Link(L"AssemblyStructure", m_product.assembly, bolt);
    m_tree->refresh(Node({L"Bike", L"Frame"}), 0);
    Put(&CClipboardExport::TreeCut,
        {Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame", L"Bolt"})});
    const std::vector<Id> before{m_product.part, bolt};
    const std::vector<std::wstring> listed{L"Bracket", L"Bolt"};

    {
        SCOPED_TRACE("the platform declines the move");
        // While this object lives, creating a graph yields the declining one. The factory passes
        // on the reference that the new object starts with.
        KrScopedClass declining(CLSID_KrOtlObjectGraph, [](IUnknown** pp) {
            *pp = static_cast<IKrOtlObjectGraph*>(new DecliningGraph);
            return S_OK;
        });
        // The platform's S_FALSE is no error, so the paste reports success even though nothing
        // moved. The checks that follow, not the result code, show that the cut stopped.
        EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
        EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), before);
        EXPECT_EQ(Children(m_product.product, L"TopAssemblyInProd"), std::vector<Id>{m_product.assembly});
        // A declined move must not count as a finished cut, which would have emptied the
        // clipboard.
        EXPECT_TRUE(KrReadClipboard().hasData);
        EXPECT_EQ(ToolBar(), listed);
    }
    {
        SCOPED_TRACE("the parent's state forbids the cut");
        // The state changes after the cut was put on the clipboard, so the refusal has to come
        // from a check made during the paste. It concerns the assembly that would lose the parts,
        // not the destination.
        ASSERT_TRUE(m_world.Db().SetState(m_product.assembly, L"Released").ok());
        KrClearCollectedErrors();
        EXPECT_EQ(PasteOnto(Node({L"Bike"})), E_PLM_CUT_REFUSED);
        EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), before);
        auto records = KrCollectedErrors();
        ASSERT_FALSE(records.empty());
        EXPECT_TRUE(KrReadClipboard().hasData);
        EXPECT_EQ(ToolBar(), listed);
        // Back to the working state, so the next block is stopped by its own cause and not by this
        // one.
        ASSERT_TRUE(m_world.Db().SetState(m_product.assembly, L"Working").ok());
    }
    {
        SCOPED_TRACE("a cut node is no longer in its tree");
        // Removes the link behind the clipboard's back; the refresh then drops the bracket's node
        // while the clipboard still refers to it.
        ASSERT_TRUE(m_world.Db().DeleteLink(m_product.assemblyPart).ok());
        m_tree->refresh(Node({L"Bike", L"Frame"}), 0);
        KrScriptedDriver user;
        // The paste opens a message box, and the script supplies the answer so that the test does
        // not wait for a user.
        user.AnswerMessageBox(IDOK);
        KrUiDriverScope scope(user);
        KrClearUiEvents();
        // The problem has been told in the box, so the caller gets S_OK.
        EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);
        auto boxes = MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONERROR));
        EXPECT_NE(boxes[0].text.find(L"source node is not exist"), std::wstring::npos);
        // The bolt's node is still valid, yet it stays where it was: one missing node stops the
        // whole cut.
        EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), std::vector<Id>{bolt});
        EXPECT_TRUE(KrReadClipboard().hasData);
        EXPECT_EQ(ToolBar(), listed);
    }
}

// Both refusals depend on one item among several. The items that could have moved come first, so a
// paste that checked and moved them one at a time would be caught half done.
TEST_F(ClipboardPaste, ACutIsRefusedByAnyParentsStateAndByACycleAndThenMovesNothing) {
    // Frame > {Bracket, Bolt, Rear}, Fork > Crown, and Rear is also used at the top, where the tree
    // does not show it below the frame.
    const Id bolt = m_world.Make(L"Part", L"Bolt", L"P-102");
    m_world.Link(L"AssemblyStructure", m_product.assembly, bolt);
    const Id fork = m_world.Make(L"Assembly", L"Fork", L"A-2");
    m_world.Link(L"TopAssemblyInProd", m_product.product, fork);
    const Id crown = m_world.Make(L"Part", L"Crown", L"P-201");
    m_world.Link(L"AssemblyStructure", fork, crown);
    const Id rear = m_world.Make(L"Assembly", L"Rear", L"A-3");
    m_world.Link(L"AssemblyStructure", m_product.assembly, rear);
    // The rear assembly now has two parents, the frame and the product. The cycle can therefore be
    // reached through the top node, whose path does not pass through the frame.
    m_world.Link(L"TopAssemblyInProd", m_product.product, rear);
    // The database was filled directly, so the product level is read first for the fork and the
    // top rear, then the frame level for the bolt.
    m_tree->refresh(Node({L"Bike"}), 0);
    m_tree->refresh(Node({L"Bike", L"Frame"}), 0);
    const std::vector<Id> frame{m_product.part, bolt, rear};

    {
        SCOPED_TRACE("the last item's parent forbids it, after items of an allowed parent");
        Put(&CClipboardExport::TreeCut,
            {Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame", L"Bolt"}),
             Node({L"Bike", L"Fork", L"Crown"})});
        // Set after Put, so the fork's items were cut while it was still allowed. Bracket and Bolt
        // come from the frame, which stays in the working state.
        ASSERT_TRUE(m_world.Db().SetState(fork, L"Released").ok());
        KrClearCollectedErrors();
        EXPECT_EQ(PasteOnto(Node({L"Bike"})), E_PLM_CUT_REFUSED);
        EXPECT_FALSE(KrCollectedErrors().empty());
        // The two permitted parts must still be in place although they stand before the forbidden
        // one in the list.
        EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), frame);
        EXPECT_EQ(Children(fork, L"AssemblyStructure"), std::vector<Id>{crown});
        EXPECT_TRUE(KrReadClipboard().hasData);
        ASSERT_TRUE(m_world.Db().SetState(fork, L"Working").ok());
    }
    {
        SCOPED_TRACE("the frame pasted below its own sub-assembly, with a part that could go there");
        // The refused cut left its three items on the clipboard; they must not take part in this
        // one.
        KrResetClipboards();
        // Crown could go below the rear assembly, but Frame contains that assembly: moving it
        // there would give Frame > Rear > Frame. The crown must then stay as well.
        Put(&CClipboardExport::TreeCut, {Node({L"Bike", L"Fork", L"Crown"}), Node({L"Bike", L"Frame"})});
        // The cycle yields S_OK, unlike the state refusal above, so the link lists have to show
        // that nothing moved.
        EXPECT_EQ(PasteOnto(Node({L"Bike", L"Rear"})), S_OK);
        EXPECT_EQ(Children(m_product.product, L"TopAssemblyInProd"),
                  (std::vector<Id>{m_product.assembly, fork, rear}));
        EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), frame);
        EXPECT_EQ(Children(fork, L"AssemblyStructure"), std::vector<Id>{crown});
        EXPECT_TRUE(Children(rear, L"AssemblyStructure").empty());
        EXPECT_TRUE(KrReadClipboard().hasData);
    }
}

TEST_F(ClipboardPaste, ACutRefusedByRightsShowsOneMessageMovesNothingAndKeepsTheClipboard) {
    Put(&CClipboardExport::TreeCut, {Node({L"Bike", L"Frame", L"Bracket"})});
    // The cut was made with the usual user's rights; from here on the paste runs as a user who may
    // not move the part.
    KrCurrentUserScope viewer(L"viewer");
    KrScriptedDriver user;
    user.AnswerMessageBox(IDOK);
    KrUiDriverScope scope(user);

    // The user has already been told by the box, so the behavior itself ends with success.
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);

    auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Missing rights are a warning, whereas a vanished source node is shown as an error. The cast
    // is there because the Windows constants are signed and the recorded style is not.
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(Children(m_product.assembly, L"AssemblyStructure"), std::vector<Id>{m_product.part});
    EXPECT_TRUE(KrReadClipboard().hasData);
    EXPECT_EQ(ToolBar(), std::vector<std::wstring>{L"Bracket"});
}

// One of two copied items disappears before the paste. The bracket still exists, but a single dead
// source ends the whole paste and clears the clipboard.
TEST_F(ClipboardPaste, ASourceDeletedMeanwhileEmptiesTheClipboardAndIsToldOnce) {
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame"})});
    ASSERT_TRUE(m_world.Db().EraseObject(m_product.assembly).ok());
    KrScriptedDriver user;
    user.AnswerMessageBox(IDOK);
    KrUiDriverScope scope(user);

    // The code tells the caller that the user has seen the message, so it is not shown a second
    // time; the count of one box below checks this.
    EXPECT_EQ(PasteOnto(Node({L"Bike"})), E_PLM_SHOWN);

    EXPECT_EQ(MessageBoxes().size(), 1u);
    EXPECT_FALSE(KrReadClipboard().hasData);
    EXPECT_TRUE(ToolBar().empty());
    // The frame's link went with the frame, and the surviving bracket was not pasted, which leaves
    // the product with no child of this kind.
    EXPECT_EQ(Children(m_product.product, L"TopAssemblyInProd").size(), 0u);
}

// Here the destination is gone and the source is fine: the error goes to the collected records and
// the result code, no window opens, and the clipboard stays usable for another destination.
TEST_F(ClipboardPaste, ADestinationDeletedMeanwhileLeavesOneErrorRecordAndShowsNothing) {
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket"})});
    auto frame = Node({L"Bike", L"Frame"});
    // The node has shown its object before another user erases it; it is not read again.
    ASSERT_EQ(KrShownObjectOf(frame).object, m_product.assembly);
    ASSERT_TRUE(m_world.Db().EraseObject(m_product.assembly).ok());
    KrClearCollectedErrors();
    KrClearShownErrors();
    // Counted after the erase, which itself removes links, so any difference would come from the
    // paste.
    const auto links = *m_world.Db().CountLinks();

    EXPECT_EQ(PasteOnto(frame), E_PLM_OBJECT_GONE);

    auto records = KrCollectedErrors();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, E_PLM_OBJECT_GONE);
    EXPECT_EQ(records[0].object, m_product.assembly);
    EXPECT_TRUE(records[0].parameters.empty());
    // An ASSERT, because the next line cuts off the 15 characters of this prefix and would throw
    // on a shorter string.
    ASSERT_TRUE(records[0].source.starts_with(L"ClipboardCheck:"));
    // What follows the colon is a number; stoi throws if there is none, and the comparison rejects
    // zero.
    EXPECT_GT(std::stoi(records[0].source.substr(15)), 0);
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_TRUE(KrShownErrors().empty());
    EXPECT_EQ(*m_world.Db().CountLinks(), links);
    EXPECT_EQ(ToolBar(), std::vector<std::wstring>{L"Bracket"});
    // Leaves no record behind for code that looks at the collected errors later.
    KrClearCollectedErrors();
}

// The toolbar and the clipboard are separate stores: clearing the first must leave the second with
// both copied objects.
TEST_F(ClipboardPaste, ClearingTheClipboardItemsEmptiesTheToolBarAndLeavesTheClipboard) {
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame"})});
    CClipboardDataToolsContent toolsContent;
    EXPECT_EQ(toolsContent.ClearClipboardDataItem(), S_OK);
    EXPECT_TRUE(ToolBar().empty());
    EXPECT_EQ(KrReadClipboardToolBar().selection, -1);
    EXPECT_EQ(KrReadClipboard().objects.size(), 2u);
    EXPECT_EQ(toolsContent.ClearClipboardDataItem(), S_OK);  // nothing left to clear

    // A failure of the client's toolbar reaches the caller.
    ASSERT_EQ(KrBindToolBarBehavior(L"ClearClipboardItems", [](IKrPlmBehaviorParameter*) { return E_FAIL; }),
              S_OK);
    // Emptied just before the failing call, so that the one line counted afterwards belongs to it.
    KrClearLogLines();
    EXPECT_EQ(toolsContent.ClearClipboardDataItem(), E_FAIL);
    EXPECT_EQ(KrLogLines().size(), 1u);
}

// One document goes from the first product to the second by copy, by reference and by cut in turn.
// The steps build on each other: each expects the links the earlier ones left on the trike.
TEST_F(ClipboardPaste, TheListPasteCopiesReferencesAndMovesDocumentsToTheListsObject) {
    auto pasteInto = [&](Behavior put) {
        // The client has one document list: it shows the source, then the destination.
        CComPtr<IKrUIListView> source = KrShowList(L"ListViewDocument", m_product.product);
        KrSelectItems(source, {KrFindItem(source, L"Manual")});
        EXPECT_EQ(put(KrMakeBehaviorParameter(source)), S_OK);
        // Showing the destination replaces the source in the same list, so the paste has to work
        // from the clipboard and cannot lean on the items that were selected.
        CComPtr<IKrUIListView> target = KrShowList(L"ListViewDocument", m_bike2);
        return CClipboardExport::ListPaste(KrMakeBehaviorParameter(target));
    };
    const auto documents = *m_world.Db().CountObjects(L"Document");

    EXPECT_EQ(pasteInto(&CClipboardExport::ListCopy), S_OK);
    auto docs = Children(m_bike2, L"ProductDocument");
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_NE(docs[0], m_product.document);
    EXPECT_EQ(*m_world.Db().CountObjects(L"Document"), documents + 1);

    EXPECT_EQ(pasteInto(&CClipboardExport::ListReference), S_OK);
    // The trike now holds the copy from the first step and the original manual, in that order.
    EXPECT_EQ(Children(m_bike2, L"ProductDocument"), (std::vector<Id>{docs[0], m_product.document}));
    EXPECT_EQ(pasteInto(&CClipboardExport::ListReference), E_PLM_LINK_EXISTS);

    // The second trike link of the manual already exists: a cut there is refused as well.
    EXPECT_EQ(pasteInto(&CClipboardExport::ListCut), E_PLM_LINK_EXISTS);
    // The refused cut must not have removed the source link before finding that the destination
    // already had one.
    EXPECT_EQ(Children(m_product.product, L"ProductDocument"), std::vector<Id>{m_product.document});
}

// The trike has no link to the manual here, so the cut goes through, in contrast to the end of the
// previous test.
TEST_F(ClipboardPaste, AListCutMovesTheDocumentAndEmptiesTheClipboard) {
    CComPtr<IKrUIListView> source = KrShowList(L"ListViewDocument", m_product.product);
    ASSERT_TRUE(source);
    KrSelectItems(source, {KrFindItem(source, L"Manual")});
    ASSERT_EQ(KrRunBehavior(KrMakeBehaviorParameter(source), &CClipboardExport::ListCut), S_OK);
    EXPECT_EQ(ToolBar(), std::vector<std::wstring>{L"Manual"});
    CComPtr<IKrUIListView> target = KrShowList(L"ListViewDocument", m_bike2);

    EXPECT_EQ(CClipboardExport::ListPaste(KrMakeBehaviorParameter(target)), S_OK);

    EXPECT_TRUE(Children(m_product.product, L"ProductDocument").empty());
    // The same id under the new owner shows that the document was moved and not copied.
    EXPECT_EQ(Children(m_bike2, L"ProductDocument"), std::vector<Id>{m_product.document});
    EXPECT_FALSE(KrReadClipboard().hasData);
    EXPECT_TRUE(ToolBar().empty());
}

// The list counterpart of the tree test: records of moved documents must not pile up in the model
// of the one shared list.
TEST_F(ClipboardPaste, ListCutsBackAndForthLeaveTheListNoBiggerThanOneRoundDid) {
    // The client's one document list shows the source, then the destination, of each cut.
    auto move = [&](Id from, Id to) {
        // A failing ASSERT leaves just this lambda, and the round around it would go on; the loop
        // condition further down stops the repetition.
        CComPtr<IKrUIListView> source = KrShowList(L"ListViewDocument", from);
        ASSERT_TRUE(source);
        ASSERT_EQ(KrSelectItems(source, {KrFindItem(source, L"Manual")}), S_OK);
        ASSERT_EQ(KrRunBehavior(KrMakeBehaviorParameter(source), &CClipboardExport::ListCut), S_OK);
        CComPtr<IKrUIListView> target = KrShowList(L"ListViewDocument", to);
        ASSERT_EQ(CClipboardExport::ListPaste(KrMakeBehaviorParameter(target)), S_OK);
        ASSERT_EQ(Children(to, L"ProductDocument"), std::vector<Id>{m_product.document});
    };
    auto round = [&] {
        move(m_product.product, m_bike2);
        move(m_bike2, m_product.product);
        // Ends each round on the starting product and reads its labels, so the record count is
        // compared in the same state every time.
        ASSERT_EQ(KrItemLabels(KrShowList(L"ListViewDocument", m_product.product)),
                  std::vector<std::wstring>{L"Manual"});
    };
    std::shared_ptr<KrListModel> model = KrListModelOf(KrShowList(L"ListViewDocument", m_product.product));
    ASSERT_TRUE(model);
    round();
    // As in the tree test, the first round sets the baseline; a record lost per round would add at
    // least 20 by the end.
    const size_t items = model->RecordCount();
    for (int i = 0; i < 20 && !HasFatalFailure(); ++i) round();
    EXPECT_EQ(model->RecordCount(), items);
    EXPECT_EQ(Children(m_product.product, L"ProductDocument"), std::vector<Id>{m_product.document});
    EXPECT_TRUE(Children(m_bike2, L"ProductDocument").empty());
}

// A copied object that has since gone to the recycle bin is restored at the destination instead of
// being copied. The second half shows that a destination unable to show it leaves the bin entry
// alone.
TEST_F(ClipboardPaste, ARecycleBinItemPastedOnANodeComesBackThereUnlessTheNodeDoesNotShowIt) {
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Frame", L"Bracket"})});
    // Object and link go to the bin together, after the copy was made, so the clipboard refers to
    // something that no longer exists in the database proper.
    ASSERT_TRUE(m_world.Db().DeleteToRecycleBin(m_product.part, m_product.assemblyPart).ok());
    m_tree->refresh(Node({L"Bike", L"Frame"}), 0);

    EXPECT_EQ(PasteOnto(Node({L"Bike"})), S_OK);

    // The original id exists again, which a copy could not achieve.
    EXPECT_TRUE(m_world.Db().Exists(m_product.part));
    EXPECT_TRUE(m_world.Db().RecycleBin()->empty());
    // The part comes back below the product, where it was pasted, and not below the frame it was
    // deleted from.
    EXPECT_EQ(Children(m_product.product, L"TopAssemblyInProd"),
              (std::vector<Id>{m_product.assembly, m_product.part}));
    EXPECT_EQ(Children(m_product.part, L"PartDrawing"), std::vector<Id>{m_product.drawing});
    // The clipboard was filled by a copy, yet it is emptied: the entry has been taken out of the
    // bin and cannot be restored twice.
    EXPECT_FALSE(KrReadClipboard().hasData);
    EXPECT_EQ(KrChildLabels(m_tree, Node({L"Bike"})),
              (std::vector<std::wstring>{L"Frame", L"Bracket", L"Documents"}));

    // A document node shows no parts below it: the entry stays in the bin.
    Put(&CClipboardExport::TreeCopy, {Node({L"Bike", L"Bracket"})});
    auto link = m_world.Db().FindLink(m_product.product, L"ProductWithAssemblies", m_product.part,
                                      L"AssemblyInProduct");
    ASSERT_TRUE(link.ok());
    // The part hangs below the product by a new link since the restore, so that link's id has to
    // be looked up; the one used for the first deletion no longer applies.
    ASSERT_TRUE(m_world.Db().DeleteToRecycleBin(m_product.part, link->id).ok());
    m_tree->refresh(Node({L"Bike"}), 0);
    EXPECT_EQ(PasteOnto(Node({L"Bike", L"Documents", L"Manual"})), E_PLM_NOT_HERE);
    // While an object lies in the bin, Exists reports false; together with the bin size of one,
    // this shows that the entry was neither restored nor lost.
    EXPECT_FALSE(m_world.Db().Exists(m_product.part));
    EXPECT_EQ(m_world.Db().RecycleBin()->size(), 1u);
}

// Runs the same list paste with and without an ordinary document beside the deleted one. What is
// left on the clipboard differs: a restored item is used up, an ordinary one stays for another
// paste.
TEST_F(ClipboardPaste, RecycleBinItemsAreRestoredUnderTheDestinationAndTheRestIsPastedAsUsual) {
    struct Case {
        const char* what;
        bool withOrdinary;
        bool restoredAll;
    } cases[] = {{"only recycle-bin items", false, true},
                 {"a recycle-bin item and an ordinary item", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CComPtr<IKrUIListView> source = KrShowList(L"ListViewDocument", m_product.product);
        ASSERT_TRUE(source);
        const Id spare = m_world.Make(L"Document", L"Spare list", L"DOC-9");
        m_world.Link(L"ProductDocument", m_product.product, spare);
        // The spare document was linked after the list was shown, so the list has to be read again
        // before the item can be selected.
        source->refresh();
        if (c.withOrdinary)
            KrSelectItems(source, {KrFindItem(source, L"Manual"), KrFindItem(source, L"Spare list")});
        else
            KrSelectItems(source, {KrFindItem(source, L"Manual")});
        ASSERT_EQ(KrRunBehavior(KrMakeBehaviorParameter(source), &CClipboardExport::ListCopy), S_OK);
        auto link = m_world.Db().FindLink(m_product.product, L"ProductWithDocuments", m_product.document,
                                          L"DocumentInProduct");
        ASSERT_TRUE(link.ok());
        // Deleted after the copy: the clipboard was filled while the manual was still an ordinary
        // document.
        ASSERT_TRUE(m_world.Db().DeleteToRecycleBin(m_product.document, link->id).ok());
        CComPtr<IKrUIListView> target = KrShowList(L"ListViewDocument", m_bike2);
        auto trikeDocuments = Node({L"Trike", L"Documents"});
        m_tree->refresh(trikeDocuments, 0);
        // Once the tree has read this empty level, the manual can appear there only if the paste
        // updates the tree; a first read afterwards would prove nothing.
        ASSERT_TRUE(KrChildLabels(m_tree, trikeDocuments).empty());  // read before the paste

        EXPECT_EQ(CClipboardExport::ListPaste(KrMakeBehaviorParameter(target)), S_OK);
        // The tree that shows the trike's documents shows the restored one too.
        auto trikeDocs = KrChildLabels(m_tree, trikeDocuments);
        // Calling front() on an empty list is undefined, so an empty level is turned into an empty
        // string and simply fails the comparison.
        EXPECT_EQ(trikeDocs.empty() ? L"" : trikeDocs.front(), L"Manual");

        EXPECT_TRUE(m_world.Db().Exists(m_product.document));
        EXPECT_TRUE(m_world.Db().RecycleBin()->empty());
        auto docs = Children(m_bike2, L"ProductDocument");
        ASSERT_FALSE(docs.empty());
        // The restored document keeps its id and comes first, ahead of any copy.
        EXPECT_EQ(docs[0], m_product.document);
        if (c.withOrdinary) {
            // The ordinary item was copied after the restore; the clipboard keeps it.
            EXPECT_EQ(docs.size(), 2u);
            EXPECT_TRUE(KrReadClipboard().hasData);
        } else {
            // With nothing but a restored item, the clipboard has served its purpose and is
            // emptied along with the toolbar.
            EXPECT_EQ(docs.size(), 1u);
            EXPECT_FALSE(KrReadClipboard().hasData);
            EXPECT_TRUE(ToolBar().empty());
        }
        // Back to the start for the next case.
        for (Id d : docs) {
            // Unlinks everything from the trike, the restored manual and the copy alike, so the
            // next case again starts with an empty level.
            auto l = m_world.Db().FindLink(m_bike2, L"ProductWithDocuments", d, L"DocumentInProduct");
            ASSERT_TRUE(l.ok());
            ASSERT_TRUE(m_world.Db().DeleteLink(l->id).ok());
        }
        // The restore left the manual under the trike alone, so it needs its link to the first
        // product back before the next case can select it there.
        m_world.Link(L"ProductDocument", m_product.product, m_product.document);
        KrResetClipboards();
    }
}

}  // namespace
