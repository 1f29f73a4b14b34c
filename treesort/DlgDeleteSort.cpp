/*
 * Fills a combo box with the trees that have by-hand orders and a list with the chosen tree's
 * parents, then deletes or locates what the user picks there. The rows carry raw pointers to items
 * owned by the shared CTreeViewSorter::m_SorterManager, so filling, listing and deleting first go
 * through TakeSortManager, and rows are dropped when their items go. Choosing a tree runs
 * ShowViewSortItem, which adds one row per item through AddObjectRow or AddWindowRow and stops at
 * the first error. The row numbers in m_lstUnlocatableRow have to follow each change to the list,
 * because the locate button is checked against them.
 */
#include "DlgDeleteSort.h"

#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <UiObjectAccess.h>
#include <VariantAid.h>
#include <commctrl.h>

#include <vector>

#include "SortItemByHand.h"
#include "TreeViewSorter.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"
#include "frame/ModalEntry.h"
#include "frame/PlatformError.h"
#include "resource.h"

namespace {

const wchar_t* const kSource = L"DlgDeleteSort";
// An item whose m_uObjID is 0 or this value has no object and is listed by its window instead.
constexpr unsigned kNoObjectSet = 0xFFFFFFFFu;
constexpr UINT kAskStyle = MB_YESNO | MB_ICONQUESTION;  // 0x24
// A tree or node window that the client does not show (any more).
const HRESULT kWindowNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// The helpers that add rows log under ShowViewSortItem too, since they run as steps of that
// listing. The call hands the failure code back, so a caller can log and return in one statement.
const CFailedLog LogFailed(L"CDlgDeleteSort", L"ShowViewSortItem");

// The line number is a parameter because __LINE__ written in here would name this line and not the
// place that failed.
void Report(HRESULT hr, int nLine) { ShowPlatformError(hr, kSource, nLine, MB_ICONINFORMATION); }

}  // namespace

IMPLEMENT_DYNAMIC(CDlgDeleteSort, CBCGPDialog)

BEGIN_MESSAGE_MAP(CDlgDeleteSort, CBCGPDialog)
ON_BN_CLICKED(IDC_SORT_DELETE_ALL, &CDlgDeleteSort::OnBnClickedDeleteAll)
ON_BN_CLICKED(IDC_SORT_LOCATE, &CDlgDeleteSort::OnBnClickedLocate)
ON_BN_CLICKED(IDC_SORT_DELETE, &CDlgDeleteSort::OnBnClickedDelete)
ON_CBN_SELCHANGE(IDC_SORT_VIEW, &CDlgDeleteSort::OnCbnSelchangeView)
END_MESSAGE_MAP()

CDlgDeleteSort::CDlgDeleteSort() : CBCGPDialog(IDD_DELETE_SORT, NULL), m_bHoldsManager(FALSE) {}

// The combo entries point to the names freed here, so GetChosenView must not be called once this
// has run.
CDlgDeleteSort::~CDlgDeleteSort() {
    CListAutoClean<CString> clean(m_lstViewName);
    // The next user of the manager tries the file again.
    if (m_bHoldsManager) CTreeViewSorter::m_SorterManager.m_bLoaded = FALSE;
}

INT_PTR CDlgDeleteSort::DoModal() { return CModalEntry::DoModalKit(*this); }

void CDlgDeleteSort::DoDataExchange(CDataExchange* pDX) {
    CBCGPDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SORT_VIEW, m_cmbView);
    DDX_Control(pDX, IDC_SORT_PARENT_LIST, m_listParent);
}

