/*
 * Shows a grid with one row per class that can appear below a tree node, and on OK stores the
 * ticked rows as that node's by-property sort rules. Opening the dialog runs InsertList, which
 * collects the classes through GetAllMetaClass and preselects from the rules the shared
 * CTreeViewSorter::m_SorterManager finds. OK goes through RecordSortRules: the rows are checked,
 * the node's own item is looked up, and then it is either deleted or given new rules and saved.
 * Both ways keep copies of the old rules, so that memory can be put back when the save fails. Each
 * grid row points to a class in m_lstMetaClass, which has to live as long as the rows are used.
 */
#include "DlgSortByProp.h"

#include <RuntimeAccess.h>
#include <StringAid.h>
#include <VariantAid.h>

#include <memory>

#include "TreeViewSorter.h"
#include "frame/ArrHelper.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"
#include "frame/ModalEntry.h"
#include "frame/PlatformError.h"
#include "resource.h"

namespace {

// Unlike a logger bound to one method, this one takes the method name with each call and hands the
// failure code back for returning.
const CFailedLog LogFailed(L"CDlgSortByProp");

// These values are cell indexes and must match the order in which OnInitDialog inserts its
// columns; moving a column means changing both.
enum {
    kColSort = 0,
    kColClass = 1,
    kColProperty = 2,
    kColRule = 3,
};

const wchar_t* const kSource = L"DlgSortByProp";

// An id that cannot be loaded gives an empty string.
CString ModuleString(UINT nId) {
    CString str;
    str.LoadString(nId);
    return str;
}

// A copy of a node's rules, kept while OK replaces or deletes them, so that a failed save can put
// them back.
void CopyRules(const std::list<CChildSortItemByProp*>& lstFrom, std::list<CChildSortItemByProp*>& lstTo) {
    // The copies are separate objects owned by the caller's list, so they survive the deletion of
    // the originals. Null entries are left out.
    for (const CChildSortItemByProp* pRule : lstFrom)
        if (pRule != nullptr) lstTo.push_back(new CChildSortItemByProp(*pRule));
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgSortByProp, CBCGPDialog)

BEGIN_MESSAGE_MAP(CDlgSortByProp, CBCGPDialog)
ON_BN_CLICKED(IDOK, &CDlgSortByProp::OnBnClickedOk)
END_MESSAGE_MAP()

CDlgSortByProp::CDlgSortByProp() : CBCGPDialog(IDD_SORT_BY_PROP, NULL), m_bFilled(FALSE) {}

// The grid rows hold bare pointers to these classes, so they are kept until the dialog object goes
// and not freed when the window closes.
CDlgSortByProp::~CDlgSortByProp() { CListAutoClean<CMetaClassRef> clean(m_lstMetaClass); }

INT_PTR CDlgSortByProp::DoModal() { return CModalEntry::DoModalKit(*this); }

BOOL CDlgSortByProp::OnInitDialog() {
    CBCGPDialog::OnInitDialog();
    EnableVisualManagerStyle(TRUE, FALSE, NULL);
    // The flag and the disabled button work together: OnBnClickedOk tests the flag, so an OK that
    // arrives without a click on the button is refused as well. An early return below leaves both
    // in this state.
    m_bFilled = FALSE;
    // Until the grid shows every class, OK could only drop rules the user never saw.
    if (CWnd* pOk = GetDlgItem(IDOK)) pOk->EnableWindow(FALSE);

    CWnd* pPlace = GetDlgItem(IDC_SORT_GRID_PLACE);
    if (pPlace == nullptr) return FALSE;
    CRect rect;
    // The hidden placeholder control only supplies position and size. GetWindowRect answers in
    // screen coordinates, while the grid is created in the dialog's client coordinates, hence the
    // conversion.
    pPlace->GetWindowRect(&rect);
    ScreenToClient(&rect);
    pPlace->ShowWindow(SW_HIDE);
    rect.DeflateRect(2, 2);
    if (!m_wndGrid.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, this, 0xFFFF)) return FALSE;

