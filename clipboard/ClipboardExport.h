// The structure clipboard's behaviours: copy, cut, reference and paste of tree nodes and list items.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <KrPlatform.h>
#include <MetaModelAccess.h>
#include <afxstr.h>

#include <functional>
#include <list>

class AFX_EXT_CLASS CClipboardExport {
public:
    CClipboardExport();
    ~CClipboardExport();

    // Put the selected tree nodes on the platform clipboard with the action.
    static HRESULT TreeCopy(IKrPlmBehaviorParameter* pParam);
    static HRESULT TreeCut(IKrPlmBehaviorParameter* pParam);
    static HRESULT TreeReference(IKrPlmBehaviorParameter* pParam);
    // The same for the selected items of a list view.
    static HRESULT ListCopy(IKrPlmBehaviorParameter* pParam);
    static HRESULT ListCut(IKrPlmBehaviorParameter* pParam);
    static HRESULT ListReference(IKrPlmBehaviorParameter* pParam);

    // Paste the platform clipboard onto the first selected tree node, or into the document list.
    static HRESULT TreePaste(IKrPlmBehaviorParameter* pParam);
    static HRESULT ListPaste(IKrPlmBehaviorParameter* pParam);

    // The input object set of the platform's copy and reference: related data "KrOtlObjectSet"
    // (the destination's set) and "MetaLink" (the link class).
    static HRESULT CreateBehaviorParamInputObj(IKrOtlObjectSet* pDestSet, IKrMetaLink* pMetaLink,
                                               IKrOtlObjectSet** ppInput);

    // A drop onto a tree node: dragged nodes or list items are copied, cut or referenced under it
    // as the user chooses; files from the shell are imported into a folder node.
    static HRESULT TreeDrop(IKrPlmBehaviorParameter* pParam);
    // Files from the shell dropped on a document list become documents of the list's object.
    static HRESULT DocListDrop(IKrPlmBehaviorParameter* pParam);

    // The clipboard toolbar's combo box: the names of the clipboard's objects, or nothing.
    static HRESULT ToolsShowClipboardItems(IKrPlmBehaviorParameter* pParam);
    static HRESULT ToolsClearClipboardItems(IKrPlmBehaviorParameter* pParam);
    // Shows the first object of the global clipboard in the main window's tree bar.
    static HRESULT LocateObjectFromGlobalClipboard();

protected:
    // S_OK when every clipboard object still exists; else the clipboard is emptied (E_PLM_SHOWN
    // after message 4050 for a deleted object).
    static HRESULT CheckClipboardData(IKrUIClipboardPtr& pClipboard);

private:
    // The module's tests reach the exported helpers that nothing in the module calls.
    friend struct CClipboardExportProbe;

    // The objects and links behind the selected nodes of a tree (appended; a node without an
    // object set ends the walk).
    static HRESULT GetCurSelObjs(IKrUITreeViewPtr& pTreeView, std::list<IKrOtlObjectPtr>& lstObjs,
                                 std::list<IKrOtlLinkPtr>& lstLinks);
    // The tree view or list view a popup menu item was opened on.
    static HRESULT GetTreeViewbyMenuItem(IKrUIWndPtr& pMenuItem, IKrUITreeViewPtr& pTreeView);
    static HRESULT GetListViewbyMenuItem(IKrUIWndPtr& pMenuItem, IKrUIListViewPtr& pListView);
    // The properties of an object's or link's info set.
    static HRESULT GetProperyVal(IKrOtlAttribute* pOwner, VARIANT* pVal);
    // The default link attributes of an assembly: "AssemblyQuantity" 1 and "reference" false.
    static HRESULT CreateAssemblyDefaultVal(short nValue, VARIANT* pVal);
    // The related class of the list view's first item definition.
    static HRESULT GetListViewClassName(IKrUIListView* pListView, BSTR* pbstrClassName);

