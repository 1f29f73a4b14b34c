// The client's user-interface objects: windows and their definitions, trees and lists, the
// platform clipboard, the toolbar's combo box, popup menus and the controller that sends a
// method to windows.
//
// Every tree node and list item is also an IKrUIWnd and an IKrUIClipboardItem; a tree view and a
// list view are windows too (IKrUIWnd).
#pragma once

#include "KrForward.h"

// What a paste does with the clipboard's items; the same numbers are the clipboard data's operate
// type.
enum __CLIPBOARDACTIONTYPE__ {
    CLIPBOARD_ACTION_CUT = 0,
    CLIPBOARD_ACTION_COPY = 1,
    CLIPBOARD_ACTION_REFERENCE = 2,
};

// Flags of IKrUIClipboardData::get_type.
enum KrUIClipboardDataType {
    KR_CLIPBOARD_DATA_FILES = 0x1,  // files dropped from the shell (get_ole_data)
    KR_CLIPBOARD_DATA_ITEMS = 0x2,  // tree nodes or list items of the client
};

// A window of the client.
struct IKrUIWnd : public IDispatch {
    // What the window shows; null for a window that shows no object.
    virtual HRESULT STDMETHODCALLTYPE get_obj_set(IKrOtlObjectSet** ppObjSet) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_obj_set(IKrOtlObjectSet* pObjSet) = 0;
    // The window's definition.
    virtual HRESULT STDMETHODCALLTYPE get_uimeta_wnd(IKrUIMetaWnd** ppMetaWnd) = 0;
    // A list item's list view, a menu item's popup menu, a tree node's parent node.
    virtual HRESULT STDMETHODCALLTYPE get_parent(IKrUIWnd** ppParent) = 0;
    // The child windows (IKrUIWnd), as an array object; a tree node's are its child nodes.
    virtual HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) = 0;
    // The child window of that definition name, anywhere below this one.
    virtual HRESULT STDMETHODCALLTYPE find_child_wnd_by_name(BSTR bstrName, IKrUIWnd** ppWnd) = 0;
    // The Windows window behind it; a tree node gives its tree control's.
    virtual HRESULT STDMETHODCALLTYPE get_wnd(HWND* phWnd) = 0;
    // Switches the window's handling of one event ("SelChanged") off (VARIANT_FALSE) or on.
    virtual HRESULT STDMETHODCALLTYPE enable_catch_one_event(BSTR bstrEvent, VARIANT_BOOL bEnable) = 0;

protected:
    ~IKrUIWnd() = default;
};
KR_DEFINE_IID(IKrUIWnd, "733EC5C3-C910-4CA7-8D1F-C95038562401");
_COM_SMARTPTR_TYPEDEF(IKrUIWnd, __uuidof(IKrUIWnd));

struct IKrUIWndCollection : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE add_uiwnd(IKrUIWnd* pWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_uiwnd(LONG nIndex, IKrUIWnd** ppWnd) = 0;

protected:
    ~IKrUIWndCollection() = default;
};
KR_DEFINE_IID(IKrUIWndCollection, "733EC5C3-C910-4CA7-8D1F-C95038562435");
_COM_SMARTPTR_TYPEDEF(IKrUIWndCollection, __uuidof(IKrUIWndCollection));
inline constexpr CLSID CLSID_KrUIWndCollection = KrParseGuid("733EC5C3-C910-4CA7-8D1F-C95038562A35");

// The definition of a window: what class (in what role) it shows and what may appear below it.
struct IKrUIMetaWnd : public IDispatch {
    // Null for a definition that shows no class.
    virtual HRESULT STDMETHODCALLTYPE get_related_class(IKrMetaClass** ppClass) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_related_class_role(BSTR* pRole) = 0;
    // The child definitions (IKrUIMetaWnd), as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT* pChildren) = 0;
    // Null at the top.
    virtual HRESULT STDMETHODCALLTYPE get_parent(IKrUIMetaWnd** ppParent) = 0;

protected:
    ~IKrUIMetaWnd() = default;
};
KR_DEFINE_IID(IKrUIMetaWnd, "091B1D16-11B2-408D-A2F7-6578E52F7D20");
_COM_SMARTPTR_TYPEDEF(IKrUIMetaWnd, __uuidof(IKrUIMetaWnd));