    m_wndGrid.EnableHeader(TRUE, 0);
    // Taken after the rectangle was shrunk by 2 on each side: a placeholder 404 wide leaves 400,
    // which gives a tick column of 50 and three columns of 99.
    const int nWidth = rect.Width();
    const struct {
        UINT nTitle;
        int nWidth;
    } columns[] = {
        {IDS_SORT_COL_SORT, nWidth / 4 - 50},
        {IDS_SORT_COL_CLASS, nWidth / 4 - 1},
        {IDS_SORT_COL_PROPERTY, nWidth / 4 - 1},
        {IDS_SORT_COL_RULE, nWidth / 4 - 1},
    };
    int nColumn = 0;
    for (const auto& column : columns)
        m_wndGrid.InsertColumn(nColumn++, ModuleString(column.nTitle), column.nWidth, -1, TRUE);

    HRESULT hr = CBehaviorGuard::Run(L"CDlgSortByProp::InsertList", [this] { return InsertList(); });
    if (FAILED(hr)) {
        ShowPlatformError(hr, kSource, __LINE__, MB_ICONINFORMATION);
        // A FALSE here does not close the dialog; it stays open with OK disabled, and the user can
        // only leave it.
        return FALSE;
    }
    m_bFilled = TRUE;
    if (CWnd* pOk = GetDlgItem(IDOK)) pOk->EnableWindow(TRUE);
    return TRUE;
}

void CDlgSortByProp::OnBnClickedOk() {
    if (!m_bFilled) return;
    HRESULT hr = CBehaviorGuard::Run(L"CDlgSortByProp::OnBnClickedOk", [this] { return RecordSortRules(); });
    if (FAILED(hr)) {
        ShowPlatformError(hr, kSource, __LINE__, MB_ICONINFORMATION);
        return;
    }
    // Only a plain S_OK closes the dialog. S_FALSE means that CheckSortRules has already told the
    // user what is missing, so the dialog stays open without a second message.
    if (hr == S_OK) CBCGPDialog::OnOK();
}

// Nothing is changed before all ticked rows have passed the check. The item is looked up after a
// possible Load, because loading can replace the items and an earlier pointer would then be stale.
HRESULT CDlgSortByProp::RecordSortRules() {
    VARIANT_BOOL bComplete = VARIANT_FALSE;
    HRESULT hr = CheckSortRules(&bComplete);
    if (FAILED(hr)) return hr;
    if (bComplete == VARIANT_FALSE) return S_FALSE;

    bool bAnyChecked = false;
    for (int nRow = 0; nRow < m_wndGrid.GetRowCount() && !bAnyChecked; ++nRow)
        bAnyChecked = IsRowChecked(nRow);

    CSorterManager& manager = CTreeViewSorter::m_SorterManager;
    // The flag can still be unset although InsertList loaded, since Load may succeed without
    // setting it; this dialog does not hold the manager the way CDlgDeleteSort does.
    if (!manager.m_bLoaded) {
        hr = manager.Load();
        if (FAILED(hr)) return hr;
    }
    // Only the node's own item changes; an ancestor's rules stay as they are.
    CSortItemByProp* pItem = nullptr;
    hr = manager.FindSortItemByProp(m_pNode, pItem, FALSE);
    if (FAILED(hr)) return hr;

    if (!bAnyChecked) {
        if (pItem != nullptr) return DeleteOwnSortItem(pItem);
        // Nothing is ticked and the node has no item of its own, so there is nothing to delete and
        // only the save remains.
        return manager.Save();
    }
    return ReplaceOwnSortRules(pItem);
}

// No row checked: the node's own item goes. A failed save brings it back with its rules, so that
// the next save does not write a deletion the user was told had failed.
HRESULT CDlgSortByProp::DeleteOwnSortItem(CSortItemByProp* pItem) {
    CSorterManager& manager = CTreeViewSorter::m_SorterManager;
    CComBSTR bstrTree;
    // Fetched before the deletion, so that a failure here returns with the item untouched.
    HRESULT hr = GetTreeName(&bstrTree);
    if (FAILED(hr)) return hr;
    std::list<CChildSortItemByProp*> lstKept;
    CListAutoClean<CChildSortItemByProp> cleanKept(lstKept);
    // Must come before the deletion, after which pItem and its rules may no longer be used.
    CopyRules(pItem->m_lstChild, lstKept);
    hr = manager.DeleteViewSortItemByProp(CString(bstrTree.m_str), pItem);
    if (FAILED(hr)) return hr;
    hr = manager.Save();
    if (SUCCEEDED(hr)) return hr;

    // The way back registers the node anew and looks up the fresh item, as the old pointer is
    // dead. If one of these steps fails, the guard frees the copies. The caller gets the code of
    // the failed save, whatever comes of the restoring.
    CComPtr<IKrUITreeView> pTreeView;
    CSortItemByProp* pBack = nullptr;
    if (SUCCEEDED(m_pNode->get_tree(&pTreeView)) &&
        SUCCEEDED(manager.AddSortItemByProp(pTreeView, m_pNode)) &&
        SUCCEEDED(manager.FindSortItemByProp(m_pNode, pBack, FALSE)) && pBack != nullptr)
        pBack->m_lstChild.swap(lstKept);  // a new registration has no rules of its own
    return hr;
}

