// CClipboardExport: files dropped from the shell, onto a folder node of a tree or onto the document
// list of an object.
#include "ClipboardExport.h"

#include <ClipboardAccess.h>
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <StringAid.h>
#include <UiObjectAccess.h>
#include <oleidl.h>
#include <shellapi.h>

#include <map>
#include <utility>
#include <vector>

#include "ClipboardCheck.h"
#include "DlgSelectDocType.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"
#include "frame/ModalEntry.h"
#include "frame/PlatformError.h"
#include "frame/ResourceHandleSwitch.h"

#ifndef E_PLM_NO_DOC_ROLE
// The guard lets a definition already made by an included header win. Bit 31 of 0x83070320 is set,
// so the value is negative as an HRESULT and FAILED() holds for it. DocListDropBody returns it
// when the class and role lists do not pair up.
#define E_PLM_NO_DOC_ROLE ((HRESULT)0x83070320)
#endif
#ifndef E_PLM_NO_RIGHT
#define E_PLM_NO_RIGHT ((HRESULT)0x83060400)
#endif

namespace {

// The anonymous namespace keeps this object private to the source file, so another source can have
// its own LogFailed. It is called like a function with method, step and HRESULT, and callers
// return its result, which logs a failure and passes it up in one statement.
const CFailedLog LogFailed(L"CClipboardExport");

// The lot-input behaviour whose right a drop of documents of a class needs.
struct LotInputRow {
    const wchar_t* pszClass;
    // The behaviour and method names go unchanged to CheckObjectBehaviorMethod, so their spelling
    // here has to be the platform's own.
    const wchar_t* pszBehavior;
    const wchar_t* pszMethod;
};
const LotInputRow kLotInputs[] = {
    {L"drawing", L"LotHandleDrawingBehavior", L"LotInputDrawing"},
    {L"cappdocument", L"LotHandleDrawingBehavior", L"LotInputCapp"},
    {L"3ddocument", L"LotHandle3DDocumentBehavior", L"LotInput3D"},
};
const LotInputRow kOtherDocuments = {L"", L"LotHandleDocumentBehavior", L"LotInputDocument"};

// Gives the row whose class name matches, or kOtherDocuments when none does. "CappDocument" passes
// over the "drawing" row, matches the second one and yields LotInputCapp; "Document" matches no
// row and yields LotInputDocument. The returned reference is to a constant with static storage, so
// it stays valid after the call.
const LotInputRow& LotInputOf(const CString& strClass) {
    for (const LotInputRow& row : kLotInputs) {
        // The lot-input behaviours name their classes "CappDocument" and "3DDocument": the table's
        // names match them whatever the letter case.
        if (CStringHelper::BSTRCompare(strClass, row.pszClass, 1) == 0) return row;
    }
    return kOtherDocuments;
}

// The paths of one CF_HDROP medium, appended. A medium of another kind carries no drop handle.
void ReadDropHandle(const STGMEDIUM& medium, std::list<CString>& lstFiles) {
    if (medium.tymed != TYMED_HGLOBAL || medium.hGlobal == nullptr) return;
    // For CF_HDROP the global memory handle is itself the drop handle, so a cast is enough. The
    // handle is borrowed: GetOleDropFile releases the medium afterwards, and a DragFinish here
    // would free the same memory twice.
    HDROP hDrop = reinterpret_cast<HDROP>(medium.hGlobal);
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const UINT nFiles = DragQueryFileW(hDrop, 0xFFFFFFFF, NULL, 0);
    for (UINT i = 0; i < nFiles; ++i) {
        // The path's own length first: a path may be longer than MAX_PATH.
        const UINT nLength = DragQueryFileW(hDrop, i, NULL, 0);
        if (nLength == 0) continue;
        // The reported length leaves out the terminating null: C:\a.txt gives 8, so the buffer
        // holds 9 characters and 9 is also the size passed to the second query.
        std::vector<WCHAR> buffer(static_cast<size_t>(nLength) + 1, 0);
        if (DragQueryFileW(hDrop, i, buffer.data(), nLength + 1) == 0) continue;
        lstFiles.push_back(CString(buffer.data()));
    }
}

}  // namespace