// The tree aspect of a window definition.
struct IKrUIMetaTreeNode : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_display_name(BSTR* pName) = 0;
    // The node definitions below this one (IKrUIMetaWnd), as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_all_child_nodes(VARIANT* pChildren) = 0;

protected:
    ~IKrUIMetaTreeNode() = default;
};
KR_DEFINE_IID(IKrUIMetaTreeNode, "091B1D16-11B2-408D-A2F7-6578E52F7D21");
_COM_SMARTPTR_TYPEDEF(IKrUIMetaTreeNode, __uuidof(IKrUIMetaTreeNode));

// The list aspect of a window definition.
struct IKrUIMetaList : public IDispatch {
    // The item definitions (IKrUIMetaListItem, each also an IKrUIMetaWnd), as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_all_items(VARIANT* pItems) = 0;

protected:
    ~IKrUIMetaList() = default;
};
KR_DEFINE_IID(IKrUIMetaList, "091B1D16-11B2-408D-A2F7-6578E52F7D22");
_COM_SMARTPTR_TYPEDEF(IKrUIMetaList, __uuidof(IKrUIMetaList));

// An item definition of a list view.
struct IKrUIMetaListItem : public IDispatch {
protected:
    ~IKrUIMetaListItem() = default;
};
KR_DEFINE_IID(IKrUIMetaListItem, "0257F0DC-6923-44E9-94EF-33006BD753A9");
_COM_SMARTPTR_TYPEDEF(IKrUIMetaListItem, __uuidof(IKrUIMetaListItem));