// Some row checked: the node's own item (registered now when it has none) holds exactly the rules
// of the checked rows. When a later step fails, the item is as it was before OK: its old rules are
// back, and an item registered by this OK is removed again.
HRESULT CDlgSortByProp::ReplaceOwnSortRules(CSortItemByProp* pItem) {
    CSorterManager& manager = CTreeViewSorter::m_SorterManager;
    bool bRegistered = false;
    if (pItem == nullptr) {
        CComPtr<IKrUITreeView> pTreeView;
        HRESULT hr = m_pNode->get_tree(&pTreeView);
        if (FAILED(hr)) return hr;
        hr = manager.AddSortItemByProp(pTreeView, m_pNode);
        if (FAILED(hr)) return hr;
        // AddSortItemByProp does not hand out the item it made, so it is looked up again.
        hr = manager.FindSortItemByProp(m_pNode, pItem, FALSE);
        if (FAILED(hr)) return hr;
        // The manager registers no node that it could not find again (one without object and
        // without window name): there is nowhere to keep its rules.
        if (pItem == nullptr) return E_UNEXPECTED;
        bRegistered = true;
    }

    std::list<CChildSortItemByProp*> lstOld;
    CListAutoClean<CChildSortItemByProp> cleanOld(lstOld);
    // Copied before UpdateSortItemByProp, which frees the item's current rule objects when it
    // succeeds.
    CopyRules(pItem->m_lstChild, lstOld);
    HRESULT hr = UpdateSortItemByProp(pItem);
    if (SUCCEEDED(hr)) hr = manager.Save();
    if (SUCCEEDED(hr)) return S_OK;

    // The removal is made in memory and is not followed by another save.
    if (bRegistered) {
        CComBSTR bstrTree;
        if (SUCCEEDED(GetTreeName(&bstrTree)))
            manager.DeleteViewSortItemByProp(CString(bstrTree.m_str), pItem);
    } else {
        { CListAutoClean<CChildSortItemByProp> cleanNew(pItem->m_lstChild); }
        // The guard above sits in its own braces so that it frees the new rules before this swap.
        // If it lived on to the end of the method, it would free the restored rules instead.
        pItem->m_lstChild.swap(lstOld);
    }
    return hr;
}