// Walks the formats the data object offers, fetches those that are CF_HDROP and appends their
// paths. The list is not cleared first, and data without CF_HDROP gives S_OK with the list
// unchanged, so a caller has to test the list for emptiness as DocListDropBody does.
HRESULT CClipboardExport::GetOleDropFile(IKrUIClipboardData* pData, std::list<CString>& lstFiles) {
    const wchar_t* const kMethod = L"GetOleDropFile";
    if (pData == nullptr) return E_POINTER;
    LONG nType = 0;
    HRESULT hr = pData->get_type(&nType);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_type", hr);
    CComPtr<IDataObject> pDataObject;
    hr = pData->get_ole_data(&pDataObject);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_ole_data", hr);
    if (!pDataObject) return LogFailed(kMethod, L"get_ole_data", E_POINTER);
    CComPtr<IEnumFORMATETC> pEnum;
    hr = pDataObject->EnumFormatEtc(DATADIR_GET, &pEnum);
    if (FAILED(hr)) return LogFailed(kMethod, L"EnumFormatEtc", hr);
    if (!pEnum) return LogFailed(kMethod, L"EnumFormatEtc", E_POINTER);
    hr = pEnum->Reset();
    if (FAILED(hr)) return LogFailed(kMethod, L"Reset", hr);
    if (hr != S_OK) return S_OK;
    for (;;) {
        FORMATETC format{};
        ULONG nFetched = 0;
        hr = pEnum->Next(1, &format, &nFetched);
        if (FAILED(hr)) return LogFailed(kMethod, L"Next", hr);
        // The end of the enumeration is S_FALSE, which is a success code; the FAILED test above
        // lets it through, so it is this test that ends the loop.
        if (hr != S_OK || nFetched == 0) break;
        if (format.cfFormat != CF_HDROP) continue;
        STGMEDIUM medium{};
        hr = pDataObject->GetData(&format, &medium);
        if (FAILED(hr)) return LogFailed(kMethod, L"GetData", hr);
        ReadDropHandle(medium, lstFiles);
        // The paths are already copied into CString objects, so the medium and the drop handle
        // inside it can go.
        ReleaseStgMedium(&medium);
    }
    return S_OK;
}

// The caller passes its own name, so that a failure is logged under the behaviour that was running
// and not under this helper.
HRESULT CClipboardExport::GetCurrentWnd(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam,
                                        IKrUIWndPtr& pCurWnd) {
    if (pParam == nullptr) return E_POINTER;
    HRESULT hr = pParam->get_current_uiwnd(&pCurWnd);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_current_uiwnd", hr);
    return S_OK;
}

// Reads the drag-and-drop data of the platform clipboard, which is fetched separately from the
// copy and paste data that GetPasteData asks for. The type comes back as a set of flags, to be
// tested with & and not with ==.
HRESULT CClipboardExport::GetDragData(const wchar_t* pszMethod, IKrUIClipboardDataPtr& pDragData,
                                      LONG& nType) {
    IKrUIClipboardPtr pClipboard;
    HRESULT hr = CStaticClipBoard::GetUIClipboard(pClipboard);
    if (FAILED(hr)) return LogFailed(pszMethod, L"GetUIClipboard", hr);
    hr = pClipboard->get_drag_drop_data(&pDragData);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_drag_drop_data", hr);
    hr = pDragData->get_type(&nType);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_type", hr);
    return S_OK;
}

