// The clipboard-content toolbar item of the main window, its combo box, and the controller that
// runs a method on windows; the client's refresh of the toolbar after a behaviour.
#include <gtest/gtest.h>

#include <ClipboardAccess.h>
#include <UiObjectAccess.h>

#include "ViewsWorld.h"

namespace views_test {
namespace {

constexpr wchar_t kToolBar[] = L"TOOLBAR_DOCTREE_SHOWCOPYCONTENT";

class ToolBar : public ViewsWorld {
protected:
    CComPtr<IKrUIWnd> Item() {
        CComPtr<IKrUIWnd> item;
        EXPECT_EQ(CQuarnApp::m_app.GetMainWnd()->FindWnd(kToolBar, item), S_OK);
        return item;
    }
    CComPtr<IKrUIComboBox> Combo() {
        CComPtr<IKrUIComboBox> combo;
        CComQIPtr<IKrUIToolBarItem> item(Item());
        EXPECT_TRUE(item);
        if (item) {
            EXPECT_EQ(item->get_combobox(&combo), S_OK);
        }
        return combo;
    }
    // Puts the nodes on the client's clipboard as a copy of them.
    void PutOnClipboard(std::initializer_list<IUnknown*> nodes) {
        ItemList items;
        for (IUnknown* node : nodes)
            items.push_back(CComPtr<IKrUIClipboardItem>(CComQIPtr<IKrUIClipboardItem>(node)));
        ASSERT_EQ(CStaticClipBoard::SetLstUIClipboardItemToClipboard(items, CLIPBOARD_ACTION_COPY), S_OK);
    }
    // The controller of the main window, running the method on the windows.
    static HRESULT Propagate(std::initializer_list<IKrUIWnd*> windows, const wchar_t* method) {
        CComPtr<IKrUIControllerFactory> factory;
        CComPtr<IKrUIController> controller;
        CComPtr<IKrUIPropagationNode> node;
        CComPtr<IKrUIWndCollection> collection;
        EXPECT_EQ(factory.CoCreateInstance(CLSID_KrUIControllerFactory), S_OK);
        EXPECT_EQ(factory->create(nullptr, &controller), S_OK);
        EXPECT_EQ(node.CoCreateInstance(CLSID_KrUIPropagationNode), S_OK);
        EXPECT_EQ(collection.CoCreateInstance(CLSID_KrUIWndCollection), S_OK);
        for (IKrUIWnd* wnd : windows) EXPECT_EQ(collection->add_uiwnd(wnd), S_OK);
        EXPECT_EQ(node->put_executing_wnd(collection), S_OK);
        EXPECT_EQ(node->put_executing_method(CComBSTR(method)), S_OK);
        return controller->propagate_next(node);
    }