// Builds the rows in class order and stops at the first error, leaving the rows added so far;
// OnInitDialog then keeps OK disabled. GetAllMetaClass frees the previous classes, so this is
// meant for a grid that has no rows yet.
HRESULT CDlgSortByProp::InsertList() {
    HRESULT hr = GetAllMetaClass();
    if (FAILED(hr)) return LogFailed(L"InsertList", L"GetAllMetaClass", hr);
    CSorterManager& manager = CTreeViewSorter::m_SorterManager;
    if (!manager.m_bLoaded) {
        // Without sort data there is nothing to preselect from and nothing OK could change.
        hr = manager.Load();
        if (FAILED(hr)) return LogFailed(L"InsertList", L"Load", hr);
    }
    CSortItemByProp* pItem = nullptr;
    // TRUE is passed here and FALSE when saving, so the item found may be one that is not the
    // node's own. It is only read for the preselection and must not be changed through this
    // pointer.
    hr = manager.FindSortItemByProp(m_pNode, pItem, TRUE);
    if (FAILED(hr)) return LogFailed(L"InsertList", L"FindSortItemByProp", hr);

    const CString strAscending = ModuleString(IDS_SORT_ASCENDING);
    const CString strDescending = ModuleString(IDS_SORT_DESCENDING);
    for (CMetaClassRef* pClass : m_lstMetaClass) {
        CComBSTR bstrDisplay, bstrClass;
        hr = pClass->GetDisplayName(bstrDisplay);
        if (FAILED(hr)) return LogFailed(L"InsertList", L"GetDisplayName", hr);
        hr = pClass->GetInternalName(bstrClass);
        if (FAILED(hr)) return LogFailed(L"InsertList", L"GetInternalName", hr);
        const CString strClass(bstrClass.m_str);
        CChildSortItemByProp* pRule = nullptr;
        // Class names are compared without regard to case, and the first rule that fits is used if
        // several name the same class.
        if (pItem != nullptr)
            for (CChildSortItemByProp* pCandidate : pItem->m_lstChild)
                if (pCandidate != nullptr && pCandidate->m_strMoniker.CompareNoCase(strClass) == 0) {
                    pRule = pCandidate;
                    break;
                }

        std::unique_ptr<CBCGPGridRow> pRow(m_wndGrid.CreateRow(m_wndGrid.GetColumnCount()));
        // The cells up to kColRule are addressed below, so a row needs at least four of them.
        if (!pRow || pRow->GetItemCount() <= kColRule)
            return LogFailed(L"InsertList", L"CreateRow", E_OUTOFMEMORY);
        pRow->ReplaceItem(kColSort, new CBCGPGridCheckItem(pRule != nullptr, 0), TRUE, FALSE);

        CBCGPGridItem* pClassCell = pRow->GetItem(kColClass);
        // The class cell is only a label: the class that counts is the pointer stored with the
        // row.
        pClassCell->Enable(FALSE);
        pClassCell->SetValue(_variant_t(bstrDisplay.m_str ? bstrDisplay.m_str : L""), TRUE);

        // The row owns the cell before its options are read, so a failure leaves nothing behind.
        auto* pPropCell = new CBCGPGridComboItem(_variant_t(L""), 1, 0);
        pRow->ReplaceItem(kColProperty, pPropCell, TRUE, FALSE);
        std::list<CMetaPropertyRef> lstProperty;
        hr = pClass->GetAllProperty(lstProperty);
        if (FAILED(hr)) return LogFailed(L"InsertList", L"GetAllProperty", hr);
        for (const CMetaPropertyRef& property : lstProperty) {
            CComBSTR bstrProp, bstrPropDisplay;
            hr = property.GetInternalName(bstrProp);
            if (FAILED(hr)) return LogFailed(L"InsertList", L"GetInternalName", hr);
            if (pClass->IsInterProperty(bstrProp)) continue;
            hr = property.GetDisplayName(bstrPropDisplay);
            if (FAILED(hr)) return LogFailed(L"InsertList", L"GetDisplayName", hr);
            // A property without a display name could not be told apart in the combo cell, nor be
            // found again from its text by UpdateSortItemByProp.
            if (bstrPropDisplay.Length() == 0) continue;
            pPropCell->AddOption(bstrPropDisplay, TRUE, 0);
            // When the rule's property is not among those offered, the cell stays empty, and
            // CheckSortRules asks for a choice if the row is still ticked on OK.
            if (pRule != nullptr && pRule->m_strPropName.CompareNoCase(bstrProp.m_str) == 0)
                pPropCell->SetValue(_variant_t(bstrPropDisplay.m_str), TRUE);
        }

        // Ascending is the starting value, so a newly ticked row needs only a property. A row with
        // a rule gets that rule's direction below.
        auto* pRuleCell = new CBCGPGridComboItem(_variant_t(strAscending.GetString()), 1, 0);
        pRow->ReplaceItem(kColRule, pRuleCell, TRUE, FALSE);
        pRuleCell->AddOption(strAscending, TRUE, 0);
        pRuleCell->AddOption(strDescending, TRUE, 0);
        if (pRule != nullptr)
            pRuleCell->SetValue(_variant_t((pRule->m_bAssendFlag ? strAscending : strDescending).GetString()),
                                TRUE);

        // UpdateSortItemByProp reads this pointer back to learn the class. The row does not own
        // it.
        pRow->SetData(reinterpret_cast<DWORD_PTR>(pClass));
        // Until this call the unique_ptr frees the row on each early return; from here on the grid
        // has it.
        m_wndGrid.AddRow(pRow.release(), TRUE);
    }
    return S_OK;
}

