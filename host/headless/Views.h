// Test and client access to the client's views: open the main window for the platform session, find
// trees, nodes and list items, select them as a user does, read the platform clipboard, and make the
// behaviour parameter with which the client calls a behaviour for a window.
//
//   KrPlatformScope platform(model, L"designer");
//   KrMainWindowScope window;                                   // CQuarnApp::m_app's main window
//   CComPtr<IKrUITreeView> tree = KrFindTree(L"TreeViewPrdTree");
//   auto node = KrFindNode(tree, {L"City bike", L"Frame assembly"});
//   KrSelectNodes(tree, {node});
//   auto param = KrMakeBehaviorParameter(tree, L"ClipBoardBehavior", L"Copy");
//   CClipboardExport::TreeCopy(param);
//   KrClipboardView clip = KrReadClipboard();
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/plm/store/Records.h"

// --- The main window.

// Opens CQuarnApp::m_app's main window for the session open now (E_UNEXPECTED without one); a main
// window open before is closed first.
HRESULT KrOpenMainWindow();
void KrCloseMainWindow();

// The main window for the life of the scope.
class KrMainWindowScope {
public:
    KrMainWindowScope() : m_hr(KrOpenMainWindow()) {}
    ~KrMainWindowScope() { KrCloseMainWindow(); }
    KrMainWindowScope(const KrMainWindowScope&) = delete;
    KrMainWindowScope& operator=(const KrMainWindowScope&) = delete;
    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr;
};

// --- Trees. Null where there is no such tree or node.

CComPtr<IKrUITreeView> KrFindTree(std::wstring_view name);
// Makes the tree the one the tree bar shows; false for no such tree.
bool KrShowTree(std::wstring_view name);
// The node reached from the root nodes through children with these labels (first match at each
// step), or through children showing these object identities.
CComPtr<IKrUITreeViewNode> KrFindNode(IKrUITreeView* pTree, std::initializer_list<std::wstring_view> labels);
CComPtr<IKrUITreeViewNode> KrFindNodeByIds(IKrUITreeView* pTree,
                                           std::initializer_list<kr::store::Id> objects);
// The children of a node (of the tree's roots for null) in node order or in the order the tree
// shows them, as labels.
std::vector<std::wstring> KrChildLabels(IKrUITreeView* pTree, IKrUITreeViewNode* pParent);
std::vector<std::wstring> KrDisplayedLabels(IKrUITreeView* pTree, IKrUITreeViewNode* pParent);
std::wstring KrLabelOf(IKrUITreeViewNode* pNode);
// Orders the children of a node (of the roots for null) for display, as the client does when it sorts
// siblings with a compare function (above 0: the first goes after the second). The node order stays.
HRESULT KrSortChildren(IKrUITreeView* pTree, IKrUITreeViewNode* pParent,
                       const std::function<int(IKrUITreeViewNode*, IKrUITreeViewNode*)>& compare);
// Selects the nodes, in this order, in place of what was selected (as clicks with Ctrl held do).
HRESULT KrSelectNodes(IKrUITreeView* pTree, std::initializer_list<IKrUITreeViewNode*> nodes);
HRESULT KrSelectNodes(IKrUITreeView* pTree, std::span<IKrUITreeViewNode* const> nodes);

// --- Document lists.

// The main window's list of that definition, showing the documents of the object (and the link it
// hangs by, kNoId for none).
CComPtr<IKrUIListView> KrShowList(std::wstring_view name, kr::store::Id object,
                                  kr::store::Id link = kr::store::kNoId);
// The list's items in list order, as labels; the first item with that label.
std::vector<std::wstring> KrItemLabels(IKrUIListView* pList);
CComPtr<IKrUIListViewItem> KrFindItem(IKrUIListView* pList, std::wstring_view label);
HRESULT KrSelectItems(IKrUIListView* pList, std::initializer_list<IKrUIListViewItem*> items);
HRESULT KrSelectItems(IKrUIListView* pList, std::span<IKrUIListViewItem* const> items);

