// The client application's main window, its tree bar and the behaviour parameter of its windows.
#include <gtest/gtest.h>

#include <UiObjectAccess.h>

#include "ViewsWorld.h"

namespace views_test {
namespace {

// Checks the client's window objects, reached from CQuarnApp::m_app, against the trees and ids
// that ViewsWorld sets up. Control goes from the main window to its tree bar, and from there to a
// CComTree, whose IKrUITreeView must be the same COM object as the fixture's tree. Lookups by name
// report a miss by S_OK with an empty result, while locating an object reports it by an error
// code.
class MainWindow : public ViewsWorld {};

TEST_F(MainWindow, TreeBarFindsAndShowsTrees) {
    CComMainWnd* main = CQuarnApp::m_app.GetMainWnd();
    ASSERT_NE(main, nullptr);
    CComTreeBar* bar = main->GetTreeBar();
    ASSERT_NE(bar, nullptr);
    CComTree* tree = nullptr;
    ASSERT_EQ(bar->FindTree(L"treeviewfoldertree", tree), S_OK);  // names ignore letter case
    ASSERT_NE(tree, nullptr);
    CComPtr<IKrUITreeView> view;
    ASSERT_EQ(tree->GetTreeView(view), S_OK);
    EXPECT_TRUE(SameObject(view, folderTree));
    // An unknown name is no error: the call answers S_OK and empties the pointer. As tree still
    // holds the folder tree from the lookup above, the null proves that it was overwritten.
    EXPECT_EQ(bar->FindTree(L"NoSuchTree", &tree), S_OK);
    EXPECT_EQ(tree, nullptr);

    CComTree* shown = nullptr;
    ASSERT_EQ(bar->GetShowTree(shown), S_OK);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::wstring(shown->GetName()), L"TreeViewPrdTree");

    KrCloseMainWindow();
    EXPECT_EQ(CQuarnApp::m_app.GetMainWnd(), nullptr);
}

TEST_F(MainWindow, LocateShowsTheObjectInTheTreeThatHasIt) {
    CComPtr<IKrOtlObject> object;
    ASSERT_EQ(KrNewObject(deep, &object), S_OK);
    CComTreeBar* bar = CQuarnApp::m_app.GetMainWnd()->GetTreeBar();
    // Locating also switches the shown tree, from TreeViewPrdTree to the folder tree, and leaves
    // exactly one node selected, the one that shows the object.
    ASSERT_EQ(bar->LocateObjInTree(object), S_OK);

    CComTree* shown = nullptr;
    bar->GetShowTree(shown);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::wstring(shown->GetName()), L"TreeViewFolderTree");
    CComVariant var;
    ASSERT_EQ(folderTree->get_selected_node(&var), S_OK);
    auto selected = ArrayElements<IKrUITreeViewNode>(var);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(KrShownObjectOf(selected[0]).object, deep);

    // A part in no structure is shown by no tree; the shown tree and its selection stay.
    CComPtr<IKrOtlObject> loose;
    ASSERT_EQ(KrNewObject(Object(L"Part", L"Loose"), &loose), S_OK);
    EXPECT_EQ(bar->LocateObjInTree(loose), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    bar->GetShowTree(shown);
    EXPECT_EQ(std::wstring(shown->GetName()), L"TreeViewFolderTree");
    // A null object is told apart from one that is in no tree: E_POINTER here, ERROR_NOT_FOUND
    // above.
    EXPECT_EQ(bar->LocateObjInTree(nullptr), E_POINTER);
}

TEST_F(MainWindow, FindsClientWindowsByName) {
    CComMainWnd* main = CQuarnApp::m_app.GetMainWnd();
    CComPtr<IKrUIWnd> list, node, none;
    ASSERT_EQ(main->FindWnd(L"ListViewDocument", list), S_OK);
    EXPECT_TRUE(CComQIPtr<IKrUIListView>(list));
    ASSERT_EQ(main->FindWnd(L"PrdAsmPart", node), S_OK);
    EXPECT_EQ(KrShownObjectOf(node).object, tube);
    // As with FindTree, a name that fits no window gives S_OK and an empty pointer, so a caller
    // has to test the pointer and not the HRESULT.
    ASSERT_EQ(main->FindWnd(L"TOOLBAR_NOT_THERE", none), S_OK);
    EXPECT_FALSE(none);

    CComPtr<IDispatch> platformWnd;
    ASSERT_EQ(main->GetPlatformWnd(&platformWnd), S_OK);
    HWND hwnd = nullptr;
    ASSERT_EQ(CComQIPtr<IKrUIWnd>(platformWnd)->get_wnd(&hwnd), S_OK);
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(MainWindow, BehaviorParameterOfAView) {
    auto wheelNode = Node({L"Bike", L"Wheel"});
    // The order of the nodes matters: the wheel comes first, so to_object below answers the wheel
    // and not the bolt.
    ASSERT_EQ(KrSelectNodes(productTree, {wheelNode, Node({L"Bike", L"Bolt"})}), S_OK);
    CComPtr<IKrPlmBehaviorParameter> param =
        KrMakeBehaviorParameter(productTree, L"ClipBoardBehavior", L"Copy");
    ASSERT_TRUE(param);

    CComPtr<IKrUIWnd> wnd;
    ASSERT_EQ(param->get_current_uiwnd(&wnd), S_OK);
    EXPECT_TRUE(SameObject(wnd, productTree));
    CComPtr<IKrOtlObjectSet> set;
    ASSERT_EQ(param->get_current_object_set(&set), S_OK);
    CComPtr<IKrOtlObject> object;
    set->to_object(&object);
    EXPECT_EQ(KrIdOf(object), wheel);  // the first selected node's

    CComBSTR behavior, method, user;
    param->get_behavior_name(&behavior);
    param->get_method_name(&method);
    EXPECT_EQ(std::wstring(behavior.m_str), L"ClipBoardBehavior");
    EXPECT_EQ(std::wstring(method.m_str), L"Copy");
    CComPtr<IKrCslPerson> person;
    ASSERT_EQ(param->get_current_user(&person), S_OK);
    person->get_name(&user);
    EXPECT_EQ(std::wstring(user.m_str), L"designer");

    EXPECT_EQ(KrExecutionDirectiveOf(param), KR_EXECUTION_DIRECTIVE_CONTINUE);
    CComPtr<IKrPlmBehaviorResult> result;
    ASSERT_EQ(param->get_result(&result), S_OK);
    // The result shares its state with the parameter: STOP put through the result is read back
    // through param, which answered CONTINUE before.
    ASSERT_EQ(result->put_execution_directive(KR_EXECUTION_DIRECTIVE_STOP), S_OK);
    EXPECT_EQ(KrExecutionDirectiveOf(param), KR_EXECUTION_DIRECTIVE_STOP);
}

}  // namespace
}  // namespace views_test
