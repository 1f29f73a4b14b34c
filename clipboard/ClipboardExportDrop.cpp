// CClipboardExport: a drop onto a tree node. Dragged nodes and list items are copied, cut or
// referenced under the node through the operations of the paste, after the user chose the
// operation and the dragged items went onto the platform clipboard; files from the shell are
// imported into a folder node.
#include "ClipboardExport.h"

#include <ClipboardAccess.h>
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <VariantAid.h>

#include "ClipboardCheck.h"
#include "DlgSelectOpType.h"
#include "ImpCopy.h"
#include "ImpReference.h"
#include "SecurityClipboard.h"
#include "frame/ArrHelper.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/PlatformError.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

namespace {

const CFailedLog LogFailed(L"CClipboardExport");

// The document links tried when the tree would not show the dragged object under the node.
struct DocLinkRow {
    // Internal name of the link class, from which its definition is created.
    const wchar_t* pszLink;
    // Role the dragged document takes in that link, handed back together with the link class.
    const wchar_t* pszRole;
};
// The order is the priority: the first link class that can join the two classes is taken and the
// later rows are not tried. If both the first and the third row would fit, the result is
// FolderDocument with the role DocumentInFolder.
const DocLinkRow kDocLinks[] = {
    {L"FolderDocument", L"DocumentInFolder"},
    {L"ProductDocument", L"DocumentInProduct"},
    {L"PartDrawing", L"DrawingInPart"},
};

// Classes whose objects a drop does not copy.
bool IsUncopyableClass(const CComBSTR& bstrClass) {
    // A null string is compared as empty, since wcscmp needs a valid pointer. The names must match
    // exactly, including case, and a class derived from one of these is not recognised by this
    // test.
    const wchar_t* pszClass = bstrClass.m_str ? bstrClass.m_str : L"";
    return wcscmp(pszClass, L"Product") == 0 || wcscmp(pszClass, L"ProductBase") == 0 ||
           wcscmp(pszClass, L"ProductClassification") == 0;
}

// Tells whether two interface pointers belong to one COM object. Pointers to different interfaces
// of an object may differ, but its IUnknown pointer is the same for each query, so only those are
// compared. This concerns the view object itself; two nodes showing the same stored object are
// different here.
bool SameComObject(IUnknown* pFirst, IUnknown* pSecond) {
    if (pFirst == nullptr || pSecond == nullptr) return false;
    CComPtr<IUnknown> pIdFirst, pIdSecond;
    pFirst->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pIdFirst));
    pSecond->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&pIdSecond));
    return pIdFirst == pIdSecond;
}

}  // namespace

HRESULT CClipboardExport::TreeDrop(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::TreeDrop", [&] {
        // Set up before the body runs, so that it covers the messages and the dialog shown there.
        CResourceHandleSwitch resourceSwitch;
        return TreeDropBody(pParam);
    });
}