// A tree of the client. Node arrays are VARIANTs holding the array object of IKrUITreeViewNode.
struct IKrUITreeView : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_selected_node(VARIANT* pNodes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_root_node(VARIANT* pNodes) = 0;
    // The node that the tree would show for the object under pParent, without showing it; S_OK
    // with null when the tree shows no such object there.
    virtual HRESULT STDMETHODCALLTYPE try_insert_node_by_object(IKrUITreeViewNode* pParent,
                                                                IKrOtlObject* pObject,
                                                                IKrUITreeViewNode** ppNode) = 0;
    // Puts pNode under pParent after pPosition: a sibling, or a node object whose node id is
    // TVI_FIRST or TVI_LAST; null puts it first.
    virtual HRESULT STDMETHODCALLTYPE move_node(IKrUITreeViewNode* pNode, IKrUITreeViewNode* pParent,
                                                IKrUITreeViewNode* pPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE select_node(VARIANT* pNodes, VARIANT_BOOL bSelect) = 0;
    // VARIANT_TRUE expands the node, VARIANT_FALSE collapses it.
    virtual HRESULT STDMETHODCALLTYPE expand(IKrUITreeViewNode* pNode, VARIANT_BOOL bExpand) = 0;
    // Reads the node's children again from the database.
    virtual HRESULT STDMETHODCALLTYPE refresh(IKrUITreeViewNode* pNode, LONG nFlags) = 0;

protected:
    ~IKrUITreeView() = default;
};
KR_DEFINE_IID(IKrUITreeView, "733EC5C3-C910-4CA7-8D1F-C95038562412");
_COM_SMARTPTR_TYPEDEF(IKrUITreeView, __uuidof(IKrUITreeView));

// A node of a tree. Its node id is the tree control's item handle (HTREEITEM), pointer-wide.
struct IKrUITreeViewNode : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_tree(IKrUITreeView** ppTree) = 0;
    // Null for a root node.
    virtual HRESULT STDMETHODCALLTYPE get_parent_node(IKrUITreeViewNode** ppParent) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_child_node(VARIANT* pNodes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_node_id(LONG_PTR* pId) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_node_id(LONG_PTR nId) = 0;
    // The node's label as the tree shows it.
    virtual HRESULT STDMETHODCALLTYPE get_labe(BSTR* pLabel) = 0;

protected:
    ~IKrUITreeViewNode() = default;
};
KR_DEFINE_IID(IKrUITreeViewNode, "733EC5C3-C910-4CA7-8D1F-C95038562413");
_COM_SMARTPTR_TYPEDEF(IKrUITreeViewNode, __uuidof(IKrUITreeViewNode));
// A free node object, used as a position for move_node.
inline constexpr CLSID CLSID_KrUITreeViewNode = KrParseGuid("733EC5C3-C910-4CA7-8D1F-C95038562A13");

// A list (document list) of the client.
struct IKrUIListView : public IDispatch {
    // The selected items (IKrUIListViewItem), as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_selected_item(VARIANT* pItems) = 0;
    // The item that the list would show for the object, without showing it; S_OK with null when
    // the list shows no such object.
    virtual HRESULT STDMETHODCALLTYPE try_insert_item_by_object(LONG nPosition, IKrOtlObject* pObject,
                                                                IKrUIListViewItem** ppItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE insert_item_by_object_set(LONG nPosition, IKrOtlObjectSet* pObjSet,
                                                                IKrUIListViewItem** ppItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_item_count(LONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_item(LONG nIndex, IKrUIListViewItem** ppItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_item(IKrUIListViewItem* pItem) = 0;
    // Reads the list again from the database.
    virtual HRESULT STDMETHODCALLTYPE refresh() = 0;

protected:
    ~IKrUIListView() = default;
};
KR_DEFINE_IID(IKrUIListView, "733EC5C3-C910-4CA7-8D1F-C95038562415");
_COM_SMARTPTR_TYPEDEF(IKrUIListView, __uuidof(IKrUIListView));

struct IKrUIListViewItem : public IDispatch {
protected:
    ~IKrUIListViewItem() = default;
};
KR_DEFINE_IID(IKrUIListViewItem, "733EC5C3-C910-4CA7-8D1F-C95038562416");
_COM_SMARTPTR_TYPEDEF(IKrUIListViewItem, __uuidof(IKrUIListViewItem));

// What can be put on the platform clipboard: a tree node or a list item.
struct IKrUIClipboardItem : public IDispatch {
protected:
    ~IKrUIClipboardItem() = default;
};
KR_DEFINE_IID(IKrUIClipboardItem, "733EC5C3-C910-4CA7-8D1F-C95038562426");
_COM_SMARTPTR_TYPEDEF(IKrUIClipboardItem, __uuidof(IKrUIClipboardItem));

// The contents of the clipboard or of a drop.
struct IKrUIClipboardData : public IDispatch {
    // KrUIClipboardDataType flags.
    virtual HRESULT STDMETHODCALLTYPE get_type(LONG* pType) = 0;
    // The items (IKrUIClipboardItem) in the order they were put, as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_all_items(VARIANT* pItems) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_item_count(LONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_item(LONG nIndex, IKrUIClipboardItem** ppItem) = 0;
    // A __CLIPBOARDACTIONTYPE__ value.
    virtual HRESULT STDMETHODCALLTYPE get_operate_type(LONG* pType) = 0;
    // The shell's data object of dropped files (CF_HDROP).
    virtual HRESULT STDMETHODCALLTYPE get_ole_data(IDataObject** ppDataObject) = 0;
    // The object set of the data taken from the Windows clipboard.
    virtual HRESULT STDMETHODCALLTYPE get_uiwnd_data(IKrOtlObjectSet** ppObjSet) = 0;
    // Takes the item out of the data, so that a later read of the items no longer gives it.
    virtual HRESULT STDMETHODCALLTYPE remove_item(IKrUIClipboardItem* pItem) = 0;

protected:
    ~IKrUIClipboardData() = default;
};
KR_DEFINE_IID(IKrUIClipboardData, "733EC5C3-C910-4CA7-8D1F-C95038562428");
_COM_SMARTPTR_TYPEDEF(IKrUIClipboardData, __uuidof(IKrUIClipboardData));

// The platform clipboard. The client has one (CStaticClipBoard::GetUIClipboard); an object made
// by class id is filled from the Windows clipboard with load_from_global_clipboard.
struct IKrUIClipboard : public IDispatch {
    // S_OK with null when the clipboard is empty.
    virtual HRESULT STDMETHODCALLTYPE get_clipboard_data(IKrUIClipboardData** ppData) = 0;
    // Null empties the clipboard; data already handed out stay usable.
    virtual HRESULT STDMETHODCALLTYPE set_clipboard_data(IKrUIClipboardData* pData) = 0;
    // The data of the drop being handled.
    virtual HRESULT STDMETHODCALLTYPE get_drag_drop_data(IKrUIClipboardData** ppData) = 0;
    virtual HRESULT STDMETHODCALLTYPE load_from_global_clipboard() = 0;

protected:
    ~IKrUIClipboard() = default;
};
KR_DEFINE_IID(IKrUIClipboard, "733EC5C3-C910-4CA7-8D1F-C95038562427");
_COM_SMARTPTR_TYPEDEF(IKrUIClipboard, __uuidof(IKrUIClipboard));
inline constexpr CLSID CLSID_KrUIClipboard = KrParseGuid("733EC5C3-C910-4CA7-8D1F-C95038562A27");

// A toolbar item window that carries a combo box.
struct IKrUIToolBarItem : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_combobox(IKrUIComboBox** ppComboBox) = 0;

protected:
    ~IKrUIToolBarItem() = default;
};
KR_DEFINE_IID(IKrUIToolBarItem, "733EC5C3-C910-4CA7-8D1F-C95038562431");
_COM_SMARTPTR_TYPEDEF(IKrUIToolBarItem, __uuidof(IKrUIToolBarItem));

struct IKrUIComboBox : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_string_count(LONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_string(BSTR bstrText) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_string_by_index(LONG nIndex) = 0;
    // -1: no selection.
    virtual HRESULT STDMETHODCALLTYPE set_current_select(LONG nIndex) = 0;

protected:
    ~IKrUIComboBox() = default;
};
KR_DEFINE_IID(IKrUIComboBox, "733EC5C3-C910-4CA7-8D1F-C95038562430");
_COM_SMARTPTR_TYPEDEF(IKrUIComboBox, __uuidof(IKrUIComboBox));

// A popup menu, the parent window of its menu items.
struct IKrUIPopupMenu : public IDispatch {
    // The windows the menu was opened on; the first is the one clicked.
    virtual HRESULT STDMETHODCALLTYPE get_site_wnd(IKrUIWndCollection** ppWnds) = 0;

protected:
    ~IKrUIPopupMenu() = default;
};
KR_DEFINE_IID(IKrUIPopupMenu, "733EC5C3-C910-4CA7-8D1F-C95038562432");
_COM_SMARTPTR_TYPEDEF(IKrUIPopupMenu, __uuidof(IKrUIPopupMenu));

// A method to run on windows, handed to a controller.
struct IKrUIPropagationNode : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_executing_wnd(IKrUIWndCollection** ppWnds) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_executing_wnd(IKrUIWndCollection* pWnds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_executing_method(BSTR* pMethod) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_executing_method(BSTR bstrMethod) = 0;

protected:
    ~IKrUIPropagationNode() = default;
};
KR_DEFINE_IID(IKrUIPropagationNode, "B5460757-C77F-4566-AF3D-7334AC27BB04");
_COM_SMARTPTR_TYPEDEF(IKrUIPropagationNode, __uuidof(IKrUIPropagationNode));
inline constexpr CLSID CLSID_KrUIPropagationNode = KrParseGuid("B5460757-C77F-4566-AF3D-7334AC27BC04");

struct IKrUIController : public IDispatch {
    // Runs the node's method on each of its windows (the behaviour the client configured for it).
    virtual HRESULT STDMETHODCALLTYPE propagate_next(IKrUIPropagationNode* pNode) = 0;

protected:
    ~IKrUIController() = default;
};
KR_DEFINE_IID(IKrUIController, "B5460757-C77F-4566-AF3D-7334AC27BB05");
_COM_SMARTPTR_TYPEDEF(IKrUIController, __uuidof(IKrUIController));

struct IKrUIControllerFactory : public IDispatch {
    // pOwner null: a controller of the client's main window.
    virtual HRESULT STDMETHODCALLTYPE create(IDispatch* pOwner, IKrUIController** ppController) = 0;

protected:
    ~IKrUIControllerFactory() = default;
};
KR_DEFINE_IID(IKrUIControllerFactory, "B5460757-C77F-4566-AF3D-7334AC27BB06");
_COM_SMARTPTR_TYPEDEF(IKrUIControllerFactory, __uuidof(IKrUIControllerFactory));
inline constexpr CLSID CLSID_KrUIControllerFactory = KrParseGuid("B5460757-C77F-4566-AF3D-7334AC27BC06");