// Stops at the first incomplete ticked row, so the user sees one message per OK. A missing
// property is reported ahead of a missing rule. An incomplete row is no failure: the method
// returns S_FALSE and leaves the flag at VARIANT_FALSE.
HRESULT CDlgSortByProp::CheckSortRules(VARIANT_BOOL* pbComplete) {
    if (pbComplete == nullptr) return E_POINTER;
    *pbComplete = VARIANT_FALSE;
    for (int nRow = 0; nRow < m_wndGrid.GetRowCount(); ++nRow) {
        if (!IsRowChecked(nRow)) continue;
        const CString strClass = CellText(nRow, kColClass);
        UINT nMessage = 0;
        if (CellText(nRow, kColProperty).IsEmpty())
            nMessage = IDS_SORT_NO_PROPERTY;
        else if (CellText(nRow, kColRule).IsEmpty())
            nMessage = IDS_SORT_NO_RULE;
        if (nMessage == 0) continue;
        CString strMessage;
        // The resource text serves as the format string and receives the class name.
        strMessage.Format(ModuleString(nMessage), strClass.GetString());
        QELUIMsgBox(strMessage, 0);
        return S_FALSE;
    }
    *pbComplete = VARIANT_TRUE;
    return S_OK;
}

// The new rules are built apart and take the old ones' place only when all rows are read, so a
// failure leaves the item's rules as they were.
HRESULT CDlgSortByProp::UpdateSortItemByProp(CSortItemByProp* pItem) {
    if (pItem == nullptr) return E_POINTER;
    // The guard refers to this list by name and not to particular rules, so it frees the
    // half-built rules on an early return and the replaced ones after the swap.
    std::list<CChildSortItemByProp*> lstRule;
    CListAutoClean<CChildSortItemByProp> cleanRule(lstRule);
    const CString strAscending = ModuleString(IDS_SORT_ASCENDING);
    for (int nRow = 0; nRow < m_wndGrid.GetRowCount(); ++nRow) {
        if (!IsRowChecked(nRow)) continue;
        auto* pClass = reinterpret_cast<CMetaClassRef*>(m_wndGrid.GetRow(nRow)->GetData());
        if (pClass == nullptr) continue;
        CComBSTR bstrClass;
        HRESULT hr = pClass->GetInternalName(bstrClass);
        if (FAILED(hr)) return LogFailed(L"UpdateSortItemByProp", L"GetInternalName", hr);

        // The chosen display name resolves as the grid offered it: internal properties were not
        // offered, so one of them that shares the display name must not win.
        const CString strDisplay = CellText(nRow, kColProperty);
        std::list<CMetaPropertyRef> lstProperty;
        hr = pClass->GetAllProperty(lstProperty);
        if (FAILED(hr)) return LogFailed(L"UpdateSortItemByProp", L"GetAllProperty", hr);
        CString strPropName;
        for (const CMetaPropertyRef& property : lstProperty) {
            CComBSTR bstrProp, bstrPropDisplay;
            hr = property.GetInternalName(bstrProp);
            if (FAILED(hr)) return LogFailed(L"UpdateSortItemByProp", L"GetInternalName", hr);
            if (pClass->IsInterProperty(bstrProp)) continue;
            hr = property.GetDisplayName(bstrPropDisplay);
            if (FAILED(hr)) return LogFailed(L"UpdateSortItemByProp", L"GetDisplayName", hr);
            // Compared without regard to case, and the first property that fits wins when two
            // offered ones share a display name.
            if (strDisplay.CompareNoCase(bstrPropDisplay.m_str ? bstrPropDisplay.m_str : L"") == 0) {
                strPropName = bstrProp.m_str;
                break;
            }
        }

        auto* pRule = new CChildSortItemByProp;
        // The rule joins the guarded list before it is filled, so it is freed with the others if a
        // later row fails.
        lstRule.push_back(pRule);
        pRule->m_strMoniker = bstrClass.m_str;
        pRule->m_strPropName = strPropName;
        // The direction is stored as a flag by comparing with the same resource text the grid
        // offered; a text other than the ascending one counts as descending.
        pRule->m_bAssendFlag = CellText(nRow, kColRule).CompareNoCase(strAscending) == 0 ? TRUE : FALSE;
    }
    pItem->m_lstChild.swap(lstRule);  // the old rules go with the guard
    return S_OK;
}