// Runs from checks to action: destination, kind of data, each dragged item, link class and role,
// the user's choice, state and rights, and then the clipboard and the operation. Up to the
// clipboard step an item drop changes nothing, so any earlier return abandons it whole. S_OK is
// also returned for a drop that was declined or cancelled, and so does not prove that something
// was moved.
HRESULT CClipboardExport::TreeDropBody(IKrPlmBehaviorParameter* pParam) {
    const wchar_t* const kMethod = L"TreeDrop";
    IKrUIWndPtr pCurWnd;
    HRESULT hr = GetCurrentWnd(kMethod, pParam, pCurWnd);
    if (FAILED(hr)) return hr;
    IKrUITreeViewNodePtr pDestNode = pCurWnd;
    IKrUIWndPtr pDestWnd = pDestNode;

    VARIANT_BOOL bAccepted = VARIANT_FALSE;
    CClipboardCheck check;
    hr = check.CheckDestWnd(pDestWnd, bAccepted);
    if (FAILED(hr)) {
        if (hr == E_PLM_NOT_HERE) return hr;
        return LogFailed(kMethod, L"CheckDestWnd", hr);
    }
    if (bAccepted == VARIANT_FALSE) return S_OK;

    IKrUITreeViewPtr pTreeView;
    hr = pDestNode->get_tree(&pTreeView);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_tree", hr);

    IKrUIClipboardDataPtr pDragData;
    LONG nType = 0;
    hr = GetDragData(kMethod, pDragData, nType);
    if (FAILED(hr)) return hr;

    // The type is a set of bits. Items take precedence when files are present as well, and data
    // with neither ends the drop quietly.
    if ((nType & KR_CLIPBOARD_DATA_ITEMS) == 0) {
        if ((nType & KR_CLIPBOARD_DATA_FILES) == 0) return S_OK;
        std::list<CString> lstFiles;
        hr = GetOleDropFile(pDragData, lstFiles);
        if (FAILED(hr)) return LogFailed(kMethod, L"GetOleDropFile", hr);
        if (lstFiles.empty()) return S_OK;
        hr = InputFolderFile(pDestNode, lstFiles);
        if (FAILED(hr)) {
            if (hr == E_PLM_NOT_HERE) return hr;
            return LogFailed(kMethod, L"InputFolderFile", hr);
        }
        return S_OK;
    }

    // The dragged items, each still in the database.
    LONG nCount = 0;
    hr = pDragData->get_item_count(&nCount);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_item_count", hr);
    std::list<CAdapt<CComPtr<IKrUIWnd>>> lstDragged;
    for (LONG i = 0; i < nCount; ++i) {
        IKrUIClipboardItemPtr pItem;
        hr = pDragData->get_item(i, &pItem);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_item", hr);
        IKrUITreeViewNodePtr pItemNode = pItem;
        IKrUIListViewItemPtr pListItem = pItem;
        // An item is either a tree node or a list item, and the interface it lacks leaves its
        // pointer null. With both null the item comes from some other view, and this one item ends
        // the drop for all of them.
        if (pItemNode == nullptr && pListItem == nullptr) {
            QELUIMsgBox(IDS_DROP_NOT_HERE, MB_ICONINFORMATION, 0);
            return S_OK;
        }
        IKrUIWndPtr pItemWnd = pItemNode != nullptr ? IKrUIWndPtr(pItemNode) : IKrUIWndPtr(pListItem);
        // A dragged object that no longer exists, however the view finds out, is told once.
        const wchar_t* pszStep = L"get_obj_set";
        IKrOtlObjectSetPtr pItemSet;
        hr = pItemWnd->get_obj_set(&pItemSet);
        if (SUCCEEDED(hr) && pItemSet != nullptr) {
            IKrOtlObjectPtr pItemObject;
            pszStep = L"to_object";
            hr = pItemSet->to_object(&pItemObject);
            if (SUCCEEDED(hr) && pItemObject != nullptr) {
                pszStep = L"Restore";
                COtlObjectRef objRef(pItemObject);
                // Reading the object again shows a deletion that the view has not noticed yet. It
                // is done for each item before the dialog, so the user is not asked about objects
                // that are gone.
                hr = objRef.Restore();
            }
        }
        if (hr == E_PLM_OBJECT_GONE) {
            QELUIMsgBox(IDS_CLIPBOARD_SOURCE_GONE, MB_ICONERROR, 0);
            return E_PLM_SHOWN;
        }
        if (FAILED(hr)) return LogFailed(kMethod, pszStep, hr);
        // The temporary takes a reference of its own, so the window stays alive in the list after
        // pItemWnd ends with this pass.
        lstDragged.push_back(CComPtr<IKrUIWnd>(static_cast<IKrUIWnd*>(pItemWnd)));
    }
    CComVariant varItems;
    hr = CArrHelper::List2Var(lstDragged, &varItems);
    if (FAILED(hr)) return LogFailed(kMethod, L"CArrHelper::List2Var", hr);

    IKrOtlObjectPtr pFirstObject;
    IKrOtlLinkPtr pFirstLink;
    bool bFirst = true;
    for (auto& dragged : lstDragged) {
        IKrUIWndPtr pItemWnd(dragged.m_T.p);
        IKrOtlObjectSetPtr pItemSet;
        pItemWnd->get_obj_set(&pItemSet);
        IKrPropertySetPtr pRelated;
        pItemSet->get_related_data(&pRelated);
        if (pRelated != nullptr) {
            CComVariant varFlag;
            // A property that is missing or cannot be read counts as not set. One item carrying
            // the flag ends the drop for all, without a message.
            if (SUCCEEDED(pRelated->get_property_value(CComBSTR(L"subreferenceflag"), &varFlag)) &&
                CVariantHelper::VariantToBool(varFlag))
                return S_OK;
        }
        // A node let go on itself is taken as no drop at all. Only the node itself is meant; a
        // drop further down its own branch is refused later by the walk in ExeTreeCut.
        if (SameComObject(pItemWnd, pDestNode)) return S_OK;
        // Only the first item decides the link class and role, and the others follow it. If a part
        // and then a drawing are dragged, the link found for the part is used for both.
        if (bFirst) {
            bFirst = false;
            IKrOtlObjectSetPtr pFirstSet;
            hr = pItemWnd->get_obj_set(&pFirstSet);
            if (SUCCEEDED(hr)) hr = pFirstSet->to_object(&pFirstObject);
            if (SUCCEEDED(hr)) hr = pFirstSet->to_link(&pFirstLink);
            if (FAILED(hr)) return LogFailed(kMethod, L"first item", hr);
        }
    }

    // The link class and role: from the node the tree would show for the first object, or else
    // from the document links.
    IKrUITreeViewNodePtr pTrialNode;
    hr = pTreeView->try_insert_node_by_object(pDestNode, pFirstObject, &pTrialNode);
    if (FAILED(hr)) return LogFailed(kMethod, L"try_insert_node_by_object", hr);
    IKrMetaLinkPtr pMetaLink;
    CComBSTR bstrRole;
    if (pTrialNode == nullptr) {
        int nFound = 0;
        hr = IsListDocDropToDocTreeNode(pDestNode, pFirstObject, nFound, pMetaLink, &bstrRole);
        if (FAILED(hr)) return LogFailed(kMethod, L"IsListDocDropToDocTreeNode", hr);
    } else {
        IKrUIWndPtr pTrialWnd = pTrialNode;
        if (pTrialWnd == nullptr) return LogFailed(kMethod, L"IKrUIWnd", E_NOINTERFACE);
        hr = GetMetaLinkByUIWnd(pTrialWnd, pMetaLink, &bstrRole);
        if (FAILED(hr)) return LogFailed(kMethod, L"GetMetaLinkByUIWnd", hr);
    }
    // Still null when the tree shows no node and no row of the document links fits, since
    // IsListDocDropToDocTreeNode reports that case as S_OK with nothing found.
    if (pMetaLink == nullptr) return E_PLM_NOT_HERE;

    CMetaLinkRef linkRef(pMetaLink);
    CMetaClassRef classA, classB, draggedClass;
    CComBSTR bstrRoleA, bstrRoleB, bstrDraggedRole;
    hr = linkRef.GetNodeA(classA, bstrRoleA);
    if (SUCCEEDED(hr)) hr = linkRef.GetNodeB(classB, bstrRoleB);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetNode", hr);
    // Points into bstrRole, which must stay unchanged until the operation below has used it.
    const wchar_t* pszRole = bstrRole.m_str ? bstrRole.m_str : L"";
    // Finds the end whose role the dragged items take, for its class and role. End A is tested
    // first and wins if both ends have the same role.
    if (CStringHelper::BSTRCompare(bstrRoleA.m_str ? bstrRoleA.m_str : L"", pszRole, 0) == 0) {
        draggedClass = classA;
        bstrDraggedRole = bstrRoleA;
    } else if (CStringHelper::BSTRCompare(bstrRoleB.m_str ? bstrRoleB.m_str : L"", pszRole, 0) == 0) {
        draggedClass = classB;
        bstrDraggedRole = bstrRoleB;
    }
    CComBSTR bstrDraggedClass;
    hr = draggedClass.GetInternalName(bstrDraggedClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetInternalName", hr);

    BOOL bReference = FALSE;
    // A reference is offered only if the link class itself has this behaviour; the dragged objects
    // have no say in it.
    hr = linkRef.GetSelfBehavior(L"ReferenceRelationship", bReference);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetSelfBehavior", hr);

    CDlgSelectOpType dlg;
    dlg.m_bEnableReference = bReference ? 1 : 0;
    // The class tested is the one at the link's end, not the class of each dragged object.
    dlg.m_bEnableCopy = IsUncopyableClass(bstrDraggedClass) ? 0 : 1;
    dlg.m_bEnableCut = 1;
    if (dlg.DoModal() != IDOK) return S_OK;
    const int nOperation = dlg.m_nOperateType;

    // Only a cut takes the items away from where they are, so only a cut looks at their state and
    // their present links. All items are tested before the clipboard is touched.
    if (nOperation == CLIPBOARD_ACTION_CUT) {
        for (auto& dragged : lstDragged) {
            IKrUIWndPtr pItemWnd(dragged.m_T.p);
            IKrOtlObjectSetPtr pItemSet;
            pItemWnd->get_obj_set(&pItemSet);
            IKrOtlObjectPtr pItemObject;
            IKrOtlLinkPtr pItemLink;
            pItemSet->to_object(&pItemObject);
            pItemSet->to_link(&pItemLink);
            // A node at the top of its tree hangs by no link: there is nothing to move it from.
            if (pItemLink == nullptr) {
                QELUIMsgBox(IDS_DROP_NOT_HERE, MB_ICONINFORMATION, 0);
                return S_OK;
            }
            short nState = 1;
            COtlObjectRef objRef(pItemObject);
            hr = objRef.GetState(nState);
            // An object without a state is treated as state 1, which passes both tests below.
            if (hr == E_PLM_NO_PROPERTY) {
                nState = 1;
            } else if (FAILED(hr)) {
                return LogFailed(kMethod, L"GetState", hr);
            }
            CComVariant varReference(VARIANT_FALSE);
            // VARIANT_FALSE is a plain short, so the constructor made a VT_I2. The type is
            // corrected by hand; the value lies in the same two bytes and stays false.
            varReference.vt = VT_BOOL;
            COtlLinkRef linkObj(pItemLink);
            VARIANT value;
            VariantInit(&value);
            hr = linkObj.GetPropertyValue(L"reference", value);
            if (SUCCEEDED(hr)) {
                varReference.Clear();
                // Attach takes over the contents of value without copying them, so value must not
                // be cleared afterwards. If the link has no such property, the false set above
                // remains.
                varReference.Attach(&value);
            } else if (hr != E_PLM_NO_PROPERTY) {
                return LogFailed(kMethod, L"GetPropertyValue(reference)", hr);
            }
            const BOOL bReferenceLink = CVariantHelper::VariantToBool(varReference);
            // State 2 stops the cut unless the item hangs by a reference link, while state 5 below
            // stops it in either case. An item in state 2 with reference true goes on; the same
            // item in state 5 does not.
            if (nState == 2 && !bReferenceLink) {
                CString strText;
                strText.LoadString(IDS_CUT_RELEASED);
                QELUIMsgBox(strText, 0, 0);
                return S_OK;
            }
            if (nState == 5) {
                CString strText;
                strText.LoadString(IDS_CUT_LOCKED);
                QELUIMsgBox(strText, 0, 0);
                return S_OK;
            }
        }
    }

    const __CLIPBOARDACTIONTYPE__ eAction = static_cast<__CLIPBOARDACTIONTYPE__>(nOperation);
    CSecurityClipboard security;
    VARIANT_BOOL bAllowed = VARIANT_FALSE;
    hr = security.CheckTreeDropBehavior(pParam, eAction, bAllowed);
    if (FAILED(hr)) return LogFailed(kMethod, L"CheckTreeDropBehavior", hr);
    if (bAllowed == VARIANT_FALSE) return S_OK;
    // Reset so that the yes of the first check cannot stand in for an answer of the second. The
    // first asks about the operation on this drop, the second about the dragged items.
    bAllowed = VARIANT_FALSE;
    // A check that could not be made refuses the drop as well, and says so: nothing has changed.
    hr = security.CheckClipboardBehavior(varItems, eAction, bAllowed);
    if (FAILED(hr)) return LogFailed(kMethod, L"CheckClipboardBehavior", hr);
    if (bAllowed == VARIANT_FALSE) return S_OK;

    std::list<CAdapt<CComPtr<IKrUIClipboardItem>>> lstClipItems;
    for (auto& dragged : lstDragged) {
        CComQIPtr<IKrUIClipboardItem> pClipItem(dragged.m_T);
        if (pClipItem) lstClipItems.push_back(CComPtr<IKrUIClipboardItem>(pClipItem));
    }
    // Has to come before the operation: TreeDropCopyTo is given no item list, while the cut and
    // the reference receive varItems directly.
    hr = CStaticClipBoard::SetLstUIClipboardItemToClipboard(lstClipItems, nOperation);
    if (FAILED(hr)) return LogFailed(kMethod, L"SetLstUIClipboardItemToClipboard", hr);

    switch (nOperation) {
        case CLIPBOARD_ACTION_COPY:
            hr = TreeDropCopyTo(pParam, pMetaLink, pszRole, pDestNode);
            break;
        case CLIPBOARD_ACTION_CUT:
            // The cut is given the role found at one of the link's ends. If no end matched it is
            // empty, and DestinationSide then works out the destination's end from that.
            hr = TreeDropCutTo(pParam, pMetaLink, pDestNode,
                               bstrDraggedRole.m_str ? bstrDraggedRole.m_str : L"", varItems);
            break;
        default:
            hr = TreeDropReferenceTo(pParam, pMetaLink, pszRole, pDestNode, varItems);
            break;
    }
    if (FAILED(hr)) {
        // Refusals go back as they are, without a log entry.
        if (hr == E_PLM_NOT_HERE || hr == E_PLM_LINK_EXISTS || hr == E_PLM_CUT_REFUSED) return hr;
        return LogFailed(kMethod, L"operation", hr);
    }
    // S_FALSE is no failure, so the node is also read again after an operation that was declined.
    hr = pTreeView->refresh(pDestNode, 0);
    if (FAILED(hr)) return LogFailed(kMethod, L"refresh", hr);
    return S_OK;
}

// Looks for a document link between the destination's class and the dragged object's class. The
// search works on class definitions only and creates no link. When no row fits, the result is
// S_OK, nFound is 0, and pMetaLink and the role stay as they were, so the caller has to test for
// that.
HRESULT CClipboardExport::IsListDocDropToDocTreeNode(IKrUITreeViewNode* pDestNode, IKrOtlObject* pDragObject,
                                                     int& nFound, IKrMetaLinkPtr& pMetaLink,
                                                     BSTR* pbstrRole) {
    const wchar_t* const kMethod = L"IsListDocDropToDocTreeNode";
    nFound = 0;
    COtlObjectRef dragRef(pDragObject);
    CComBSTR bstrDragClass;
    HRESULT hr = dragRef.GetClassName(bstrDragClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetClassName", hr);
    CMetaClassRef dragClass;
    hr = dragClass.Create(bstrDragClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"CMetaClassRef::Create", hr);

    IKrUIWndPtr pDestWnd(pDestNode);
    IKrOtlObjectSetPtr pDestSet;
    hr = pDestWnd->get_obj_set(&pDestSet);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_obj_set", hr);
    IKrOtlObjectPtr pDestObject;
    hr = pDestSet->to_object(&pDestObject);
    if (FAILED(hr)) return LogFailed(kMethod, L"to_object", hr);
    COtlObjectRef destRef(pDestObject);
    CComBSTR bstrDestClass;
    hr = destRef.GetClassName(bstrDestClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetClassName", hr);
    CMetaClassRef destClass;
    hr = destClass.Create(bstrDestClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"CMetaClassRef::Create", hr);

    for (const DocLinkRow& row : kDocLinks) {
        CMetaLinkRef linkRef;
        hr = linkRef.Create(row.pszLink);
        if (FAILED(hr)) return LogFailed(kMethod, L"CMetaLinkRef::Create", hr);
        // The destination's class goes first and the dragged class second. The answer comes back
        // in nFound, because hr only tells whether the question could be asked.
        hr = linkRef.TwoClassCanLink(destClass, dragClass, 1, nFound);
        if (FAILED(hr)) return LogFailed(kMethod, L"TwoClassCanLink", hr);
        if (nFound) {
            IKrMetaLinkPtr pFound;
            hr = linkRef.GetMetaLink()->QueryInterface(__uuidof(IKrMetaLink),
                                                       reinterpret_cast<void**>(&pFound));
            if (FAILED(hr)) return LogFailed(kMethod, L"QueryInterface", hr);
            pMetaLink = pFound;
            if (pbstrRole != nullptr) {
                // The old string is released before it is replaced, so the caller must pass a null
                // or a valid BSTR and owns the new one. Releasing null is allowed.
                SysFreeString(*pbstrRole);
                *pbstrRole = SysAllocString(row.pszRole);
            }
            return S_OK;
        }
    }
    return S_OK;
}

HRESULT CClipboardExport::TreeDropCopyTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                         LPCWSTR pszRole, IKrUITreeViewNode* pDestNode) {
    const wchar_t* const kMethod = L"TreeDropCopyTo";
    IKrUIWndPtr pDestWnd(pDestNode);
    IKrOtlObjectSetPtr pDestSet;
    HRESULT hr = pDestWnd->get_obj_set(&pDestSet);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_obj_set", hr);
    CComPtr<IKrOtlObjectSet> pInput;
    // The copy learns its target from the parameter, so an input set made of the destination and
    // the link class replaces the parameter's current set before the copy is started.
    hr = CreateBehaviorParamInputObj(pDestSet, pMetaLink, &pInput);
    if (FAILED(hr)) return LogFailed(kMethod, L"CreateBehaviorParamInputObj", hr);
    hr = pParam->put_current_object_set(pInput);
    if (FAILED(hr)) return LogFailed(kMethod, L"put_current_object_set", hr);
    // S_FALSE would slip through the FAILED test, so it is caught here and no copy is made.
    if (hr == S_FALSE) return S_FALSE;
    CImpCopy impCopy(pParam);
    return impCopy.ExeBehaviorCopy(pszRole);
}

HRESULT CClipboardExport::TreeDropCutTo(IKrPlmBehaviorParameter* /*pParam*/, IKrMetaLinkPtr& pMetaLink,
                                        IKrUITreeViewNode* pDestNode, LPCWSTR pszRole,
                                        CComVariant& varItems) {
    // ExeTreeCut takes the destination and the items as arguments, so the parameter is not needed.
    // It repeats no question to the user, but it still makes its own checks for existing links and
    // for a move into itself.
    return ExeTreeCut(pDestNode, pMetaLink, pszRole, varItems);
}

HRESULT CClipboardExport::TreeDropReferenceTo(IKrPlmBehaviorParameter* pParam, IKrMetaLinkPtr& pMetaLink,
                                              LPCWSTR pszRole, IKrUITreeViewNode* pDestNode,
                                              CComVariant& varItems) {
    const wchar_t* const kMethod = L"TreeDropReferenceTo";
    IKrUIWndPtr pDestWnd(pDestNode);
    IKrOtlObjectSetPtr pDestSet;
    HRESULT hr = pDestWnd->get_obj_set(&pDestSet);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_obj_set", hr);
    IKrOtlObjectPtr pDestObject;
    hr = pDestSet->to_object(&pDestObject);
    if (FAILED(hr)) return LogFailed(kMethod, L"to_object", hr);
    std::list<CAdapt<CComPtr<IKrUIWnd>>> lstWnds;
    hr = CArrHelper::Var2List(varItems, lstWnds);
    if (FAILED(hr)) return LogFailed(kMethod, L"CArrHelper::Var2List", hr);
    // All items are tested before the parameter is changed. The first one already linked refuses
    // the whole drop, so there is no partial result.
    for (auto& wnd : lstWnds) {
        IKrOtlObjectSetPtr pItemSet;
        hr = wnd.m_T->get_obj_set(&pItemSet);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_obj_set", hr);
        IKrOtlObjectPtr pItemObject;
        hr = pItemSet->to_object(&pItemObject);
        if (FAILED(hr)) return LogFailed(kMethod, L"to_object", hr);
        VARIANT_BOOL bHave = VARIANT_FALSE;
        hr = HaveLink(pMetaLink, pDestObject, pItemObject, bHave);
        if (FAILED(hr)) return LogFailed(kMethod, L"HaveLink", hr);
        if (bHave != VARIANT_FALSE) return E_PLM_LINK_EXISTS;
    }
    CComPtr<IKrOtlObjectSet> pInput;
    // As for the copy, the destination and link class travel in the parameter's current set, which
    // has to be in place before the reference is executed.
    hr = CreateBehaviorParamInputObj(pDestSet, pMetaLink, &pInput);
    if (FAILED(hr)) return LogFailed(kMethod, L"CreateBehaviorParamInputObj", hr);
    hr = pParam->put_current_object_set(pInput);
    if (FAILED(hr)) return LogFailed(kMethod, L"put_current_object_set", hr);
    CImpReference impReference(pParam);
    return impReference.ExeBehaviorReference(pszRole);
}