BOOL CDlgDeleteSort::OnInitDialog() {
    CBCGPDialog::OnInitDialog();
    EnableVisualManagerStyle(TRUE, FALSE, NULL);

    ::SendMessageW(m_listParent.GetSafeHwnd(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    CRect rect;
    m_listParent.GetClientRect(&rect);
    // The width is shared out 1:1:2, so a client width of 400 gives columns of 100, 100 and 200
    // pixels.
    const int nWidth = rect.Width();
    m_listParent.InsertColumn(0, CGlossaryTable::GetTerm(0, L""), LVCFMT_CENTER, nWidth / 4);
    m_listParent.InsertColumn(1, CGlossaryTable::GetTerm(33, L""), LVCFMT_CENTER, nWidth / 4);
    m_listParent.InsertColumn(2, CGlossaryTable::GetTerm(25, L""), LVCFMT_CENTER, nWidth / 2);

    // The result is dropped on purpose of the flow: when the sort data cannot be had, the dialog
    // still opens, with an empty combo box and an empty list.
    CBehaviorGuard::Run(L"CDlgDeleteSort::InitViewCombo", [this] { return InitViewCombo(); });
    return TRUE;
}

// Load can succeed and still leave m_bLoaded unset, so the flag is tested again after it. Once
// this dialog holds the manager, later calls return at the first test and the items stay where
// they are. Callers treat a failure as nothing to list or delete and show no message for it.
HRESULT CDlgDeleteSort::TakeSortManager() {
    CSorterManager& manager = CTreeViewSorter::m_SorterManager;
    if (manager.m_bLoaded) return S_OK;
    HRESULT hr = manager.Load();
    if (FAILED(hr)) return hr;
    if (!manager.m_bLoaded) {
        // The file cannot be read and memory kept what it held: work on that, without reading
        // the file again under the rows, until the dialog closes.
        manager.m_bLoaded = TRUE;
        m_bHoldsManager = TRUE;
    }
    return S_OK;
}

// An entry without usable data yields 0 or CB_ERR (-1) cast to a pointer, so both are refused
// before the name is read. On FALSE strView is left as it was.
BOOL CDlgDeleteSort::GetChosenView(CString& strView) const {
    int nSel = m_cmbView.GetCurSel();
    if (nSel == CB_ERR) return FALSE;
    const CString* pName = reinterpret_cast<const CString*>(m_cmbView.GetItemData(nSel));
    if (pName == nullptr || pName == reinterpret_cast<const CString*>(CB_ERR)) return FALSE;
    strView = *pName;
    return TRUE;
}

// The order matters: the combo entries go before the names they point to are freed, and the rows
// go before TakeSortManager, which may load and thereby replace the items behind them. When the
// manager cannot be had, everything stays empty.
HRESULT CDlgDeleteSort::InitViewCombo() {
    while (m_cmbView.GetCount() > 0) m_cmbView.DeleteString(0);
    m_listParent.DeleteAllItems();
    m_lstUnlocatableRow.clear();
    { CListAutoClean<CString> clean(m_lstViewName); }

    if (FAILED(TakeSortManager())) return S_FALSE;
    std::list<CString> lstViews;
    CTreeViewSorter::m_SorterManager.GetSortViewsByHand(lstViews);
    for (const CString& strView : lstViews) {
        CString strText;
        if (strView.CompareNoCase(L"TreeViewPrdTree") == 0)
            strText = CGlossaryTable::GetTerm(120, L"");
        else if (strView.CompareNoCase(L"TreeViewFolderTree") == 0)
            strText = CGlossaryTable::GetTerm(121, L"");
        // InsertString places the entry at the given position even in a sorting combo box, so the
        // entries keep the manager's order and match m_lstViewName one to one.
        int nIndex = m_cmbView.InsertString(m_cmbView.GetCount(), strText);
        CString* pName = new CString(strView);
        m_lstViewName.push_back(pName);
        m_cmbView.SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pName));
    }
    return S_OK;
}

