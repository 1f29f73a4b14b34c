// The clipboard toolbar's combo box filled and emptied by the module's behaviours, and the locate of
// the object that waits on the global clipboard.
#include <gtest/gtest.h>

#include <ClipboardAccess.h>
#include <UiObjectAccess.h>

#include "ClipboardScene.h"
#include "clipboard/ClipboardExport.h"
#include "frame/ArrHelper.h"
#include "host/win/user/Foreground.h"

namespace {

using kr::store::Id;

class ClipboardToolBar : public ::testing::Test, protected ClipboardScene {
protected:
    void SetUp() override {
        ASSERT_TRUE(Ready());
        // The toolbar's entries run the module in place of the client's own methods.
        ASSERT_EQ(KrBindToolBarBehavior(L"ShowClipboardItems", &CClipboardExport::ToolsShowClipboardItems), S_OK);
        ASSERT_EQ(KrBindToolBarBehavior(L"ClearClipboardItems", &CClipboardExport::ToolsClearClipboardItems), S_OK);
    }
    void Copy(std::initializer_list<IKrUITreeViewNode*> nodes) {
        ASSERT_EQ(KrSelectNodes(m_tree, nodes), S_OK);
        ASSERT_EQ(KrRunBehavior(KrMakeBehaviorParameter(m_tree), &CClipboardExport::TreeCopy), S_OK);
    }
    static HWND MainWindow() {
        CComPtr<IDispatch> pWnd;
        EXPECT_EQ(CQuarnApp::m_app.GetMainWnd()->GetPlatformWnd(&pWnd), S_OK);
        HWND hWnd = nullptr;
        CComQIPtr<IKrUIWnd>(pWnd)->get_wnd(&hWnd);
        return hWnd;
    }
};

TEST_F(ClipboardToolBar, TheComboListsTheClipboardsObjectsInOrderWithTheFirstSelected) {
    // No data: emptied, nothing selected.
    EXPECT_EQ(KrRunToolBarMethod(L"ShowClipboardItems"), S_OK);
    KrToolBarView view = KrReadClipboardToolBar();
    EXPECT_TRUE(view.strings.empty());
    EXPECT_EQ(view.selection, -1);

    Copy({Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame"})});
    EXPECT_EQ(KrRunToolBarMethod(L"ShowClipboardItems"), S_OK);  // twice: no entry comes twice
    view = KrReadClipboardToolBar();
    EXPECT_EQ(view.strings, (std::vector<std::wstring>{L"Bracket", L"Frame"}));
    EXPECT_EQ(view.selection, 0);

    EXPECT_EQ(KrRunToolBarMethod(L"ClearClipboardItems"), S_OK);
    view = KrReadClipboardToolBar();
    EXPECT_TRUE(view.strings.empty());
    EXPECT_EQ(view.selection, -1);
    // Clear on an empty combo box.
    EXPECT_EQ(KrRunToolBarMethod(L"ClearClipboardItems"), S_OK);

    // Data without items: nothing listed, index 0 asked for all the same.
    CComPtr<IKrUIClipboard> pClipboard;
    ASSERT_EQ(CStaticClipBoard::GetUIClipboard(pClipboard), S_OK);
    ASSERT_EQ(pClipboard->set_clipboard_data(KrMakeClipboardData({}, CLIPBOARD_ACTION_COPY)), S_OK);
    EXPECT_EQ(KrRunToolBarMethod(L"ShowClipboardItems"), S_OK);
    EXPECT_TRUE(KrReadClipboardToolBar().strings.empty());
}

TEST_F(ClipboardToolBar, ABehaviourRunOnAnotherWindowFailsWithoutAnException) {
    EXPECT_EQ(CClipboardExport::ToolsShowClipboardItems(KrMakeBehaviorParameter(m_tree)), E_POINTER);
    EXPECT_EQ(CClipboardExport::ToolsClearClipboardItems(KrMakeBehaviorParameter(m_tree)), E_POINTER);
}

TEST_F(ClipboardToolBar, LocateBringsTheMainWindowForwardAndSelectsTheFirstObject) {
    HWND hMain = MainWindow();
    ASSERT_TRUE(IsWindow(hMain));
    // Nothing on the global clipboard: the main window is not touched.
    KrClearForegroundCalls();
    EXPECT_EQ(CClipboardExport::LocateObjectFromGlobalClipboard(), S_OK);
    EXPECT_TRUE(KrForegroundCalls().empty());

    Copy({Node({L"Bike", L"Frame", L"Bracket"}), Node({L"Bike", L"Frame"})});
    ASSERT_EQ(KrSelectNodes(m_tree, {Node({L"Bike"})}), S_OK);
    KrClearForegroundCalls();
    EXPECT_EQ(CClipboardExport::LocateObjectFromGlobalClipboard(), S_OK);

    std::vector<std::wstring> calls;
    for (const KrForegroundCall& c : KrForegroundCalls()) {
        calls.push_back(c.call);
        if (c.window != nullptr) {
            EXPECT_EQ(c.window, hMain);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"AttachThreadInput(TRUE)", L"ShowWindow(SW_MAXIMIZE)",
                                                L"SetWindowPos(HWND_TOPMOST)", L"SetWindowPos(HWND_NOTOPMOST)",
                                                L"SetForegroundWindow", L"AttachThreadInput(FALSE)"}));
    EXPECT_TRUE(IsZoomed(hMain));
    EXPECT_EQ(GetForegroundWindow(), hMain);
    EXPECT_EQ(GetWindowLongW(hMain, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // Only the first object is located.
    CComVariant varSel;
    ASSERT_EQ(m_tree->get_selected_node(&varSel), S_OK);
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> selected;
    ASSERT_EQ(CArrHelper::Var2List(varSel, selected), S_OK);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(KrShownObjectOf(selected.front().m_T).object, m_product.part);
}

}  // namespace