    using ItemList = std::list<CAdapt<CComPtr<IKrUIClipboardItem>>>;
};

TEST_F(ToolBar, TheItemsComboBoxIsAComboBoxWindowOfTheFrame) {
    CComPtr<IKrUIWnd> item = Item();
    ASSERT_TRUE(item);
    HWND combo = nullptr;
    ASSERT_EQ(item->get_wnd(&combo), S_OK);
    ASSERT_TRUE(IsWindow(combo));
    wchar_t cls[32] = {};
    GetClassNameW(combo, cls, 32);
    EXPECT_STREQ(cls, L"ComboBox");
    HWND frame = nullptr;
    CComPtr<IDispatch> platformWnd;
    CQuarnApp::m_app.GetMainWnd()->GetPlatformWnd(&platformWnd);
    CComQIPtr<IKrUIWnd>(platformWnd)->get_wnd(&frame);
    EXPECT_EQ(GetParent(combo), frame);

    // The interface and the window's messages agree.
    CComPtr<IKrUIComboBox> box = Combo();
    ASSERT_EQ(box->add_string(CComBSTR(L"Wheel")), S_OK);
    ASSERT_EQ(box->add_string(CComBSTR(L"Bolt")), S_OK);
    LONG count = 0;
    ASSERT_EQ(box->get_string_count(&count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(box->set_current_select(1), S_OK);
    EXPECT_EQ(KrReadClipboardToolBar().selection, 1);
    EXPECT_EQ(box->set_current_select(5), S_FALSE);  // past the entries: nothing selected
    EXPECT_EQ(KrReadClipboardToolBar().selection, -1);
    EXPECT_EQ(box->set_current_select(-2), E_INVALIDARG);
    EXPECT_EQ(box->remove_string_by_index(2), E_INVALIDARG);
    EXPECT_EQ(box->remove_string_by_index(0), S_OK);
    EXPECT_EQ(KrReadClipboardToolBar().strings, std::vector<std::wstring>{L"Bolt"});

    // Once the main window is closed the item is cut off its window.
    KrCloseMainWindow();
    EXPECT_EQ(box->add_string(CComBSTR(L"late")), E_UNEXPECTED);
    EXPECT_EQ(box->get_string_count(&count), E_UNEXPECTED);
    EXPECT_FALSE(KrReadClipboardToolBar().present);
}

TEST_F(ToolBar, ShowListsTheClipboardsObjectsInOrderAndClearEmptiesIt) {
    CComPtr<IKrUIWnd> item = Item();
    PutOnClipboard({Node({L"Bike", L"Wheel"}), Node({L"Bike", L"Frame", L"Tube"}), Node({L"Bike", L"Bolt"})});

    for (int round = 0; round < 2; ++round) {  // a second show leaves no duplicates
        SCOPED_TRACE(round);
        ASSERT_EQ(Propagate({item}, L"ShowClipboardItems"), S_OK);
        KrToolBarView shown = KrReadClipboardToolBar();
        EXPECT_EQ(shown.strings, (std::vector<std::wstring>{L"Wheel", L"Tube", L"Bolt"}));
        EXPECT_EQ(shown.selection, 0);
    }

    ASSERT_EQ(Propagate({item}, L"clearclipboarditems"), S_OK);  // method names ignore letter case
    EXPECT_TRUE(KrReadClipboardToolBar().strings.empty());
    EXPECT_EQ(KrReadClipboardToolBar().selection, -1);
    ASSERT_EQ(Propagate({item}, L"ClearClipboardItems"), S_OK);  // also on an empty list

    KrResetClipboards();
    ASSERT_EQ(Propagate({item}, L"ShowClipboardItems"), S_OK);
    EXPECT_TRUE(KrReadClipboardToolBar().strings.empty());
    EXPECT_EQ(KrReadClipboardToolBar().selection, -1);
}

TEST_F(ToolBar, TheControllerPassesOverWindowsWithoutTheMethodAndStopsAtAFailure) {
    CComPtr<IKrUIWnd> item = Item();
    CComQIPtr<IKrUIWnd> tree(productTree);
    PutOnClipboard({Node({L"Bike", L"Wheel"})});

    // A tree has nothing bound to the method: it is passed over, the toolbar still runs it.
    EXPECT_EQ(Propagate({tree, item}, L"ShowClipboardItems"), S_FALSE);
    EXPECT_EQ(KrReadClipboardToolBar().strings, std::vector<std::wstring>{L"Wheel"});
    // An unknown method changes nothing.
    EXPECT_EQ(Propagate({item}, L"NoSuchMethod"), S_FALSE);
    EXPECT_EQ(KrReadClipboardToolBar().strings, std::vector<std::wstring>{L"Wheel"});

    // A behaviour bound in place of the client's own runs with the toolbar item as its window.
    int calls = 0;
    ASSERT_EQ(KrBindToolBarBehavior(L"ClearClipboardItems",
                                    [&](IKrPlmBehaviorParameter* param) {
                                        ++calls;
                                        CComPtr<IKrUIWnd> wnd;
                                        param->get_current_uiwnd(&wnd);
                                        EXPECT_TRUE(SameObject(wnd, item));
                                        return E_ACCESSDENIED;
                                    }),
              S_OK);
    EXPECT_EQ(Propagate({item, item}, L"ClearClipboardItems"), E_ACCESSDENIED);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(KrReadClipboardToolBar().strings, std::vector<std::wstring>{L"Wheel"});

    // A node without windows or method is a caller's mistake.
    CComPtr<IKrUIControllerFactory> factory;
    CComPtr<IKrUIController> controller;
    CComPtr<IKrUIPropagationNode> node;
    ASSERT_EQ(factory.CoCreateInstance(CLSID_KrUIControllerFactory), S_OK);
    ASSERT_EQ(factory->create(nullptr, &controller), S_OK);
    ASSERT_EQ(node.CoCreateInstance(CLSID_KrUIPropagationNode), S_OK);
    EXPECT_EQ(controller->propagate_next(node), E_INVALIDARG);
    EXPECT_EQ(controller->propagate_next(nullptr), E_POINTER);
}

TEST_F(ToolBar, TheClientShowsTheClipboardAfterABehaviourThatPutNewDataOnIt) {
    auto param = KrMakeBehaviorParameter(productTree);
    auto put = [&](IKrPlmBehaviorParameter*) {
        PutOnClipboard({Node({L"Bike", L"Bolt"}), Node({L"Bike", L"Wheel"})});
        return S_OK;
    };
    ASSERT_EQ(KrRunBehavior(param, put), S_OK);
    EXPECT_EQ(KrReadClipboardToolBar().strings, (std::vector<std::wstring>{L"Bolt", L"Wheel"}));
    EXPECT_EQ(KrReadClipboardToolBar().selection, 0);

    // A behaviour that leaves the clipboard as it was leaves the toolbar too, whatever it answers.
    SendMessageW(
        [&] {
            HWND combo = nullptr;
            Item()->get_wnd(&combo);
            return combo;
        }(),
        CB_SETCURSEL, 1, 0);
    EXPECT_EQ(KrRunBehavior(param, [](IKrPlmBehaviorParameter*) { return E_FAIL; }), E_FAIL);
    EXPECT_EQ(KrReadClipboardToolBar().selection, 1);
    // Emptying the clipboard is for the behaviour to tell the toolbar.
    EXPECT_EQ(KrRunBehavior(param,
                            [](IKrPlmBehaviorParameter*) {
                                KrResetClipboards();
                                return S_OK;
                            }),
              S_OK);
    EXPECT_EQ(KrReadClipboardToolBar().strings.size(), 2u);
}

}  // namespace
}  // namespace views_test