// The list is emptied only once the new items are in hand, so with no tree chosen or no items
// found the old rows remain. An error part of the way through leaves the rows added so far.
HRESULT CDlgDeleteSort::ShowViewSortItem() {
    CString strView;
    if (!GetChosenView(strView)) return S_FALSE;
    if (FAILED(TakeSortManager())) return S_FALSE;

    std::list<CSortItemByHand*>* pLstItems = nullptr;
    HRESULT hr = CTreeViewSorter::m_SorterManager.GetViewSortItemsByHand(strView, pLstItems);
    if (FAILED(hr)) return LogFailed(L"GetViewSortItemsByHand", hr);
    if (pLstItems == nullptr) return S_FALSE;

    m_listParent.DeleteAllItems();
    m_lstUnlocatableRow.clear();
    for (CSortItemByHand* pItem : *pLstItems) {
        if (pItem == nullptr) continue;
        // For example, an m_uObjID of 57 goes to AddObjectRow, while 0 and 0xFFFFFFFF go to
        // AddWindowRow.
        hr = pItem->m_uObjID != 0 && pItem->m_uObjID != kNoObjectSet ? AddObjectRow(pItem)
                                                                     : AddWindowRow(strView, pItem);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// An object row, or a gone row when the object is no longer in the database.
HRESULT CDlgDeleteSort::AddObjectRow(CSortItemByHand* pItem) {
    COtlObjectRef objRef;
    HRESULT hr = objRef.RawCreate(pItem->m_strMoniker);
    // A class the model no longer knows (none stored, or renamed since): the entry cannot name an
    // object any more, but the user must still see it to delete it.
    const bool bUnknownClass = FAILED(hr);
    bool bGone = bUnknownClass;
    if (!bUnknownClass) {
        hr = objRef.SetID(pItem->m_uObjID);
        if (FAILED(hr)) return LogFailed(L"objRef.SetID", hr);
        hr = objRef.Restore();
        // A vanished object is the one Restore failure that still gives a row; a different failure
        // ends the whole listing.
        bGone = hr == E_PLM_OBJECT_GONE;
        if (FAILED(hr) && !bGone) return hr;
    }

    CString strClass = pItem->m_strMoniker;  // the class as the store names it
    if (!bUnknownClass) {
        CMetaClassRef metaClass;
        hr = metaClass.Create(pItem->m_strMoniker);
        if (FAILED(hr)) return LogFailed(L"metaClass.Create", hr);
        CComBSTR bstrClass;
        metaClass.GetDisplayName(bstrClass);
        strClass = bstrClass.m_str != nullptr ? bstrClass.m_str : L"";
    }

    // Rows are appended, so the numbers already kept in m_lstUnlocatableRow stay valid while the
    // list is filled.
    const int nRow = m_listParent.GetItemCount();
    if (!bGone) {
        CComVariant varName;
        hr = objRef.GetPropertyValue(L"name", varName);
        if (FAILED(hr)) return hr;
        int nNew = m_listParent.InsertItem(nRow, CVariantHelper::VariantToString(varName));
        m_listParent.SetItemData(nNew, reinterpret_cast<DWORD_PTR>(pItem));
        m_listParent.SetItemText(nNew, 1, strClass);
        return S_OK;
    }
    // The name is unknown, so the first column stays blank and the third explains why: id 57 gives
    // " (OBJID=57) " followed by the resource text. The row still carries its item so that it can
    // be ticked and deleted, and its number is recorded so that locating skips it.
    int nNew = m_listParent.InsertItem(nRow, L"");
    m_lstUnlocatableRow.push_back(nNew);
    m_listParent.SetItemData(nNew, reinterpret_cast<DWORD_PTR>(pItem));
    m_listParent.SetItemText(nNew, 1, strClass);
    CString strGone;
    strGone.Format(L" (OBJID=%d) ", static_cast<int>(pItem->m_uObjID));
    CString strNotExist;
    strNotExist.LoadString(IDS_SORT_NOT_EXIST);
    m_listParent.SetItemText(nNew, 2, strGone + strNotExist);
    return S_OK;
}

// A parent without object, named by the display name of its node's definition. The tree and the
// node must be open in the client to find that name; when they are not, the listing fails with
// a code the user is shown rather than going on with nothing.
HRESULT CDlgDeleteSort::AddWindowRow(const CString& strView, CSortItemByHand* pItem) {
    CComPtr<IKrUIWnd> pTreeWnd;
    // A missing main window, a failed search and a search that finds nothing all leave pTreeWnd
    // empty and end in kWindowNotFound; the code of a failed search survives only in the log.
    if (CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd()) {
        HRESULT hrFind = pMainWnd->FindWnd(strView, pTreeWnd);
        if (FAILED(hrFind)) LogFailed(L"FindWnd", hrFind);
    }
    if (!pTreeWnd) return LogFailed(L"FindWnd", kWindowNotFound);

    CComPtr<IKrUIWnd> pNodeWnd;
    HRESULT hr = pTreeWnd->find_child_wnd_by_name(CComBSTR(pItem->m_strWndName), &pNodeWnd);
    if (FAILED(hr)) return LogFailed(L"find_child_wnd_by_name", hr);
    if (!pNodeWnd) return LogFailed(L"find_child_wnd_by_name", kWindowNotFound);

    CComPtr<IKrUIMetaWnd> pMetaWnd;
    hr = pNodeWnd->get_uimeta_wnd(&pMetaWnd);
    if (FAILED(hr)) return LogFailed(L"get_uimeta_wnd", hr);
    if (!pMetaWnd) return LogFailed(L"get_uimeta_wnd", kWindowNotFound);

    CComPtr<IKrUIMetaTreeNode> pMetaNode;
    hr = pMetaWnd->QueryInterface(__uuidof(IKrUIMetaTreeNode), reinterpret_cast<void**>(&pMetaNode));
    if (FAILED(hr)) return LogFailed(L"QueryInterface(IKrUIMetaTreeNode)", hr);
    if (!pMetaNode) return LogFailed(L"QueryInterface(IKrUIMetaTreeNode)", E_NOINTERFACE);

    CComBSTR bstrName;
    hr = pMetaNode->get_display_name(&bstrName);
    if (FAILED(hr)) return LogFailed(L"get_display_name", hr);

    int nNew = m_listParent.InsertItem(m_listParent.GetItemCount(),
                                       bstrName.m_str != nullptr ? bstrName.m_str : L"");
    // There is no object to locate behind this row, so it is recorded like a gone one; its class
    // and remark columns stay blank.
    m_lstUnlocatableRow.push_back(nNew);
    m_listParent.SetItemData(nNew, reinterpret_cast<DWORD_PTR>(pItem));
    return S_OK;
}

void CDlgDeleteSort::OnCbnSelchangeView() {
    HRESULT hr =
        CBehaviorGuard::Run(L"CDlgDeleteSort::OnCbnSelchangeView", [this] { return ShowViewSortItem(); });
    // S_FALSE, returned when there is nothing to list, is a success code and brings up no message.
    if (FAILED(hr)) Report(hr, __LINE__);
}

void CDlgDeleteSort::OnBnClickedDeleteAll() {
    HRESULT hr = CBehaviorGuard::Run(L"CDlgDeleteSort::OnBnClickedDeleteAll", [this]() -> HRESULT {
        if (QELUIMsgBox(IDS_SORT_CLEAR_ASK, kAskStyle) != IDYES) return S_OK;
        HRESULT hrClear = S_OK;
        if (SUCCEEDED(TakeSortManager())) hrClear = CTreeViewSorter::m_SorterManager.Clear();
        // Runs whether or not Clear succeeded, so the combo box and the list are rebuilt from what
        // the manager holds now and no row keeps an old item pointer.
        InitViewCombo();
        return hrClear;
    });
    if (FAILED(hr)) Report(hr, __LINE__);
}

void CDlgDeleteSort::OnBnClickedDelete() {
    HRESULT hr = CBehaviorGuard::Run(L"CDlgDeleteSort::OnBnClickedDelete", [this]() -> HRESULT {
        CString strView;
        if (!GetChosenView(strView)) return S_OK;
        if (FAILED(TakeSortManager())) return S_OK;

        std::list<CSortItemByHand*> lstItems;
        std::list<int> lstRows;
        // Items and row numbers are collected before anything is deleted. Walking upwards gives
        // the ascending order that RemoveRows relies on.
        for (int nRow = 0; nRow < m_listParent.GetItemCount(); ++nRow) {
            if (!m_listParent.GetCheck(nRow)) continue;
            lstItems.push_back(reinterpret_cast<CSortItemByHand*>(m_listParent.GetItemData(nRow)));
            lstRows.push_back(nRow);
        }
        // With nothing ticked no question is asked and the code goes on to the save.
        if (!lstItems.empty() && QELUIMsgBox(IDS_SORT_DELETE_ASK, kAskStyle) != IDYES) return S_OK;

        CSorterManager& manager = CTreeViewSorter::m_SorterManager;
        for (CSortItemByHand* pItem : lstItems) manager.DeleteViewSortItemByHand(strView, pItem);
        HRESULT hrSave = manager.Save();
        // The items are gone from memory whether or not the file was written: no row may point
        // to them any more.
        RemoveRows(lstRows);
        return hrSave;
    });
    if (FAILED(hr)) Report(hr, __LINE__);
}

// Deletes from the bottom up, because each deletion shifts the rows below it. The kept numbers
// then drop by the count of removed rows above them: with unlocatable rows 1, 4 and 6 and rows 1
// and 3 removed, 1 disappears, 4 becomes 2 and 6 becomes 4.
void CDlgDeleteSort::RemoveRows(const std::list<int>& lstRows) {
    for (auto it = lstRows.rbegin(); it != lstRows.rend(); ++it) m_listParent.DeleteItem(*it);
    std::list<int> lstKept;
    for (int nUnlocatable : m_lstUnlocatableRow) {
        int nBelow = 0;
        bool bRemoved = false;
        for (int nRow : lstRows) {
            if (nRow == nUnlocatable) bRemoved = true;
            if (nRow < nUnlocatable) ++nBelow;
        }
        if (!bRemoved) lstKept.push_back(nUnlocatable - nBelow);
    }
    m_lstUnlocatableRow.swap(lstKept);
}

void CDlgDeleteSort::OnBnClickedLocate() {
    CBehaviorGuard::Run(L"CDlgDeleteSort::OnBnClickedLocate", [this]() -> HRESULT {
        // Works on the selected row, not on the ticked ones; the search starts before the first
        // row and takes the first hit.
        int nRow = m_listParent.GetNextItem(-1, LVNI_SELECTED);
        if (nRow < 0) return S_OK;
        // A row without a locatable object is passed over silently.
        for (int nUnlocatable : m_lstUnlocatableRow)
            if (nUnlocatable == nRow) return S_OK;
        auto* pItem = reinterpret_cast<CSortItemByHand*>(m_listParent.GetItemData(nRow));
        if (pItem == nullptr) return S_OK;
        return LocateRowObject(pItem);
    });
}

// Each failed step is shown and the next one still tried.
HRESULT CDlgDeleteSort::LocateRowObject(CSortItemByHand* pItem) {
    COtlObjectRef objRef;
    HRESULT hr = objRef.RawCreate(pItem->m_strMoniker);
    if (FAILED(hr)) Report(hr, __LINE__);
    hr = objRef.SetID(pItem->m_uObjID);
    if (FAILED(hr)) Report(hr, __LINE__);

    CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd();
    CComTreeBar* pTreeBar = pMainWnd != nullptr ? pMainWnd->GetTreeBar() : nullptr;
    if (pTreeBar == nullptr) {
        Report(kWindowNotFound, __LINE__);
        return S_OK;
    }
    // A reference that could not be built is turned into E_POINTER here, so the user gets a
    // message and the tree bar is not called with it.
    hr = objRef.IsNull() ? E_POINTER : pTreeBar->LocateObjInTree(objRef.GetOtlObject());
    if (FAILED(hr)) Report(hr, __LINE__);
    return S_OK;
}
