// Putting selections on the platform clipboard, with the rights check: what the user sees, what
// the clipboard holds, and whether the client's behaviour chain goes on.
#include <gtest/gtest.h>

#include <bit>

#include "ClipboardScene.h"
#include "clipboard/ClipboardExport.h"
#include "frame/KrToolsDll.h"
#include "host/testing/ClassRegistry.h"
#include "host/headless/LogCapture.h"
#include "host/mfc/Mfc.h"
#include "host/headless/Platform.h"
#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Views.h"
#include "host/win/resources/ResourceTable.h"
#include "resource.h"
#include "support/World.h"

namespace {

using Behavior = HRESULT (*)(IKrPlmBehaviorParameter*);

// The scene base supplies the tree m_tree and the ids in m_product that the tests compare with.
// The ids tell which object or link reached the clipboard, independent of the labels shown in the
// views.
class ClipboardBehaviors : public ::testing::Test, protected ClipboardScene {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a scene
    // that is not ready.
    void SetUp() override { ASSERT_TRUE(Ready()); }

    // Puts the product's document on the clipboard as a copy, so that later checks can see it stays.
    void FillClipboard() {
        KrSelectNodes(m_tree, {Node({L"Bike", L"Documents", L"Manual"})});
        auto param = KrMakeBehaviorParameter(m_tree);
        // The copy runs under whichever user is current, so a test that changes the user does so
        // after calling this.
        ASSERT_EQ(CClipboardExport::TreeCopy(param), S_OK);
        ASSERT_EQ(KrReadClipboard().objects.size(), 1u);
    }
};

// The three behaviours run one after another in the same scene without clearing the clipboard, so
// each pass also shows that a put replaces the action left by the pass before.
TEST_F(ClipboardBehaviors, TreeBehaviorsPutTheSelectionInSelectionOrderWithTheirAction) {
    struct Case {
        Behavior behavior;
        LONG action;
    } cases[] = {{&CClipboardExport::TreeCopy, CLIPBOARD_ACTION_COPY},
                 {&CClipboardExport::TreeCut, CLIPBOARD_ACTION_CUT},
                 {&CClipboardExport::TreeReference, CLIPBOARD_ACTION_REFERENCE}};
    for (const Case& c : cases) {
        // Selected part first, then the assembly above it: the clipboard keeps that order.
        KrSelectNodes(m_tree, {Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame"})});
        // A new parameter for each pass keeps the directive of one behaviour from being read as
        // the result of the next.
        auto param = KrMakeBehaviorParameter(m_tree);
        EXPECT_EQ(c.behavior(param), S_OK);
        KrClipboardView clip = KrReadClipboard();
        ASSERT_TRUE(clip.hasData);
        EXPECT_EQ(clip.action, c.action);
        // The size is asserted, not just expected, because the lines below index the vector.
        ASSERT_EQ(clip.objects.size(), 2u);
        EXPECT_EQ(clip.objects[0].object, m_product.part);
        // The link is the one the node was reached through: Bracket was selected under Frame, so
        // it is the assembly's link to the part.
        EXPECT_EQ(clip.objects[0].link, m_product.assemblyPart);
        EXPECT_EQ(clip.objects[1].object, m_product.assembly);
        // A granted put leaves the directive at 0, and a refusal sets it to 3; the HRESULT is S_OK
        // in both cases, so only the directive tells them apart.
        EXPECT_EQ(KrExecutionDirectiveOf(param), 0);
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(ClipboardBehaviors, ListBehaviorsPutTheSelectedItems) {
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", m_product.product);
    ASSERT_TRUE(list);
    KrSelectItems(list, {KrFindItem(list, L"Manual")});
    // The actions are written as numbers here, which pins the stored values themselves: copy 1,
    // cut 0, reference 2.
    for (auto [behavior, action] : {std::pair{&CClipboardExport::ListCopy, 1}, std::pair{&CClipboardExport::ListCut, 0},
                                    std::pair{&CClipboardExport::ListReference, 2}}) {
        auto param = KrMakeBehaviorParameter(list);
        EXPECT_EQ(behavior(param), S_OK);
        KrClipboardView clip = KrReadClipboard();
        // Going from 1 to 0 to 2, each expected action differs from the one before, so a put that
        // did nothing would be noticed.
        EXPECT_EQ(clip.action, action);
        ASSERT_EQ(clip.objects.size(), 1u);
        EXPECT_EQ(clip.objects[0].object, m_product.document);
    }
}

TEST_F(ClipboardBehaviors, ARefusalShowsOneMessageForTheFirstRefusedObjectAndStopsTheChain) {
    // This has to come before the viewer becomes current, so that the starting content is put
    // there with the scene's own user.
    FillClipboard();
    // Events from the setup are dropped, so the single message box counted below can only come
    // from the refused copy.
    KrClearUiEvents();
    KrCurrentUserScope viewer(L"viewer");
    // The document may be copied by the viewer; the part and the assembly may not.
    KrSelectNodes(m_tree,
                  {Node({L"Bike", L"Documents", L"Manual"}), Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame"})});
    auto param = KrMakeBehaviorParameter(m_tree);
    // The driver is declared before the scope that uses it, so it is destroyed after that scope
    // has ended.
    KrScriptedDriver user;
    user.AnswerMessageBox(IDOK);
    KrUiDriverScope scope(user);

    // A refusal is an answer and not an error, so the behaviour still returns S_OK.
    EXPECT_EQ(CClipboardExport::TreeCopy(param), S_OK);
    auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_NE(boxes[0].text.find(L"Bracket"), std::wstring::npos) << "the message names the first refused object";
    // The check walks the selection in order: Manual is granted, Bracket is refused and ends the
    // walk, and Frame is never reached although the viewer may not copy it either.
    EXPECT_EQ(boxes[0].text.find(L"Frame"), std::wstring::npos) << "later objects are not checked";
    EXPECT_EQ(KrExecutionDirectiveOf(param), 3);
    KrClipboardView clip = KrReadClipboard();
    // The earlier fill was a copy too, so the action alone proves little; the count does, being 1
    // for the old content where the refused selection would have given 3.
    EXPECT_EQ(clip.action, CLIPBOARD_ACTION_COPY);
    ASSERT_EQ(clip.objects.size(), 1u);
    EXPECT_EQ(clip.objects[0].object, m_product.document) << "the clipboard keeps what it held";
}

TEST_F(ClipboardBehaviors, AnEmptySelectionIsGrantedAndPutsAnEmptyList) {
    FillClipboard();
    KrCurrentUserScope guest(L"guest");  // would be refused everything, but nothing is asked
    // The clipboard held one object with the copy action; afterwards it must hold none with the
    // reference action. Both differ, so the empty list was really put there and the old content
    // was not merely kept.
    KrSelectNodes(m_tree, {});
    auto param = KrMakeBehaviorParameter(m_tree);
    EXPECT_EQ(CClipboardExport::TreeReference(param), S_OK);
    KrClipboardView clip = KrReadClipboard();
    EXPECT_EQ(clip.action, CLIPBOARD_ACTION_REFERENCE);
    EXPECT_TRUE(clip.objects.empty());
    EXPECT_EQ(KrExecutionDirectiveOf(param), 0);
}

// The cut's operation text is the module's string 4026, even while the client's resources are
// current and hold another 4026. Both cuts leave the client's handle as they found it.
TEST_F(ClipboardBehaviors, CutRefusalUsesTheModulesStringAndBothCutsRestoreTheResourceHandle) {
    KrTestResources client;
    client.String(IDS_CLIPBOARD_CUT, L"Client cut");
    // The handle is process-wide state, so the value from before the test is kept and put back at
    // the end, before the client's resources are destroyed.
    HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(client.Instance());
    KrCurrentUserScope viewer(L"viewer");

    KrSelectNodes(m_tree, {Node({L"Bike", L"Frame", L"Bracket"})});
    EXPECT_EQ(CClipboardExport::TreeCut(KrMakeBehaviorParameter(m_tree)), S_OK);
    // The handle is checked after each cut, so a cut that leaves it changed is found before the
    // next one runs.
    EXPECT_EQ(AfxGetResourceHandle(), client.Instance());

    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", m_product.part);
    ASSERT_TRUE(list);
    KrSelectItems(list, {KrFindItem(list, L"Bracket drawing")});
    EXPECT_EQ(CClipboardExport::ListCut(KrMakeBehaviorParameter(list)), S_OK);
    EXPECT_EQ(AfxGetResourceHandle(), client.Instance());

    auto boxes = MessageBoxes();
    // At least one box is required because the text of the first is read below; how many the two
    // cuts show together is not fixed here.
    ASSERT_GE(boxes.size(), 1u);
    // The search is case-sensitive: "Client cut" has no "Cut" with a capital, so the client's
    // string could not satisfy this line by itself.
    EXPECT_NE(boxes[0].text.find(L"Cut"), std::wstring::npos);
    EXPECT_EQ(boxes[0].text.find(L"Client cut"), std::wstring::npos);
    AfxSetResourceHandle(saved);
}

TEST_F(ClipboardBehaviors, ABehaviorOnAWindowThatIsNotATreeFailsWithItsComErrorAndALogLine) {
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", m_product.product);
    auto param = KrMakeBehaviorParameter(list);  // a tree behaviour run on a list
    // E_POINTER is 0x80004003, the same value that is looked for in the last log line below.
    EXPECT_EQ(CClipboardExport::TreeCopy(param), E_POINTER);
    auto lines = KrLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().text.find(L"<0x80004003>"), std::wstring::npos);
    EXPECT_EQ(lines.back().text.substr(0, 5), L"---- ");
    // Nothing was put on the clipboard before, so it must still be empty: the behaviour fails
    // before it writes anything.
    EXPECT_FALSE(KrReadClipboard().hasData);
}

TEST_F(ClipboardBehaviors, AFailedRightsQueryIsReturnedAndLoggedAndLeavesTheClipboard) {
    FillClipboard();
    KrSelectNodes(m_tree, {Node({L"Bike", L"Frame"})});
    auto param = KrMakeBehaviorParameter(m_tree);
    {
        // The failure lasts only for this block, so the clipboard and the log are read afterwards
        // with class creation working again.
        KrScopedClassFailure noArrays(CLSID_KrIDispatchArray, E_OUTOFMEMORY);
        EXPECT_EQ(CClipboardExport::TreeCopy(param), E_OUTOFMEMORY);
    }
    // The line names both the behaviour and the step that failed, and 0x8007000e is the
    // E_OUTOFMEMORY that was injected and returned.
    EXPECT_NE(KrLogLines().back().text.find(L"CClipboardExport::TreeCopy failed at SecurityClip.CheckTreeClipboardBehavior<hr=0x8007000e>!"),
              std::wstring::npos);
    EXPECT_EQ(KrReadClipboard().objects.size(), 1u);
    // An error leaves the directive at 0, unlike a refusal, which sets it to 3; the caller learns
    // of the error from the HRESULT.
    EXPECT_EQ(KrExecutionDirectiveOf(param), 0);
}

}  // namespace