// The files reach CFolderTree after three tests: CheckDestWnd accepts the node, the node has an
// object set, and its object is of one of the folder classes below. A node that drops out at one
// of these tests gives S_OK with nothing done, so S_OK alone does not prove that files were taken
// in.
HRESULT CClipboardExport::InputFolderFile(IKrUITreeViewNode* pDestNode, std::list<CString>& lstFiles) {
    const wchar_t* const kMethod = L"InputFolderFile";
    if (pDestNode == nullptr) return E_POINTER;
    CComPtr<IKrUITreeView> pTreeView;
    HRESULT hr = pDestNode->get_tree(&pTreeView);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_tree", hr);
    IKrUIWndPtr pDestWnd(pDestNode);
    VARIANT_BOOL bAccepted = VARIANT_FALSE;
    CClipboardCheck check;
    hr = check.CheckDestWnd(pDestWnd, bAccepted);
    if (FAILED(hr)) {
        // This code says that the destination does not take the data, an ordinary answer, so it
        // goes up without a log entry.
        if (hr == E_PLM_NOT_HERE) return hr;
        return LogFailed(kMethod, L"CheckDestWnd", hr);
    }
    if (bAccepted == VARIANT_FALSE) return S_OK;
    IKrOtlObjectSetPtr pDestSet;
    pDestWnd->get_obj_set(&pDestSet);
    if (pDestSet == nullptr) return S_OK;
    IKrOtlObjectPtr pDestObject;
    hr = pDestSet->to_object(&pDestObject);
    if (FAILED(hr)) return LogFailed(kMethod, L"to_object", hr);
    COtlObjectRef destRef;
    hr = destRef.CreateFrom(pDestObject);
    if (FAILED(hr)) return LogFailed(kMethod, L"CreateFrom", hr);
    CComBSTR bstrClass;
    hr = destRef.GetClassName(bstrClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetClassName", hr);
    // The comparison is by name and not by descent: an object whose class derives from Folder
    // under another name leaves here with S_OK.
    if (CStringHelper::BSTRCompare(bstrClass, L"Folder", 0) != 0 &&
        CStringHelper::BSTRCompare(bstrClass, L"3DFolder", 0) != 0 &&
        CStringHelper::BSTRCompare(bstrClass, L"FolderOfProduct", 0) != 0)
        return S_OK;
    CFolderTree folderTree(pTreeView);
    hr = folderTree.InputFile(pDestNode, lstFiles);
    if (FAILED(hr)) return LogFailed(kMethod, L"CFolderTree::InputFile", hr);
    return S_OK;
}

HRESULT CClipboardExport::DocListDrop(IKrPlmBehaviorParameter* pParam) {
    // Both locals live until the body has returned, so the wait cursor covers the whole drop and
    // is taken back on each return path.
    return CBehaviorGuard::Run(L"CClipboardExport::DocListDrop", [&] {
        CResourceHandleSwitch resourceSwitch;
        CWaitCursor waitCursor;
        return DocListDropBody(pParam);
    });
}

// The order protects the owner: class and role are settled first, then the right is checked, then
// the files are attached, and the list view is filled last. A cancelled dialog or a missing right
// therefore ends the drop before anything is attached.
HRESULT CClipboardExport::DocListDropBody(IKrPlmBehaviorParameter* pParam) {
    const wchar_t* const kMethod = L"DocListDrop";
    IKrUIWndPtr pCurWnd;
    HRESULT hr = GetCurrentWnd(kMethod, pParam, pCurWnd);
    if (FAILED(hr)) return hr;
    IKrUIListViewPtr pListView = pCurWnd;

    IKrUIClipboardDataPtr pDragData;
    LONG nType = 0;
    hr = GetDragData(kMethod, pDragData, nType);
    if (FAILED(hr)) return hr;
    // The type is a bit set and items are tested first, so data that carries both flags is handled
    // as items and its files are not read.
    if (nType & KR_CLIPBOARD_DATA_ITEMS) {
        // Nodes and items dragged inside the client do not land on a document list.
        LONG nCount = 0;
        hr = pDragData->get_item_count(&nCount);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_item_count", hr);
        for (LONG i = 0; i < nCount; ++i) {
            IKrUIClipboardItemPtr pItem;
            hr = pDragData->get_item(i, &pItem);
            if (FAILED(hr)) return LogFailed(kMethod, L"get_item", hr);
        }
        return S_OK;
    }
    if ((nType & KR_CLIPBOARD_DATA_FILES) == 0) return S_OK;

    std::list<CString> lstFiles;
    hr = GetOleDropFile(pDragData, lstFiles);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetOleDropFile", hr);
    if (lstFiles.empty()) return S_OK;

    CDocListCtrl docList(pListView);
    CComPtr<IKrOtlObject> pOwner;
    hr = docList.GetContainedObject(&pOwner);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetContainedObject", hr);
    COtlObjectRef ownerRef(pOwner);
    ULONG nOwnerId = 0;
    hr = ownerRef.GetID(nOwnerId);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetID", hr);
    if (nOwnerId == 0) return S_OK;

    std::list<CComBSTR> lstClass, lstRole;
    hr = GetListViewItemClassRoleName(pListView, lstClass, lstRole);
    if (FAILED(hr)) return LogFailed(kMethod, L"GetListViewItemClassRoleName", hr);
    // Class and role belong together by position, so lists of different length cannot be paired.
    // The test also guards the front() calls below, which need at least one entry.
    if (lstRole.empty() || lstClass.size() != lstRole.size())
        return LogFailed(kMethod, L"class and role lists", E_PLM_NO_DOC_ROLE);

    CString strClass, strRole;
    if (lstClass.size() == 1) {
        strClass = lstClass.front().m_str;
        strRole = lstRole.front().m_str;
    } else {
        // Maps the class chosen in the dialog back to its role. If the list defines class A with
        // role r1 and again with role r2, emplace leaves the first entry alone and A gives r1.
        std::map<CString, CString> mapRole;
        std::list<std::pair<CString, CString>> lstDocType;
        auto itRole = lstRole.begin();
        for (const CComBSTR& bstrClass : lstClass) {
            CString strItemClass(bstrClass.m_str);
            mapRole.emplace(strItemClass, CString(itRole->m_str));  // the first role of a class stays
            ++itRole;
            CMetaClassRef metaClass;
            CComBSTR bstrDisplay;
            metaClass.Create(bstrClass);
            metaClass.GetDisplayName(bstrDisplay);
            lstDocType.emplace_back(strItemClass, CString(bstrDisplay.m_str));
        }
        CDlgSelectDocType dlg(lstDocType);
        // Leaving the dialog without OK ends the drop with a code of its own, so the caller can
        // tell it from a finished drop.
        if (CModalEntry::DoModalPlain(dlg) != IDOK) return E_PLM_CANCELLED;
        strClass = dlg.GetSelectedType();
        auto found = mapRole.find(strClass);
        if (found != mapRole.end()) strRole = found->second;
    }

    const LotInputRow& lotInput = LotInputOf(strClass);
    CSecurityHelper security;
    short nAllowed = 0;
    hr = security.CheckObjectBehaviorMethod(pOwner, lotInput.pszBehavior, lotInput.pszMethod, &nAllowed);
    if (FAILED(hr)) return LogFailed(kMethod, L"CheckObjectBehaviorMethod", hr);
    // The user is told about the missing right here, and the drop then ends as handled with S_OK.
    if (nAllowed == 0) {
        ShowPlatformError(E_PLM_NO_RIGHT, L"ClipboardExport", __LINE__, MB_ICONWARNING);
        return S_OK;
    }

    // The elements are smart pointers, which may overload operator&; CAdapt hides that from the
    // container, and m_T reaches the pointer inside.
    std::list<CAdapt<IKrOtlLinkedObjectPtr>> lstAttached;
    hr = AttachDroppedFiles(pOwner, lstFiles, strClass, strRole, lstAttached);
    if (FAILED(hr)) return LogFailed(kMethod, L"AttachDocument", hr);

    // What the list shows already, so that a document is not shown twice.
    LONG nItemCount = 0;
    hr = pListView->get_item_count(&nItemCount);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_item_count", hr);
    // The function has no delete of its own: the objects created with new below are left to
    // cleanShown. It is declared after lstShown and so is destroyed before it, while the list
    // still exists.
    std::list<COtlObjectRef*> lstShown;
    CListAutoClean<COtlObjectRef> cleanShown(lstShown);
    for (LONG i = 0; i < nItemCount; ++i) {
        IKrUIListViewItemPtr pItem;
        hr = pListView->get_item(i, &pItem);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_item", hr);
        IKrUIWndPtr pItemWnd(pItem);
        IKrOtlObjectSetPtr pItemSet;
        hr = pItemWnd->get_obj_set(&pItemSet);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_obj_set", hr);
        IKrOtlObjectPtr pItemObject;
        hr = pItemSet->to_object(&pItemObject);
        if (FAILED(hr)) return LogFailed(kMethod, L"to_object", hr);
        lstShown.push_back(new COtlObjectRef(pItemObject));
    }

    // New items go behind the existing ones. With 3 items shown and 2 documents to add, the
    // positions are 3 and 4; a document that is skipped does not advance the position, so no gap
    // arises.
    LONG nPosition = nItemCount;
    for (auto& attached : lstAttached) {
        IKrOtlLinkedObjectPtr pLinked(attached.m_T);
        IKrOtlObjectPtr pLinkedDoc, pLinkedOwner;
        IKrOtlLinkPtr pLinkedLink;
        CComBSTR bstrDocRole, bstrOwnerRole;
        hr = pLinked->get_document(&pLinkedDoc);
        // Each step runs only if the one before succeeded, so hr still holds the first failure
        // when it is tested once at the end.
        if (SUCCEEDED(hr)) hr = pLinked->get_document_role(&bstrDocRole);
        if (SUCCEEDED(hr)) hr = pLinked->get_owner(&pLinkedOwner);
        if (SUCCEEDED(hr)) hr = pLinked->get_owner_role(&bstrOwnerRole);
        if (SUCCEEDED(hr)) hr = pLinked->get_link(&pLinkedLink);
        if (FAILED(hr)) return LogFailed(kMethod, L"linked object", hr);
        COtlObjectSetRef setRef;
        hr = setRef.Create(pLinkedDoc, bstrOwnerRole, pLinkedOwner, bstrDocRole, pLinkedLink);
        if (FAILED(hr)) return LogFailed(kMethod, L"COtlObjectSetRef::Create", hr);
        CComPtr<IKrOtlObject> pDocument;
        hr = setRef.ToObject(&pDocument);
        if (FAILED(hr)) return LogFailed(kMethod, L"ToObject", hr);
        if (pDocument) {
            COtlObjectRef docRef(pDocument);
            ULONG nDocId = 0;
            hr = docRef.GetID(nDocId);
            if (FAILED(hr)) return LogFailed(kMethod, L"GetID", hr);
            // A document with id 0 is passed over: it is neither compared nor inserted.
            if (nDocId == 0) continue;
            bool bShown = false;
            for (COtlObjectRef* pShown : lstShown) {
                BOOL bEqual = FALSE;
                hr = docRef.IsEqual(*pShown, bEqual);
                if (FAILED(hr)) return LogFailed(kMethod, L"IsEqual", hr);
                if (bEqual) {
                    bShown = true;
                    break;
                }
            }
            if (bShown) continue;
        }
        IKrUIListViewItemPtr pNewItem;
        hr = pListView->insert_item_by_object_set(nPosition, setRef, &pNewItem);
        if (FAILED(hr)) return LogFailed(kMethod, L"insert_item_by_object_set", hr);
        ++nPosition;
    }
    return S_OK;
}