// Turns the class names found below the node's definition into CMetaClassRef objects owned by
// m_lstMetaClass. Freeing the earlier ones first makes a second call possible, but rows that still
// point to them would be left dangling.
HRESULT CDlgSortByProp::GetAllMetaClass() {
    { CListAutoClean<CMetaClassRef> clean(m_lstMetaClass); }

    IKrUIWndPtr pWnd(m_pNode.p);
    IKrUIMetaWndPtr pMetaWnd;
    HRESULT hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    // A success without a definition is made a failure here, so that it is logged under this step.
    if (SUCCEEDED(hr) && pMetaWnd == nullptr) hr = E_POINTER;
    if (FAILED(hr)) return LogFailed(L"GetAllMetaClass", L"get_uimeta_wnd", hr);
    CComPtr<IKrUIMetaTreeNode> pTreeNode;
    hr = GetMetaTreeNode(pMetaWnd, &pTreeNode);
    if (FAILED(hr)) return LogFailed(L"GetAllMetaClass", L"GetMetaTreeNode", hr);
    std::list<CComBSTR> lstClass;
    hr = ResuseGetMetaClass(pTreeNode, lstClass);
    if (FAILED(hr)) return LogFailed(L"GetAllMetaClass", L"ResuseGetMetaClass", hr);
    for (const CComBSTR& bstrClass : lstClass) {
        // The unique_ptr holds the class until Create has succeeded. Classes added before a
        // failure stay in the list and are freed by the destructor.
        auto pClass = std::make_unique<CMetaClassRef>();
        hr = pClass->Create(bstrClass);
        if (FAILED(hr)) return LogFailed(L"GetAllMetaClass", L"Create", hr);
        m_lstMetaClass.push_back(pClass.release());
    }
    return S_OK;
}

// Picks the definition whose children are to be listed: normally the node's own, or the parent's
// when both have the same class. A definition without a class is used as it is. The caller
// receives a reference of its own through QueryInterface and has to release it.
HRESULT CDlgSortByProp::GetMetaTreeNode(IKrUIMetaWnd* pMetaWnd, IKrUIMetaTreeNode** ppTreeNode) {
    if (pMetaWnd == nullptr || ppTreeNode == nullptr) return E_POINTER;
    *ppTreeNode = nullptr;
    IKrMetaClassPtr pClass;
    HRESULT hr = pMetaWnd->get_related_class(&pClass);
    if (FAILED(hr)) return LogFailed(L"GetMetaTreeNode", L"get_related_class", hr);
    IKrUIMetaWnd* pAnswer = pMetaWnd;
    // Declared outside the block below because pAnswer is a bare pointer: this reference keeps the
    // parent alive until QueryInterface has been called on it.
    IKrUIMetaWndPtr pParent;
    if (pClass != nullptr) {
        CComBSTR bstrClass, bstrParentClass;
        hr = CMetaClassRef(pClass).GetInternalName(bstrClass);
        if (FAILED(hr)) return LogFailed(L"GetMetaTreeNode", L"GetInternalName", hr);
        hr = pMetaWnd->get_parent(&pParent);
        if (FAILED(hr)) return LogFailed(L"GetMetaTreeNode", L"get_parent", hr);
        if (pParent != nullptr) {
            IKrMetaClassPtr pParentClass;
            hr = pParent->get_related_class(&pParentClass);
            if (FAILED(hr)) return LogFailed(L"GetMetaTreeNode", L"get_related_class", hr);
            // Without a parent class the name stays empty and does not match a named class, so the
            // node's own definition is kept.
            if (pParentClass != nullptr) {
                hr = CMetaClassRef(pParentClass).GetInternalName(bstrParentClass);
                if (FAILED(hr)) return LogFailed(L"GetMetaTreeNode", L"GetInternalName", hr);
            }
        }
        // A node that repeats its parent's class (an assembly in an assembly) takes what can appear
        // below it from its parent's definition.
        if (CStringHelper::BSTRCompare(bstrParentClass.m_str ? bstrParentClass.m_str : L"",
                                       bstrClass.m_str ? bstrClass.m_str : L"", 0) == 0)
            pAnswer = pParent;
    }
    hr = pAnswer->QueryInterface(__uuidof(IKrUIMetaTreeNode), reinterpret_cast<void**>(ppTreeNode));
    if (FAILED(hr)) return LogFailed(L"GetMetaTreeNode", L"QueryInterface", hr);
    return S_OK;
}