    static HRESULT TreeDropBody(IKrPlmBehaviorParameter* pParam);
    static HRESULT DocListDropBody(IKrPlmBehaviorParameter* pParam);
    static HRESULT IsListDocDropToDocTreeNode(IKrUITreeViewNode* pDestNode, IKrOtlObject* pDragObject,
                                              int& nFound, IKrMetaLinkPtr& pMetaLink, BSTR* pbstrRole);
    static HRESULT TreeDropCopyTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink, LPCWSTR pszRole,
                                  IKrUITreeViewNode* pDestNode);
    static HRESULT TreeDropCutTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                 IKrUITreeViewNode* pDestNode, LPCWSTR pszRole, CComVariant& varItems);
    static HRESULT TreeDropReferenceTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                       LPCWSTR pszRole, IKrUITreeViewNode* pDestNode, CComVariant& varItems);
    // The paths of the files that the drag data's OLE data object carries (CF_HDROP), appended.
    static HRESULT GetOleDropFile(IKrUIClipboardData* pData, std::list<CString>& lstFiles);
    // The window a behaviour runs on (a null parameter: E_POINTER, not logged); the log line names
    // the method.
    static HRESULT GetCurrentWnd(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam,
                                 IKrUIWndPtr& pCurWnd);
    // The drag data of the platform clipboard and its type; the log lines name the method.
    static HRESULT GetDragData(const wchar_t* pszMethod, IKrUIClipboardDataPtr& pDragData, LONG& nType);
    // Imports the files into the folder the node shows (other nodes: nothing, S_OK).
    static HRESULT InputFolderFile(IKrUITreeViewNode* pDestNode, std::list<CString>& lstFiles);
    // The attach tool of the owner turns the files into documents of the class and role; the
    // records of the documents it attached, in the order it made them.
    static HRESULT AttachDroppedFiles(IKrOtlObject* pOwner, std::list<CString>& lstFiles,
                                      const CString& strClass, const CString& strRole,
                                      std::list<CAdapt<IKrOtlLinkedObjectPtr>>& lstAttached);

    static HRESULT TreePasteBody(IKrPlmBehaviorParameter* pParam);
    static HRESULT ListPasteBody(IKrPlmBehaviorParameter* pParam);
    // The steps of a paste. The clipboard and its data (null data: nothing to paste).
    static HRESULT GetPasteData(const wchar_t* pszMethod, IKrUIClipboardPtr& pClipboard,
                                IKrUIClipboardDataPtr& pData);
    // The first selected node, checked as a destination (none selected: S_OK and no node).
    static HRESULT FindTreePasteDestination(const wchar_t* pszMethod, IKrUITreeViewPtr& pTreeView,
                                            IKrUITreeViewNodePtr& pDestNode);
    static HRESULT GetPasteItems(const wchar_t* pszMethod, IKrUIClipboardDataPtr& pData,
                                 std::list<CAdapt<CComPtr<IKrUIClipboardItem>>>& lstItems);
    static HRESULT GetFirstPasteObject(const wchar_t* pszMethod, IKrUIClipboardDataPtr& pData,
                                       IKrOtlObjectPtr& pFirstObject);
    // Re-class: each item whose class showAs names another class for ("" none) is marked with
    // "*CLASS_NAME_REPLACE" for the platform's copy.
    static HRESULT MarkItemClasses(const wchar_t* pszMethod, IKrUIClipboardDataPtr& pData,
                                   const std::function<HRESULT(BSTR, CComBSTR&)>& showAs, bool& bMarked);
    static HRESULT MarkForFolderTree(const wchar_t* pszMethod, IKrUITreeViewPtr& pTreeView,
                                     IKrUIClipboardDataPtr& pData, bool& bMarked);
    static HRESULT MarkForDocumentList(const wchar_t* pszMethod, IKrUIListViewPtr& pListView,
                                       IKrUIClipboardDataPtr& pData, CComBSTR& bstrListClass, bool& bMarked);
    // The trial insert of the first object (shown as bstrShownAs when not null) and the link class
    // and role of the window it would make; E_PLM_NOT_HERE where the destination takes none.
    static HRESULT TrialInsert(const wchar_t* pszMethod, IKrOtlObjectPtr& pFirstObject, BSTR bstrShownAs,
                               const wchar_t* pszTrialStep,
                               const std::function<HRESULT(IKrUIWndPtr&)>& tryInsert,
                               IKrMetaLinkPtr& pMetaLink, CComBSTR& bstrRole);
    static HRESULT CheckNoIsolatedRevision(const wchar_t* pszMethod, IKrUIClipboardPtr& pClipboard,
                                           LONG nAction);
    static HRESULT TreePasteAct(IKrPlmBehaviorParameter* pParam, IKrUITreeViewNodePtr& pDestNode,
                                LONG nAction, IKrMetaLinkPtr& pMetaLink, CComBSTR& bstrRole,
                                IKrUIClipboardPtr& pClipboard, IKrUIClipboardDataPtr& pData);
    static HRESULT EmptyClipboardAfterCut(const wchar_t* pszMethod, IKrUIClipboardPtr& pClipboard);
    static HRESULT GetMetaLinkByUIWnd(IKrUIWndPtr& pWnd, IKrMetaLinkPtr& pMetaLink, BSTR* pbstrRole);
    static HRESULT IsExistIsolatedRevisionObject(const IKrUIClipboardPtr& pClipboard, int& nExists);
    // VARIANT_TRUE when a link of the class joins object A (at role A) with object B (at role B).
    static HRESULT HaveLink(IKrMetaLink* pMetaLink, IKrOtlObjectPtr& pObjectA, IKrOtlObjectPtr& pObjectB,
                            VARIANT_BOOL& bHave);
    static HRESULT GetTreeDestination(IKrPlmBehaviorParameter* pParam, const wchar_t* pszMethod,
                                      IKrUITreeViewPtr& pTreeView, IKrUITreeViewNodePtr& pDestNode,
                                      IKrOtlObjectSetPtr& pDestSet);
    static HRESULT GetListDestination(IKrPlmBehaviorParameter* pParam, const wchar_t* pszMethod,
                                      IKrOtlObjectSetPtr& pDestSet);
    // The clipboard's data, which a paste needs (none: E_INVALIDARG).
    static HRESULT GetPasteData(IKrUIClipboardPtr& pClipboard, const wchar_t* pszMethod,
                                IKrUIClipboardDataPtr& pData);
    // Hands the platform's copy or reference the destination and the link as its current object set.
    static HRESULT PutPasteInput(IKrPlmBehaviorParameter* pParam, IKrOtlObjectSet* pDestSet,
                                 IKrMetaLink* pMetaLink, const wchar_t* pszMethod);
    static HRESULT TreeCopyTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink, LPCWSTR pszRole,
                              IKrUIClipboardPtr& pClipboard);
    static HRESULT TreeReferenceTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                   LPCWSTR pszRole, IKrUIClipboardPtr& pClipboard);
    static HRESULT ListCopyTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink, LPCWSTR pszRole,
                              IKrUIClipboardPtr& pClipboard);
    static HRESULT ListReferenceTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                   LPCWSTR pszRole, IKrUIClipboardPtr& pClipboard);
    // The reference test of every clipboard object against the destination object.
    static HRESULT CheckNoLinkYet(IKrMetaLinkPtr& pMetaLink, IKrOtlObjectSet* pDestSet,
                                  IKrUIClipboardData* pData, const wchar_t* pszFunction);
    // Restores the clipboard's recycle-bin entries under the destination, each in a transaction of
    // its own; nHandled 1 when the clipboard held nothing else (it is then emptied).
    static HRESULT TreePasteRecycleObject(const IKrUIClipboardPtr& pClipboard,
                                          const IKrUITreeViewPtr& pTreeView,
                                          const IKrUITreeViewNodePtr& pDestNode, int& nHandled);
    static HRESULT ListPasteRecycleObject(const IKrUIClipboardPtr& pClipboard,
                                          const IKrUIListViewPtr& pListView, int& nHandled);
    static HRESULT PasteRecycleObject(const IKrUIClipboardPtr& pClipboard, const IKrUITreeViewPtr& pTreeView,
                                      const IKrUITreeViewNodePtr& pDestNode,
                                      const IKrUIListViewPtr& pListView, int& nHandled,
                                      const wchar_t* pszMethod);

    // The cut: S_OK when the items moved; S_FALSE when nothing moved and the user was told, or the
    // platform declined the move (the clipboard then keeps its items).
    static HRESULT TreeCutTo(IKrUITreeViewNode* pDestNode, IKrMetaLinkPtr& pMetaLink, const wchar_t* pszRole,
                             IKrUIClipboardPtr& pClipboard);
    static HRESULT ExeTreeCut(IKrUITreeViewNode* pDestNode, IKrMetaLinkPtr& pMetaLink, const wchar_t* pszRole,
                              CComVariant& varItems);
    static HRESULT ListCutTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                             const wchar_t* pszRole, IKrUIClipboardPtr& pClipboard);
    // The shared middle of both cuts: checks, new links, one transaction around the move.
    static HRESULT ExeCutItems(IKrOtlObject* pDestObject, bool bDestAtA, IKrMetaLinkPtr& pMetaLink,
                               std::list<CAdapt<CComPtr<IKrOtlObject>>>& lstObjects,
                               std::list<CAdapt<CComPtr<IKrOtlLink>>>& lstOldLinks, CComVariant& varItems,
                               bool bCheckStateFirst, std::list<CAdapt<CComPtr<IKrOtlLink>>>& lstNewLinks,
                               const wchar_t* pszMethod);
    static HRESULT CreateLink(IKrMetaLink* pMetaLink, IKrOtlNode* pNodeA, IKrOtlNode* pNodeB,
                              IKrPropertySet* pAttributes, IKrOtlLink** ppLink);
    static HRESULT GetListViewItemClassRoleName(IKrUIListView* pListView, std::list<CComBSTR>& lstClass,
                                                std::list<CComBSTR>& lstRole);
    static HRESULT IsDocClassRef(CMetaClassRef& metaClass, int& nIsDoc);

    static HRESULT SetTreeSelNodeToClipboard(IKrUITreeViewPtr& pTreeView, __CLIPBOARDACTIONTYPE__ eAction);
    static HRESULT SetListSelNodeToClipboard(IKrUIListViewPtr& pListView, __CLIPBOARDACTIONTYPE__ eAction);

    // The selection's items onto the platform clipboard with the action.
    static HRESULT SelectionToClipboard(const VARIANT& varSel, __CLIPBOARDACTIONTYPE__ eAction,
                                        const wchar_t* pszFunction);
    static HRESULT TreeToClipboard(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                   const wchar_t* pszFunction);
    static HRESULT ListToClipboard(IKrPlmBehaviorParameter* pParam, __CLIPBOARDACTIONTYPE__ eAction,
                                   const wchar_t* pszFunction);
};