// --- Windows in general.

// The stored object and link a window shows (kNoId where it shows none).
struct KrShownObject {
    kr::store::Id object = kr::store::kNoId;
    kr::store::Id link = kr::store::kNoId;
    friend bool operator==(const KrShownObject&, const KrShownObject&) = default;
};
KrShownObject KrShownObjectOf(IUnknown* pWnd);

// --- The platform clipboard.

struct KrClipboardView {
    bool hasData = false;  // false: the clipboard is empty
    LONG type = 0;
    LONG action = -1;
    std::vector<CComPtr<IKrUIClipboardItem>> items;
    std::vector<KrShownObject> objects;  // what each item shows, in the items' order
};
// What the client's clipboard holds now.
KrClipboardView KrReadClipboard();
KrClipboardView KrReadClipboardData(IKrUIClipboardData* pData);
// Empties the client's clipboard, the global clipboard and the drop data.
void KrResetClipboards();
// The data of the drop being handled (null: none), as get_drag_drop_data hands it out.
void KrSetDragDropData(IKrUIClipboardData* pData);
// New clipboard data holding the items and the action (as a drag of them carries).
CComPtr<IKrUIClipboardData> KrMakeClipboardData(std::initializer_list<IUnknown*> items, LONG action);
// The data of a drop with these type flags (KR_CLIPBOARD_DATA_ITEMS, KR_CLIPBOARD_DATA_FILES): the
// dragged client items (each must be an IKrUIClipboardItem) and the shell's data object (may be null).
CComPtr<IKrUIClipboardData> KrMakeDragData(LONG type, std::span<IUnknown* const> items, IDataObject* pFiles = nullptr);
// A drop of files from the shell: type KR_CLIPBOARD_DATA_FILES with a data object that offers the
// paths as CF_HDROP.
CComPtr<IKrUIClipboardData> KrMakeFileDropData(std::span<const std::wstring> paths);

// --- Behaviour parameters.

// The parameter with which the client runs a behaviour from the window: its current object set is
// the window's (for a tree or list view: the first selected node's or item's), its result says to
// go on, its user is the session's current user.
CComPtr<IKrPlmBehaviorParameter> KrMakeBehaviorParameter(IUnknown* pWnd, std::wstring_view behavior = {},
                                                         std::wstring_view method = {});
// The result's execution directive after a behaviour ran (-1 when it cannot be read).
LONG KrExecutionDirectiveOf(IKrPlmBehaviorParameter* pParameter);

using KrBehaviorFn = std::function<HRESULT(IKrPlmBehaviorParameter*)>;
// Runs a behaviour as the client's behaviour framework does and returns its answer. When the
// behaviour put new data on the client's clipboard (copy, cut, reference), the clipboard-content
// toolbar then shows it (its method "ShowClipboardItems"); the toolbar's own failure is not the
// behaviour's and is left out of the answer.
HRESULT KrRunBehavior(IKrPlmBehaviorParameter* pParameter, const KrBehaviorFn& behavior);

// --- The clipboard-content toolbar ("TOOLBAR_DOCTREE_SHOWCOPYCONTENT") of the main window.

struct KrToolBarView {
    bool present = false;  // false: no main window
    std::vector<std::wstring> strings;
    int selection = -1;  // -1: nothing selected
};
KrToolBarView KrReadClipboardToolBar();
// Runs a method of the toolbar through the client's controller, as the module's clear does.
HRESULT KrRunToolBarMethod(std::wstring_view method);
// Binds a behaviour to a method of the toolbar in place of the client's own (for the open main
// window); it runs with a parameter whose current window is the toolbar item. Empty: unbound.
HRESULT KrBindToolBarBehavior(std::wstring_view method, KrBehaviorFn behavior);
// The parameter of an event behaviour.
CComPtr<IKrPlmEventParameter> KrMakeEventParameter();
