// UiObjectAccess: the client's own windows as a module reaches them. The client application object
// CQuarnApp::m_app holds the main window; the main window holds the tree bar with the client's
// trees and the other client windows (document lists, toolbar items), found by name.
//
// The objects are the client's: a module never creates or deletes them, and keeps the pointers it
// gets only for the call it makes. Out interface pointers carry a reference for the caller.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxstr.h>

#include <list>

#include "KrPlatform.h"

// One tree of the tree bar ("TreeViewPrdTree", "TreeViewFolderTree").
class KR_EXPORT CComTree {
public:
    virtual ~CComTree();

    // The tree's name, as its window definition names it.
    virtual LPCWSTR GetName() const = 0;
    // The tree's view; S_OK with null when the tree shows no view.
    virtual HRESULT GetTreeView(IKrUITreeView** ppView) = 0;
    HRESULT GetTreeView(CComPtr<IKrUITreeView>& pView);
};

// The bar of the main window that holds the client's trees, one of them shown.
class KR_EXPORT CComTreeBar {
public:
    virtual ~CComTreeBar();

    // The open tree of that name (letter case ignored); S_OK with null when no such tree is open.
    virtual HRESULT FindTree(LPCWSTR pszName, CComTree** ppTree) = 0;
    HRESULT FindTree(LPCWSTR pszName, CComTree*& pTree) { return FindTree(pszName, &pTree); }
    // The tree the bar shows; S_OK with null when it shows none.
    virtual HRESULT GetShowTree(CComTree** ppTree) = 0;
    HRESULT GetShowTree(CComTree*& pTree) { return GetShowTree(&pTree); }
    // Shows the object to the user: the first node that shows it, in the shown tree or else in
    // another open tree (which is then shown), is expanded to and becomes the selection.
    // HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when no tree shows the object.
    virtual HRESULT LocateObjInTree(IKrOtlObject* pObject) = 0;
};

// The client's main window.
class KR_EXPORT CComMainWnd {
public:
    virtual ~CComMainWnd();

    // Null when the window has no tree bar.
    virtual CComTreeBar* GetTreeBar() = 0;
    // A client window by its definition's name (a tree, a document list, a toolbar item, or a node
    // or item definition of an open window); S_OK with null when there is none.
    virtual HRESULT FindWnd(LPCWSTR pszName, IKrUIWnd** ppWnd) = 0;
    HRESULT FindWnd(LPCWSTR pszName, CComPtr<IKrUIWnd>& pWnd);
    // The platform window of the main window itself (it answers IKrUIWnd).
    virtual HRESULT GetPlatformWnd(IDispatch** ppWnd) = 0;
};

// The client application.
class KR_EXPORT CQuarnApp {
public:
    static CQuarnApp m_app;

    // Null while the client shows no main window.
    CComMainWnd* GetMainWnd() const { return m_pMainWnd; }
    // The user who is logged on.
    HRESULT GetCurrentUser(IKrCslPerson** ppUser);
    HRESULT GetCurrentUser(CComPtr<IKrCslPerson>& pUser);

    // Set by the client when its main window opens, cleared when it closes.
    CComMainWnd* m_pMainWnd = nullptr;
};

// The folder tree's own operations on one of its folder nodes.
class KR_EXPORT CFolderTree {
public:
    explicit CFolderTree(IKrUITreeView* pTreeView);
    virtual ~CFolderTree();

    // Imports the files into the folder the node shows: one new document per file (named after the
    // file, its "FileName" the path) joined to the folder, in list order, in one transaction; the
    // node then shows them. A path that names no file (or a folder) imports nothing and answers
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); E_INVALIDARG for a node that shows no folder.
    HRESULT InputFile(IKrUITreeViewNode* pNode, std::list<CString>& lstFiles);

private:
    CComPtr<IKrUITreeView> m_pTreeView;
};

// A document list of the client.
class KR_EXPORT CDocListCtrl {
public:
    explicit CDocListCtrl(IKrUIListView* pListView);
    virtual ~CDocListCtrl();

    // The object whose documents the list shows (null when it shows no object's).
    HRESULT GetContainedObject(IKrOtlObject** ppObject);

private:
    CComPtr<IKrUIListView> m_pListView;
};