// Walks the definitions depth first and appends each class name once, a parent ahead of what lies
// below it: children A (with a child B) and C give A, B, C. The list is shared by all levels of
// the recursion, so a name found in one branch is not added again in another.
HRESULT CDlgSortByProp::ResuseGetMetaClass(IKrUIMetaTreeNode* pTreeNode, std::list<CComBSTR>& lstClass) {
    if (pTreeNode == nullptr) return E_POINTER;
    CComVariant varChildren;
    HRESULT hr = pTreeNode->get_all_child_nodes(&varChildren);
    if (FAILED(hr)) return LogFailed(L"ResuseGetMetaClass", L"get_all_child_nodes", hr);
    // CAdapt hides the address operator that CComPtr overloads, which containers may otherwise
    // trip over.
    std::list<CAdapt<CComPtr<IKrUIMetaWnd>>> lstChild;
    hr = CArrHelper::Var2List(varChildren, lstChild);
    if (FAILED(hr)) return LogFailed(L"ResuseGetMetaClass", L"Var2List", hr);
    for (auto& child : lstChild) {
        IKrMetaClassPtr pClass;
        hr = child.m_T->get_related_class(&pClass);
        if (FAILED(hr)) return LogFailed(L"ResuseGetMetaClass", L"get_related_class", hr);
        if (pClass == nullptr) continue;  // what hangs below a definition without class is not offered
        IKrMetaElementPtr pElement(pClass);
        CComBSTR bstrClass;
        hr = pElement->get_internal_name(&bstrClass);
        if (FAILED(hr)) return LogFailed(L"ResuseGetMetaClass", L"get_internal_name", hr);
        bool bKnown = false;
        for (const CComBSTR& bstrKnown : lstClass)
            if (CStringHelper::BSTRCompare(bstrKnown.m_str ? bstrKnown.m_str : L"",
                                           bstrClass.m_str ? bstrClass.m_str : L"", 0) == 0) {
                bKnown = true;
                break;
            }
        // A known class is not added again, but the walk still goes into this definition, since it
        // may have children that an earlier one of the same class lacked.
        if (!bKnown) lstClass.push_back(bstrClass);

        CComQIPtr<IKrUIMetaTreeNode> pChildNode(child.m_T);
        // A child that is no tree node has its class listed but is not searched further.
        if (!pChildNode) continue;
        hr = ResuseGetMetaClass(pChildNode, lstClass);
        if (FAILED(hr)) return LogFailed(L"ResuseGetMetaClass", L"ResuseGetMetaClass", hr);
    }
    return S_OK;
}

// Gives the internal name of the tree's definition, not a display text; the manager is asked to
// delete items under this name. The caller owns the returned string and should pass an empty
// variable.
HRESULT CDlgSortByProp::GetTreeName(BSTR* pName) {
    CComPtr<IKrUITreeView> pTreeView;
    HRESULT hr = m_pNode->get_tree(&pTreeView);
    if (FAILED(hr)) return LogFailed(L"GetTreeName", L"m_pNode->get_tree", hr);
    IKrUIWndPtr pWnd(pTreeView.p);
    IKrUIMetaWndPtr pMetaWnd;
    hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    if (FAILED(hr)) return LogFailed(L"GetTreeName", L"get_uimeta_wnd", hr);
    IKrMetaElementPtr pElement(pMetaWnd);
    hr = pElement->get_internal_name(pName);
    if (FAILED(hr)) return LogFailed(L"GetTreeName", L"get_internal_name", hr);
    return S_OK;
}

bool CDlgSortByProp::IsRowChecked(int nRow) const {
    CBCGPGridRow* pRow = m_wndGrid.GetRow(nRow);
    CBCGPGridItem* pCell = pRow != nullptr ? pRow->GetItem(kColSort) : nullptr;
    if (pCell == nullptr) return false;
    const _variant_t& value = pCell->GetValue();
    // Automation's true is -1, so the value is compared with VARIANT_FALSE and not with 1. A
    // missing row or cell and a value of another type count as not ticked.
    return value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE;
}

// A missing row or cell gives the same empty text as an unfilled cell, so CheckSortRules reports a
// ticked row in either case as incomplete.
CString CDlgSortByProp::CellText(int nRow, int nColumn) const {
    CBCGPGridRow* pRow = m_wndGrid.GetRow(nRow);
    CBCGPGridItem* pCell = pRow != nullptr ? pRow->GetItem(nColumn) : nullptr;
    if (pCell == nullptr) return CString();
    return CVariantHelper::VariantToString(pCell->GetValue());
}
