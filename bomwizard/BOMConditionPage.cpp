/*
 * Lets the user build a list of search conditions on a dialog page and keep such lists as named
 * XML files. Choosing a relation fills the target list and then rebuilds the property list; the
 * combo boxes carry raw pointers to objects that lists in the page keep alive. Adding combines the
 * chosen property entry, operator and value into a where clause, which goes to a list held by the
 * parent sheet, together with one line of display text. The expression box therefore mirrors the
 * sheet's list, and code that changes one must change the other. The button and combo box handlers
 * run inside Guarded, so deeper methods may throw COM errors as well as return failed results.
 */
#include "BOMConditionPage.h"

#include <GraphAccess.h>
#include <ListCodec.h>
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <VariantAid.h>
#include <XmlIo.h>
#include <afxfilefind.h>
#include <comdef.h>

#include "BOMOutputSheet.h"
#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/ListAutoClean.h"
#include "frame/ModalEntry.h"
#include "frame/PlatformError.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CBOMConditionPage, CBCGPPropertyPage)

BEGIN_MESSAGE_MAP(CBOMConditionPage, CBCGPPropertyPage)
ON_CBN_SELCHANGE(IDC_BOM_COND_RELATION, &CBOMConditionPage::OnSelchangeComboRelation)
ON_BN_CLICKED(IDC_BOM_COND_ADD, &CBOMConditionPage::OnBtnAdd)
ON_BN_CLICKED(IDC_BOM_COND_CLEAR, &CBOMConditionPage::OnBtnClear)
ON_BN_CLICKED(IDC_BOM_COND_DELETE, &CBOMConditionPage::OnBtnDelete)
ON_BN_CLICKED(IDC_BOM_COND_SAVE, &CBOMConditionPage::OnBtnSave)
ON_CBN_SELCHANGE(IDC_BOM_COND_SAVE_NAME, &CBOMConditionPage::OnSelchangeComboSave)
ON_CBN_SELCHANGE(IDC_BOM_COND_TARGET, &CBOMConditionPage::OnSelchangeComboTarget)
END_MESSAGE_MAP()

namespace {

const wchar_t* const kSource = L"BOMConditionPage";
// The methods return what this object's call yields, so logging a failed step and leaving the
// method are one statement.
const CFailedLog LogFailed(L"CBOMConditionPage");

void Show(HRESULT hr, int nLine) { ShowPlatformError(hr, kSource, nLine, MB_ICONINFORMATION); }

// Every condition on the page is relative to this class, and the handlers ask for its name again
// each time instead of keeping it. On failure strClass keeps its former value; a null name on
// success becomes an empty string.
HRESULT GetSearchClass(CString& strClass) {
    CComBSTR bstrClass;
    HRESULT hr =
        CMetaOverrideCfgMgr::Instance()->GetCurrentAppOverrideMetaClass(L"part", L"report", bstrClass);
    if (SUCCEEDED(hr)) strClass = bstrClass ? static_cast<LPCWSTR>(bstrClass) : L"";
    return hr;
}

// An unset BSTR becomes an empty string, so the results can be joined, compared and tested with
// IsEmpty without null checks.
CString Text(const CComBSTR& bstr) { return bstr ? CString(static_cast<LPCWSTR>(bstr)) : CString(); }

// Runs one handler's steps; an exception (a call through an empty interface, an XML failure the
// steps did not catch) is shown like any failed step and ends the handler.
template <class F>
void Guarded(int nLine, F&& steps) {
    // Steps end early in two ways: by showing a failed result and returning, which leaves only the
    // lambda, or by throwing, mostly through _com_issue_error. Nothing may escape from here,
    // because the callers are message handlers run by the framework.
    try {
        steps();
    } catch (_com_error& e) {
        Show(e.Error(), nLine);
    } catch (CException* e) {
        // MFC exceptions are thrown as pointers, so whoever catches one has to delete it.
        e->Delete();
        Show(E_FAIL, nLine);
    } catch (...) {
        Show(E_UNEXPECTED, nLine);
    }
}

// The operator terms in the order GetOpSymbol compares them, with their codes.
struct OpTerm {
    // Number of the glossary term that is shown to the user, 150 to 159.
    int nTerm;
    // Number that is put into the where clause and into saved files.
    LONG nCode;
};
// Codes follow neither the term numbers nor the positions in this table: term 150 has code 4, term
// 151 has code 5 and stands seventh, and code 6 does not occur. Saved condition files contain
// these codes, so changing one changes the meaning of existing files. If two terms had the same
// text, the earlier entry would win.
const OpTerm kOpSearchOrder[] = {{150, 4}, {152, 0}, {153, 1}, {154, 2}, {155, 3},
                                 {156, 7}, {151, 5}, {157, 8}, {158, 9}, {159, 10}};

}  // namespace

// --- CLinkClassProperty

CLinkClassProperty::CLinkClassProperty() : m_nType(-1) {}
CLinkClassProperty::~CLinkClassProperty() = default;

// --- The page: layout, state and start

CBOMConditionPage::CBOMConditionPage()
    : CBCGPPropertyPage(IDD_BOM_CONDITION, 0), m_nLogic(0), m_nLeftParenthesis(0), m_nRightParenthesis(0) {}

// The property entries are created with new and the combo box holds only copies of their pointers,
// so the list is their owner and has to be cleaned here.
CBOMConditionPage::~CBOMConditionPage() { CListAutoClean<CLinkClassProperty> clean(m_lstLinkClassProperty); }

INT_PTR CBOMConditionPage::DoModal() { return CModalEntry::DoModalPlain(*this); }

void CBOMConditionPage::DoDataExchange(CDataExchange* pDX) {
    CBCGPPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BOM_COND_SEARCH, m_cmbSearch);
    DDX_Control(pDX, IDC_BOM_COND_RELATION, m_cmbRelation);
    DDX_Control(pDX, IDC_BOM_COND_PROPERTY, m_cmbProperty);
    DDX_Control(pDX, IDC_BOM_COND_OPERATOR, m_cmbOperator);
    // The index within the radio group is used directly as the clause's logic code: 0 when the AND
    // button is set, which GetLogicOpTerm turns into term 160.
    DDX_Radio(pDX, IDC_BOM_COND_AND, m_nLogic);
    DDX_Text(pDX, IDC_BOM_COND_EXPRESSION, m_strExpression);
    // The selected index is used as the number of parentheses, so the entry at index n has to
    // stand for n of them. The same holds for the right side.
    DDX_CBIndex(pDX, IDC_BOM_COND_LEFT, m_nLeftParenthesis);
    DDX_Text(pDX, IDC_BOM_COND_VALUE, m_strValue);
    DDX_CBIndex(pDX, IDC_BOM_COND_RIGHT, m_nRightParenthesis);
    DDX_Control(pDX, IDC_BOM_COND_SAVE_NAME, m_cmbSave);
    // Takes the text of the combo box rather than an index, so a name that is not in the list yet
    // can be typed for saving.
    DDX_CBString(pDX, IDC_BOM_COND_SAVE_NAME, m_strSaveName);
    DDX_Control(pDX, IDC_BOM_COND_TARGET, m_cmbTarget);
}

// Throws instead of returning null, so callers use the result without a check. The page therefore
// works only as a child of a CBOMOutputSheet, and this has to be called where Guarded can catch
// the error.
CBOMOutputSheet* CBOMConditionPage::GetSheet() {
    CBOMOutputSheet* pSheet = DYNAMIC_DOWNCAST(CBOMOutputSheet, GetParent());
    if (pSheet == nullptr) _com_issue_error(E_POINTER);
    return pSheet;
}

// The steps build on each other, and the first failing one leaves the later boxes unfilled. The
// FALSE returned then does not close the page; for a dialog's start it only tells Windows not to
// set the default focus.
BOOL CBOMConditionPage::OnInitDialog() {
    CBCGPPropertyPage::OnInitDialog();
    EnableVisualManagerStyle(TRUE);
    BOOL bResult = FALSE;
    Guarded(97, [&] {
        CString strSearch;
        HRESULT hr = GetSearchClass(strSearch);
        if (FAILED(hr)) return Show(hr, 97);
        CMetaClassRef classRef;
        hr = classRef.Create(strSearch);
        if (FAILED(hr)) return Show(hr, 104);
        CComBSTR bstrDisplay;
        hr = classRef.GetDisplayName(bstrDisplay);
        if (FAILED(hr)) return Show(hr, 111);
        m_cmbSearch.InsertString(0, Text(bstrDisplay));
        m_cmbSearch.SetCurSel(0);
        {
            // The "no relation" entry has to stay at index 0, because the relation and target
            // handlers recognise it by that index and never read item data for it.
            CResourceHandleSwitch resourceSwitch;
            CString strNull;
            strNull.LoadString(IDS_BOM_COND_NULL);
            m_cmbRelation.InsertString(0, strNull);
        }
        CMetaCompositeLinkTreeRef treeRef;
        hr = treeRef.Create(1);
        if (FAILED(hr)) return Show(hr, 129);
        std::list<CMetaLinkRef> lstLink;
        hr = treeRef.GetNodeLinkBy(strSearch, 0, lstLink);
        if (FAILED(hr)) return Show(hr, 136);
        for (const CMetaLinkRef& link : lstLink) {
            CComBSTR bstrName;
            link.GetDisplayName(bstrName);
            const int nItem = m_cmbRelation.AddString(Text(bstrName));
            CComPtr<IKrMetaElement> pElement;
            if (IKrMetaLink* pLink = link.GetMetaLink()) {
                HRESULT hrQuery =
                    pLink->QueryInterface(__uuidof(IKrMetaElement), reinterpret_cast<void**>(&pElement));
                // An object without the interface is accepted and leaves pElement null. Any other
                // query error is thrown.
                if (FAILED(hrQuery) && hrQuery != E_NOINTERFACE) _com_issue_error(hrQuery);
            }
            // The page keeps the object alive as long as the entry points to it.
            if (pElement) m_lstRelationMeta.push_back(pElement);
            // The box stores the bare pointer without a reference. An entry whose pointer is null
            // is still listed, but choosing it raises E_POINTER in the handler.
            m_cmbRelation.SetItemDataPtr(nItem, pElement.p);
        }
        m_cmbOperator.ResetContent();
        // Term n goes to index n - 150, so 150 is first and 159 is at index 9. Adding a condition
        // reads the entry's text and not its index, so the codes do not depend on this order.
        for (int nTerm = 150; nTerm <= 159; ++nTerm)
            m_cmbOperator.InsertString(nTerm - 150, CGlossaryTable::GetTerm(nTerm, L""));
        hr = InitComboSave();
        if (FAILED(hr)) return Show(hr, 177);
        bResult = TRUE;
    });
    return bResult;
}

BOOL CBOMConditionPage::OnSetActive() {
    // Only the Next flag is passed, which leaves Back disabled on this page. The message is
    // posted, so the sheet handles it after the activation now in progress.
    if (CWnd* pParent = GetParent()) pParent->PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
    return CBCGPPropertyPage::OnSetActive();
}

// --- Operators, logic and display text

LONG CBOMConditionPage::GetOpSymbol(const CString& strText) {
    // Translates the text of an operator entry into its clause code, ignoring case. All ten terms
    // are fetched once up front and then looked up by term number: text equal to term 151 is found
    // in strTerms[1] and gives code 5. Text that matches no term gives -1.
    CString strTerms[10];
    for (int i = 0; i < 10; ++i) strTerms[i] = CGlossaryTable::GetTerm(150 + i, L"");
    for (const OpTerm& op : kOpSearchOrder)
        if (strText.CompareNoCase(strTerms[op.nTerm - 150]) == 0) return op.nCode;
    return -1;
}

CString CBOMConditionPage::GetOpTerm(LONG nCode) {
    // The reverse of GetOpSymbol. A code without an entry, such as 6 or -1, gives an empty string,
    // and the condition is then shown without an operator.
    for (const OpTerm& op : kOpSearchOrder)
        if (op.nCode == nCode) return CGlossaryTable::GetTerm(op.nTerm, L"");
    return CString();
}

CString CBOMConditionPage::GetLogicOpTerm(LONG nCode) {
    // Every code other than 0 gives term 161, so a saved file with an unusual value is still shown
    // with some logic word.
    return CGlossaryTable::GetTerm(nCode == 0 ? 160 : 161, L"");
}

HRESULT CBOMConditionPage::ParsetoStringByWhereClause(IKrDalWhereClause* pWhereClause, CString& strText) {
    const wchar_t* op = L"ParsetoStringByWhereClause";
    strText.Empty();
    if (pWhereClause == nullptr) return E_POINTER;
    SHORT nLeft = 0;
    HRESULT hr = pWhereClause->get_left_splitter_num(&nLeft);
    if (FAILED(hr)) return LogFailed(op, L"pWhereClause->get_left_splitter_num", hr);
    for (SHORT i = 0; i < nLeft; ++i) strText += L"(";
    strText += L" ";
    CComBSTR bstrClass, bstrRole, bstrProperty;
    if (FAILED(hr = pWhereClause->get_class_name(&bstrClass)))
        return LogFailed(op, L"pWhereClause->get_class_name", hr);
    if (FAILED(hr = pWhereClause->get_role_name(&bstrRole)))
        return LogFailed(op, L"pWhereClause->get_role_name", hr);
    if (FAILED(hr = pWhereClause->get_property_name(&bstrProperty)))
        return LogFailed(op, L"pWhereClause->get_property_name", hr);
    const CString strClass = Text(bstrClass), strRole = Text(bstrRole), strProperty = Text(bstrProperty);
    CString strSubject;
    CComBSTR bstrPropDisplay;
    // Neither class nor role: the property belongs to the search class itself, so the clause needs
    // no name for it and the class is looked up afresh.
    if (strClass.IsEmpty() && strRole.IsEmpty()) {
        CString strSearch;
        if (FAILED(hr = GetSearchClass(strSearch)))
            return LogFailed(op, L"CMetaOverrideCfgMgr::Instance()->GetCurrentAppOverrideMetaClass", hr);
        CMetaClassRef classRef;
        if (FAILED(hr = classRef.Create(strSearch))) return LogFailed(op, L"classRef.Create", hr);
        CComBSTR bstrDisplay;
        if (FAILED(hr = classRef.GetDisplayName(bstrDisplay)))
            return LogFailed(op, L"classRef.GetDisplayName", hr);
        CMetaPropertyRef propRef;
        if (FAILED(hr = classRef.GetProperty(strProperty, propRef)))
            return LogFailed(op, L"classRef.GetProperty", hr);
        if (FAILED(hr = propRef.GetDisplayName(bstrPropDisplay)))
            return LogFailed(op, L"propRef.GetDisplayName", hr);
        strSubject = Text(bstrDisplay) + L"." + Text(bstrPropDisplay);
    } else if (strRole.IsEmpty()) {
        // A class without a role: the name is that of the link, and the property is one of the
        // link's own.
        CMetaLinkRef linkRef;
        if (FAILED(hr = linkRef.Create(strClass))) return LogFailed(op, L"linkRef.Create", hr);
        CComBSTR bstrDisplay;
        if (FAILED(hr = linkRef.GetDisplayName(bstrDisplay)))
            return LogFailed(op, L"linkRef.GetDisplayName", hr);
        CMetaPropertyRef propRef;
        if (FAILED(hr = linkRef.GetProperty(strProperty, propRef)))
            return LogFailed(op, L"linkRef.GetProperty", hr);
        if (FAILED(hr = propRef.GetDisplayName(bstrPropDisplay)))
            return LogFailed(op, L"propRef.GetDisplayName", hr);
        strSubject = Text(bstrDisplay) + L"." + Text(bstrPropDisplay);
    } else {
        // Class and role together: the class is the chosen target and the role tells which end of
        // the link it stands at. Both are needed to find the link again.
        CMetaLinkRef linkRef;
        if (FAILED(hr = linkRef.Create(strClass, strRole))) return LogFailed(op, L"linkRef.Create", hr);
        CMetaClassRef classA, classB;
        CComBSTR bstrRoleA, bstrRoleB, bstrRoleADisplay, bstrRoleBDisplay;
        if (FAILED(hr = linkRef.GetNodeA(classA, bstrRoleA))) return LogFailed(op, L"linkRef.GetNodeA", hr);
        // The query constructor turns a failed query into a null pointer, so a link that is not a
        // relationship ends here with E_POINTER.
        CComQIPtr<IKrMetaRelationship> pLink(linkRef.GetMetaLink());
        if (!pLink) return LogFailed(op, L"pLink->get_roleA_display_name", E_POINTER);
        if (FAILED(hr = pLink->get_roleA_display_name(&bstrRoleADisplay)))
            return LogFailed(op, L"pLink->get_roleA_display_name", hr);
        if (FAILED(hr = pLink->get_roleB_display_name(&bstrRoleBDisplay)))
            return LogFailed(op, L"pLink->get_roleB_display_name", hr);
        if (FAILED(hr = linkRef.GetNodeB(classB, bstrRoleB))) return LogFailed(op, L"linkRef.GetNodeB", hr);
        CMetaPropertyRef propRef;
        CComBSTR bstrRoleDisplay;
        bool bFound = false;
        // The property is looked up in the class at the matching end and not in the target class
        // of the clause, because the property list was filled from that end too. End A is tried
        // first and wins if both roles have the same name.
        if (CStringHelper::BSTRCompare(Text(bstrRoleA), strRole, 0) == 0) {
            if (FAILED(hr = classA.GetProperty(strProperty, propRef)))
                return LogFailed(op, L"classA.GetProperty", hr);
            bstrRoleDisplay = bstrRoleADisplay;
            bFound = true;
        } else if (CStringHelper::BSTRCompare(Text(bstrRoleB), strRole, 0) == 0) {
            if (FAILED(hr = classB.GetProperty(strProperty, propRef)))
                return LogFailed(op, L"classB.GetProperty", hr);
            bstrRoleDisplay = bstrRoleBDisplay;
            bFound = true;
        }
        // If neither role matches, the subject stays empty and the rest of the line is still
        // built.
        if (bFound) {
            if (FAILED(hr = propRef.GetDisplayName(bstrPropDisplay)))
                return LogFailed(op, L"propRef.GetDisplayName", hr);
            strSubject = Text(bstrRoleDisplay) + L"." + Text(bstrPropDisplay);
        }
    }
    strText += strSubject;
    strText += L" ";
    LONG nOp = 0;
    if (FAILED(hr = pWhereClause->get_op_symbol(&nOp)))
        return LogFailed(op, L"pWhereClause->get_op_symbol", hr);
    strText += GetOpTerm(nOp);
    strText += L" ";
    CComVariant varValue;
    if (FAILED(hr = pWhereClause->get_op_value1(&varValue)))
        return LogFailed(op, L"pWhereClause->get_op_value1", hr);
    strText += CVariantHelper::VariantToString(varValue);
    strText += L" ";
    SHORT nRight = 0;
    if (FAILED(hr = pWhereClause->get_right_splitter_num(&nRight)))
        return LogFailed(op, L"pWhereClause->get_right_splitter_num", hr);
    for (SHORT i = 0; i < nRight; ++i) strText += L")";
    strText += L" ";
    LONG nLogic = 0;
    if (FAILED(hr = pWhereClause->get_logic_op_symbol(&nLogic)))
        return LogFailed(op, L"pWhereClause->get_logic_op_symbol", hr);
    // The logic word ends the line because it joins this condition to the next one. The last line
    // therefore shows one as well.
    strText += GetLogicOpTerm(nLogic);
    return S_OK;
}

HRESULT CBOMConditionPage::ParseCondition(CString& strText) {
    // Rebuilds the whole expression text from the sheet's list, one line for each clause in list
    // order. It stops at the first clause that cannot be rendered, leaving the lines made so far
    // in strText, so the caller has to discard the text on failure.
    strText.Empty();
    CBOMOutputSheet* pSheet = GetSheet();
    for (const auto& pClause : pSheet->m_lstWhereClause) {
        CString strLine;
        HRESULT hr = ParsetoStringByWhereClause(pClause, strLine);
        if (FAILED(hr)) return LogFailed(L"ParseCondition", L"ParsetoStringByWhereClause", hr);
        strText += strLine + L" \r\n";
    }
    return S_OK;
}

// --- Relation and target choice

BOOL CBOMConditionPage::IsSearchClassAtA(LPCWSTR pszClassA, LPCWSTR pszClassB, LPCWSTR pszSearchClass) {
    // Decides which end of a link the search class stands at; the other end then supplies targets
    // and properties. An exact name match is tested before any derivation, and A before B.
    const CString strA(pszClassA), strB(pszClassB);
    if (strA.CompareNoCase(pszSearchClass) == 0) return TRUE;
    if (strB.CompareNoCase(pszSearchClass) == 0) return FALSE;
    // An end whose class the search class derives from is the search class's end; of two such
    // ends the nearer (more derived) one.
    int bFromA = 0, bFromB = 0, bBFromA = 0;
    CMetaClassRef::IsDescendentOrSelfClass(pszClassA, pszSearchClass, bFromA);
    CMetaClassRef::IsDescendentOrSelfClass(pszClassB, pszSearchClass, bFromB);
    if (bFromA && bFromB) {
        // The first argument is the possible ancestor and the second the possible descendant. Take
        // end A "Item", end B "Part" derived from it, and a search class derived from "Part": both
        // earlier tests succeed, B is found to derive from A, so B is nearer and the result is
        // FALSE.
        CMetaClassRef::IsDescendentOrSelfClass(pszClassA, pszClassB, bBFromA);
        return bBFromA ? FALSE : TRUE;
    }
    if (bFromA) return TRUE;
    // Neither end: treated as if the search class stood at end B.
    return FALSE;
}

HRESULT CBOMConditionPage::GetLinkRole(const CComPtr<IKrMetaLink>& pLink, CString& strClassA,
                                       CString& strRoleA, CString& strRoleADisplayName, CString& strClassB,
                                       CString& strRoleB, CString& strRoleBDisplayName) {
    // Reads class name, role and role display name for both ends of a link. The strings are
    // complete only when the result is a success, since end A is already filled when end B fails.
    const wchar_t* op = L"GetLinkRole";
    if (!pLink) _com_issue_error(E_POINTER);
    CComPtr<IKrMetaRelationship> pKrMetaRelationship;
    HRESULT hr =
        pLink->QueryInterface(__uuidof(IKrMetaRelationship), reinterpret_cast<void**>(&pKrMetaRelationship));
    // A link that is not a relationship is passed back without a log entry, though the caller
    // still sees a failed result.
    if (hr == E_NOINTERFACE) return hr;
    if (FAILED(hr)) return LogFailed(op, L"pLink->QueryInterface", hr);
    // One body serves both ends, with bA choosing the getters, so that A and B are read in the
    // same way and every log text still names the real call.
    auto end = [&](bool bA, CString& strClass, CString& strRole, CString& strRoleDisplay) -> HRESULT {
        CComPtr<IKrMetaClass> pClass;
        HRESULT hrEnd =
            bA ? pKrMetaRelationship->get_classA(&pClass) : pKrMetaRelationship->get_classB(&pClass);
        if (FAILED(hrEnd))
            return LogFailed(op, bA ? L"pKrMetaRelationship->get_classA" : L"pKrMetaRelationship->get_classB",
                             hrEnd);
        // A successful getter may still deliver no class. That is thrown and not returned, so
        // callers need to run under Guarded.
        if (!pClass) _com_issue_error(E_POINTER);
        CComPtr<IKrMetaElement> pItrElement;
        hrEnd = pClass->QueryInterface(__uuidof(IKrMetaElement), reinterpret_cast<void**>(&pItrElement));
        if (hrEnd == E_NOINTERFACE) return hrEnd;
        if (FAILED(hrEnd))
            return LogFailed(op, bA ? L"pClassA->QueryInterface" : L"pClassB->QueryInterface", hrEnd);
        CComBSTR bstrName, bstrRole, bstrDisplay;
        if (FAILED(hrEnd = pItrElement->get_internal_name(&bstrName)))
            return LogFailed(op, L"pItrElement->get_internal_name", hrEnd);
        strClass = Text(bstrName);
        if (FAILED(hrEnd = bA ? pKrMetaRelationship->get_roleA(&bstrRole)
                              : pKrMetaRelationship->get_roleB(&bstrRole)))
            return LogFailed(op, bA ? L"pKrMetaRelationship->get_roleA" : L"pKrMetaRelationship->get_roleB",
                             hrEnd);
        strRole = Text(bstrRole);
        if (FAILED(hrEnd = bA ? pKrMetaRelationship->get_roleA_display_name(&bstrDisplay)
                              : pKrMetaRelationship->get_roleB_display_name(&bstrDisplay)))
            return LogFailed(op,
                             bA ? L"pKrMetaRelationship->get_roleA_display_name"
                                : L"pKrMetaRelationship->get_roleB_display_name",
                             hrEnd);
        strRoleDisplay = Text(bstrDisplay);
        return S_OK;
    };
    hr = end(true, strClassA, strRoleA, strRoleADisplayName);
    if (FAILED(hr)) return hr;
    return end(false, strClassB, strRoleB, strRoleBDisplayName);
}

HRESULT CBOMConditionPage::AddTargerByInternalName(const CString& strInternalName) {
    const wchar_t* op = L"AddTargerByInternalName";
    CMetaClassRef classRef;
    HRESULT hr = classRef.Create(strInternalName);
    if (FAILED(hr)) return LogFailed(op, L"classRef.Create", hr);
    CComBSTR bstrDisplay;
    if (FAILED(hr = classRef.GetDisplayName(bstrDisplay)))
        return LogFailed(op, L"classRef.GetDisplayName", hr);
    // InsertString at the end keeps the order of the calls even in a sorted box. The relation
    // handler relies on that when it selects index 0, the first class it added.
    const int nItem = m_cmbTarget.InsertString(m_cmbTarget.GetCount(), Text(bstrDisplay));
    CComPtr<IKrMetaElement> pElement;
    if (IKrMetaClass* pClass = classRef.GetMetaClass()) {
        HRESULT hrQuery =
            pClass->QueryInterface(__uuidof(IKrMetaElement), reinterpret_cast<void**>(&pElement));
        if (FAILED(hrQuery) && hrQuery != E_NOINTERFACE) _com_issue_error(hrQuery);
    }
    // The list holds the reference for the bare pointer stored in the entry below, so it may be
    // cleared only after the box has been emptied.
    if (pElement) m_lstTargetMeta.push_back(pElement);
    m_cmbTarget.SetItemDataPtr(nItem, pElement.p);
    return S_OK;
}

HRESULT CBOMConditionPage::GetAllTreeLinkDescendClassByLink(
    const CComPtr<IKrMetaLink>& pLink, BOOL bSearchClassIsA,
    std::list<CAdapt<CComPtr<IKrMetaClass>>>& lstClass) {
    // Collects the classes that can be a target: the far end's class first, then those of its
    // descendants that the tree link accepts together with the near class. With "Document" at the
    // far end and descendants "Drawing" and "Manual", of which only "Drawing" is accepted, the
    // list is "Document", "Drawing". Entries are appended, so the caller passes an empty list.
    const wchar_t* op = L"GetAllTreeLinkDescendClassByLink";
    if (!pLink) _com_issue_error(E_POINTER);
    CComQIPtr<IKrMetaRelationship> pRelationship(pLink.p);
    if (!pRelationship) _com_issue_error(E_POINTER);
    CComPtr<IKrMetaClass> pNear, pFar;
    HRESULT hr = S_OK;
    if (bSearchClassIsA) {
        if (FAILED(hr = pRelationship->get_classA(&pNear)))
            return LogFailed(op, L"pRelationship->get_classA", hr);
        if (FAILED(hr = pRelationship->get_classB(&pFar)))
            return LogFailed(op, L"pRelationship->get_classB", hr);
    } else {
        if (FAILED(hr = pRelationship->get_classB(&pNear)))
            return LogFailed(op, L"pRelationship->get_classB", hr);
        if (FAILED(hr = pRelationship->get_classA(&pFar)))
            return LogFailed(op, L"pRelationship->get_classA", hr);
    }
    if (!pFar) _com_issue_error(E_POINTER);
    // The far class is entered without asking the tree link, since the relation itself is defined
    // on it.
    lstClass.push_back(CAdapt<CComPtr<IKrMetaClass>>(pFar));
    CComPtr<IKrMetaTreeLink> pTreeLink;
    if (FAILED(hr = pLink->get_tree_link(&pTreeLink))) return LogFailed(op, L"pMetaLink->get_tree_link", hr);
    CComVariant varDescendants;
    if (FAILED(hr = pFar->get_descendent_class(&varDescendants)))
        return LogFailed(op, L"pClass->get_descendent_class", hr);
    std::list<CAdapt<CComPtr<IKrMetaClass>>> lstDescendant;
    if (FAILED(hr = CArrHelper::Var2List(varDescendants, lstDescendant)))
        return LogFailed(op, L"CArrHelper::Var2List", hr);
    for (auto& descendant : lstDescendant) {
        // Tested inside the loop because the tree link is needed only when there is a descendant
        // to check.
        if (!pTreeLink) _com_issue_error(E_POINTER);
        CComVariant varFirst, varSecond, varThird;
        // The call expects end A before end B, so the near class moves to the second place when
        // the search class stands at B.
        IKrMetaClass* pClassA = bSearchClassIsA ? pNear.p : descendant.m_T.p;
        IKrMetaClass* pClassB = bSearchClassIsA ? descendant.m_T.p : pNear.p;
        if (FAILED(hr = pTreeLink->is_in_tree_link(pClassA, pClassB, &varFirst, &varSecond, &varThird)))
            return LogFailed(op, L"pTreeLink->is_in_tree_link", hr);
        // Only the first of the three results decides; the other two are not read.
        if (CVariantHelper::VariantToBool(varFirst)) lstClass.push_back(descendant);
    }
    return S_OK;
}

void CBOMConditionPage::OnSelchangeComboRelation() {
    Guarded(241, [&] { ExeSelchangeComboRelation(); });
}

void CBOMConditionPage::ExeSelchangeComboRelation() {
    const int nSel = m_cmbRelation.GetCurSel();
    // No selection means nothing to rebuild, and the target and property lists keep their content.
    if (nSel == CB_ERR) return;
    CString strSearch;
    HRESULT hr = GetSearchClass(strSearch);
    if (FAILED(hr)) return Show(hr, 206);
    // The box is emptied before the list, so no entry is left pointing to an element whose
    // reference has been released.
    m_cmbTarget.ResetContent();
    m_lstTargetMeta.clear();
    if (nSel == 0) {
        if (FAILED(hr = AddTargerByInternalName(strSearch))) return Show(hr, 219);
    } else {
        CComQIPtr<IKrMetaLink> pLink(static_cast<IKrMetaElement*>(m_cmbRelation.GetItemDataPtr(nSel)));
        // Also reached when the entry carries no pointer at all, as can happen when the page was
        // filled.
        if (!pLink) _com_issue_error(E_POINTER);
        CString strClassA, strRoleA, strRoleADisplay, strClassB, strRoleB, strRoleBDisplay;
        hr = GetLinkRole(CComPtr<IKrMetaLink>(pLink.p), strClassA, strRoleA, strRoleADisplay, strClassB,
                         strRoleB, strRoleBDisplay);
        if (FAILED(hr)) return Show(hr, 241);
        // With the same class at both ends no end can be singled out by its class, so the search
        // class itself is the only target.
        if (strClassA.CompareNoCase(strClassB) == 0) {
            if (FAILED(hr = AddTargerByInternalName(strSearch))) return Show(hr, 250);
        } else {
            const BOOL bSearchClassIsA = IsSearchClassAtA(strClassA, strClassB, strSearch);
            std::list<CAdapt<CComPtr<IKrMetaClass>>> lstClass;
            hr = GetAllTreeLinkDescendClassByLink(CComPtr<IKrMetaLink>(pLink.p), bSearchClassIsA, lstClass);
            if (FAILED(hr)) return Show(hr, 273);
            for (auto& cls : lstClass) {
                CComQIPtr<IKrMetaElement> pElement(cls.m_T.p);
                if (!pElement) _com_issue_error(E_POINTER);
                CComBSTR bstrName;
                if (FAILED(hr = pElement->get_internal_name(&bstrName))) return Show(hr, 284);
                if (FAILED(hr = AddTargerByInternalName(Text(bstrName)))) return Show(hr, 291);
            }
        }
    }
    // Setting the selection from code sends no change message, so the target handler's work has to
    // be called directly to refresh the properties.
    m_cmbTarget.SetCurSel(0);
    ExeSelchangeComboTarget();
}

// --- Property choice

void CBOMConditionPage::InsertPropertyEntry(const CString& strText, int nType,
                                            const CComPtr<IKrMetaElement>& pLink,
                                            const CComPtr<IKrMetaProperty>& pProperty) {
    // Every entry goes in at index 0, so the box shows them in reverse order of the calls, and a
    // link's own properties, which are added last, come out on top. The item data moves along with
    // its entry.
    const int nItem = m_cmbProperty.InsertString(0, strText);
    auto* pItem = new CLinkClassProperty;
    // Kinds: 0 is a property of the class at end A, 1 of the class at end B, 2 of the link itself
    // and 3 of the search class. SetWhereClauseByLinkClassProperty depends on these numbers.
    pItem->m_nType = nType;
    pItem->m_pLink = pLink;
    pItem->m_pProperty = pProperty;
    // From here the list owns the entry; the box gets a second, bare pointer to it.
    m_lstLinkClassProperty.push_back(pItem);
    m_cmbProperty.SetItemDataPtr(nItem, pItem);
}

void CBOMConditionPage::OnSelchangeComboTarget() {
    Guarded(1520, [&] { ExeSelchangeComboTarget(); });
}

void CBOMConditionPage::ExeSelchangeComboTarget() {
    // The entries' pointers must leave the box before the objects behind them are cleaned up. The
    // new list depends on the chosen relation only; the selected target is not read here.
    m_cmbProperty.ResetContent();
    { CListAutoClean<CLinkClassProperty> clean(m_lstLinkClassProperty); }
    CString strSearch;
    HRESULT hr = GetSearchClass(strSearch);
    if (FAILED(hr)) return Show(hr, 1520);
    const int nRelation = m_cmbRelation.GetCurSel();
    if (nRelation == CB_ERR) return;
    if (nRelation == 0) {
        // The result can be ignored because the method shows its own errors.
        AddPropOfSearchClass(strSearch);
        return;
    }
    CComPtr<IKrMetaElement> pLink(static_cast<IKrMetaElement*>(m_cmbRelation.GetItemDataPtr(nRelation)));
    CComQIPtr<IKrMetaLink> pMetaLink(pLink.p);
    if (!pMetaLink) _com_issue_error(E_POINTER);
    CString strClassA, strRoleA, strRoleADisplay, strClassB, strRoleB, strRoleBDisplay;
    hr = GetLinkRole(CComPtr<IKrMetaLink>(pMetaLink.p), strClassA, strRoleA, strRoleADisplay, strClassB,
                     strRoleB, strRoleBDisplay);
    if (FAILED(hr)) return Show(hr, 1595);
    if (strClassA.CompareNoCase(strClassB) == 0) {
        // Both ends have the same class and thus the same properties, so end A is taken by
        // convention and its role goes into the clause.
        if (FAILED(hr = AddPropByLinkClass(pLink, TRUE))) return Show(hr, 1604);
    } else {
        // The far end's properties: the end the target list offers its classes from.
        const BOOL bSearchClassIsA = IsSearchClassAtA(strClassA, strClassB, strSearch);
        // The flag asks for end A, so it is the opposite of where the search class stands: search
        // class at A gives FALSE and therefore the properties of end B.
        if (FAILED(hr = AddPropByLinkClass(pLink, bSearchClassIsA ? FALSE : TRUE))) return Show(hr, 1626);
    }
    AddPropOfLinkItself(pLink);
}

// Fills the box for the "no relation" choice. Errors are shown here and not left to the caller,
// unlike in AddPropByLinkClass, and entries made before a failure stay in the box.
HRESULT CBOMConditionPage::AddPropOfSearchClass(const CString& strSearch) {
    CMetaClassRef classRef;
    HRESULT hr = classRef.Create(strSearch);
    if (FAILED(hr)) {
        Show(hr, 1531);
        return hr;
    }
    CComBSTR bstrClassDisplay;
    classRef.GetDisplayName(bstrClassDisplay);
    std::list<CMetaPropertyRef> lstProperty;
    if (FAILED(hr = classRef.GetAllProperty(lstProperty))) {
        Show(hr, 1546);
        return hr;
    }
    for (const CMetaPropertyRef& prop : lstProperty) {
        CComBSTR bstrName;
        prop.GetInternalName(bstrName);
        // Properties that IsInterProperty reports are not offered. The other two fill methods
        // apply the same test.
        if (classRef.IsInterProperty(Text(bstrName))) continue;
        CComBSTR bstrDisplay;
        if (FAILED(hr = prop.GetDisplayName(bstrDisplay))) {
            Show(hr, 1562);
            return hr;
        }
        // Kind 3 needs no link, so the entry is made with an empty one.
        InsertPropertyEntry(Text(bstrClassDisplay) + L"." + Text(bstrDisplay), 3, CComPtr<IKrMetaElement>(),
                            CComPtr<IKrMetaProperty>(prop.GetMetaProperty()));
    }
    return S_OK;
}

// The link object is used in two roles here: as an element for its display name and as a class for
// its own properties. If it does not offer the class interface, the error is shown and the end
// class's properties already in the box remain.
HRESULT CBOMConditionPage::AddPropOfLinkItself(const CComPtr<IKrMetaElement>& pLink) {
    CComPtr<IKrMetaClass> pLinkClass;
    HRESULT hr = pLink->QueryInterface(__uuidof(IKrMetaClass), reinterpret_cast<void**>(&pLinkClass));
    if (FAILED(hr)) {
        Show(hr, 1638);
        return hr;
    }
    CMetaClassRef linkClassRef(pLinkClass);
    CComBSTR bstrLinkDisplay;
    if (FAILED(hr = pLink->get_display_name(&bstrLinkDisplay))) {
        Show(hr, 1648);
        return hr;
    }
    CComVariant varProperties;
    if (FAILED(hr = pLinkClass->get_all_properties(&varProperties))) {
        Show(hr, 1655);
        return hr;
    }
    std::list<CAdapt<CComPtr<IKrMetaProperty>>> lstProperty;
    if (FAILED(hr = CArrHelper::Var2List(varProperties, lstProperty))) {
        Show(hr, 1662);
        return hr;
    }
    for (auto& prop : lstProperty) {
        CComQIPtr<IKrMetaElement> pPropEle(prop.m_T.p);
        if (!pPropEle) _com_issue_error(E_POINTER);
        CComBSTR bstrName, bstrDisplay;
        if (FAILED(hr = pPropEle->get_internal_name(&bstrName))) {
            Show(hr, 1673);
            return hr;
        }
        if (linkClassRef.IsInterProperty(Text(bstrName))) continue;
        if (FAILED(hr = pPropEle->get_display_name(&bstrDisplay))) {
            Show(hr, 1684);
            return hr;
        }
        // The link is kept in the entry because its internal name becomes the class name of the
        // clause.
        InsertPropertyEntry(Text(bstrLinkDisplay) + L"." + Text(bstrDisplay), 2, pLink, prop.m_T);
    }
    return S_OK;
}

// Offers the properties of the class at one end of the link, the A end when bRoleA is set.
// Failures are logged and returned, and the target handler shows them.
HRESULT CBOMConditionPage::AddPropByLinkClass(const CComPtr<IKrMetaElement>& pLink, BOOL bRoleA) {
    const wchar_t* op = L"AddPropByLinkClass";
    if (!pLink) _com_issue_error(E_POINTER);
    CComPtr<IKrMetaRelationship> pKrMetaRelationship;
    HRESULT hr =
        pLink->QueryInterface(__uuidof(IKrMetaRelationship), reinterpret_cast<void**>(&pKrMetaRelationship));
    if (FAILED(hr)) return LogFailed(op, L"pLink->QueryInterface", hr);
    CComPtr<IKrMetaClass> pClass;
    CComBSTR bstrRoleDisplay;
    if (bRoleA) {
        // Class and role name have to come from the same end, since the entry's kind later selects
        // the role again.
        if (FAILED(hr = pKrMetaRelationship->get_classA(&pClass)))
            return LogFailed(op, L"pKrMetaRelationship->get_classA", hr);
        if (FAILED(hr = pKrMetaRelationship->get_roleA_display_name(&bstrRoleDisplay)))
            return LogFailed(op, L"pKrMetaRelationship->get_roleA_display_nam", hr);
    } else {
        if (FAILED(hr = pKrMetaRelationship->get_classB(&pClass)))
            return LogFailed(op, L"pKrMetaRelationship->get_classB", hr);
        if (FAILED(hr = pKrMetaRelationship->get_roleB_display_name(&bstrRoleDisplay)))
            return LogFailed(op, L"pKrMetaRelationship->get_roleB_display_name", hr);
    }
    if (!pClass) _com_issue_error(E_POINTER);
    CMetaClassRef classRef(pClass);
    CComVariant varProperties;
    if (FAILED(hr = pClass->get_all_properties(&varProperties)))
        return LogFailed(op, L"pClass->get_all_properties", hr);
    std::list<CAdapt<CComPtr<IKrMetaProperty>>> lstProperty;
    if (FAILED(hr = CArrHelper::Var2List(varProperties, lstProperty)))
        return LogFailed(op, L"CArrHelper::Var2List", hr);
    for (auto& prop : lstProperty) {
        CComQIPtr<IKrMetaElement> pPropEle(prop.m_T.p);
        if (!pPropEle) _com_issue_error(E_POINTER);
        CComBSTR bstrName, bstrDisplay;
        if (FAILED(hr = pPropEle->get_internal_name(&bstrName)))
            return LogFailed(op, L"pPropEle->get_internal_name", hr);
        if (classRef.IsInterProperty(Text(bstrName))) continue;
        if (FAILED(hr = pPropEle->get_display_name(&bstrDisplay)))
            return LogFailed(op, L"pPropEle->get_display_name", hr);
        // The role's display name stands in front of the property and not the class's, which keeps
        // the two ends of a link distinguishable. ParsetoStringByWhereClause builds its subject
        // the same way.
        InsertPropertyEntry(Text(bstrRoleDisplay) + L"." + Text(bstrDisplay), bRoleA ? 0 : 1, pLink,
                            prop.m_T);
    }
    return S_OK;
}

HRESULT CBOMConditionPage::SetWhereClauseByLinkClassProperty(const CLinkClassProperty& item,
                                                             const CComPtr<IKrMetaClass>& pTargetClass,
                                                             const CComPtr<IKrDalWhereClause>& pWhereClause) {
    // Stores in the clause where its property lives. The combination of class and role that
    // results is the only record of the entry's kind, both for display and in a saved file, so the
    // cases here and the branches in ParsetoStringByWhereClause must agree.
    const wchar_t* op = L"SetWhereClauseByLinkClassProperty";
    HRESULT hr = S_OK;
    switch (item.m_nType) {
        case 0:
        case 1:
            hr = SetWhereClauseByLinkClassPropertyClass(pWhereClause, item, item.m_nType == 0, pTargetClass);
            if (FAILED(hr)) return LogFailed(op, L"SetWhereClauseByLinkClassPropertyClass", hr);
            return S_OK;
        case 2: {
            if (!item.m_pLink) _com_issue_error(E_POINTER);
            CComBSTR bstrName;
            if (FAILED(hr = item.m_pLink->get_internal_name(&bstrName)))
                return LogFailed(op, L"pEleLink->get_internal_name", hr);
            // No role is set on purpose: a class name alone is what marks a property of the link
            // itself.
            if (FAILED(hr = pWhereClause->put_class_name(bstrName)))
                return LogFailed(op, L"pWhereClause->put_class_name", hr);
            return S_OK;
        }
        // Kind 3 sets neither name, which is read back as a property of the search class. An entry
        // left at its initial kind -1 is treated the same.
        default:
            return S_OK;
    }
}

HRESULT CBOMConditionPage::SetWhereClauseByLinkClassPropertyClass(
    const CComPtr<IKrDalWhereClause>& pWhereClause, const CLinkClassProperty& item, BOOL bRoleA,
    const CComPtr<IKrMetaClass>& pTargetClass) {
    // The role comes from the relation but the class from the chosen target, which can be a
    // descendant of the class at that end. This narrows the condition to the chosen class while
    // the role still identifies the relation.
    const wchar_t* op = L"SetWhereClauseByLinkClassPropertyClass";
    CComQIPtr<IKrMetaRelationship> pRel(item.m_pLink.p);
    if (!pRel) _com_issue_error(E_POINTER);
    CComBSTR bstrRole;
    HRESULT hr = bRoleA ? pRel->get_roleA(&bstrRole) : pRel->get_roleB(&bstrRole);
    if (FAILED(hr)) return LogFailed(op, bRoleA ? L"pRel->get_roleA" : L"pRel->get_roleB", hr);
    // Without a target (a failed change of relation emptied the targets) the clause has no class.
    CComQIPtr<IKrMetaElement> pEleClass(pTargetClass.p);
    if (!pEleClass) return LogFailed(op, L"pEleClass->get_internal_name", E_POINTER);
    CComBSTR bstrClass;
    if (FAILED(hr = pEleClass->get_internal_name(&bstrClass)))
        return LogFailed(op, L"pEleClass->get_internal_name", hr);
    if (FAILED(hr = pWhereClause->put_class_name(bstrClass)))
        return LogFailed(op, L"pWhereClause->put_class_name", hr);
    if (FAILED(hr = pWhereClause->put_role_name(bstrRole)))
        return LogFailed(op, L"pWhereClause->put_role_name", hr);
    return S_OK;
}

// --- Adding and clearing conditions

void CBOMConditionPage::OnBtnAdd() {
    Guarded(338, [&] { ExeBtnAdd(); });
}

void CBOMConditionPage::ExeBtnAdd() {
    // Brings the input into the members first: logic, parentheses and value are read below, and
    // the new line is appended to the text now in the expression box.
    UpdateData(TRUE);
    const int nProperty = m_cmbProperty.GetCurSel();
    if (nProperty == CB_ERR) return;
    auto* pItem = static_cast<CLinkClassProperty*>(m_cmbProperty.GetItemDataPtr(nProperty));
    const int nOperator = m_cmbOperator.GetCurSel();
    if (nOperator == CB_ERR) return;
    if (pItem == nullptr) _com_issue_error(E_POINTER);
    CString strOperator;
    m_cmbOperator.GetLBText(nOperator, strOperator);
    // The operator is found by its text, so what counts is the term shown and not the position in
    // the box.
    const LONG nOp = GetOpSymbol(strOperator);
    CComPtr<IKrDalWhereClause> pWhereClause;
    HRESULT hr = pWhereClause.CoCreateInstance(CLSID_KrDalWhereClause);
    if (FAILED(hr)) return Show(hr, 338);
    if (FAILED(hr = pWhereClause->put_left_splitter_num(static_cast<SHORT>(m_nLeftParenthesis))))
        return Show(hr, 344);
    if (FAILED(hr = pWhereClause->put_right_splitter_num(static_cast<SHORT>(m_nRightParenthesis))))
        return Show(hr, 350);
    if (FAILED(hr = pWhereClause->put_logic_op_symbol(m_nLogic))) return Show(hr, 356);
    if (FAILED(hr = pWhereClause->put_op_symbol(nOp))) return Show(hr, 362);
    CComPtr<IKrMetaClass> pTargetClass;
    const int nTarget = m_cmbTarget.GetCurSel();
    // A missing target is no error yet, because properties of the link or of the search class do
    // not need one. For kinds 0 and 1 the next call fails without it.
    if (nTarget != CB_ERR) {
        if (auto* pTarget = static_cast<IKrMetaElement*>(m_cmbTarget.GetItemDataPtr(nTarget))) {
            HRESULT hrQuery =
                pTarget->QueryInterface(__uuidof(IKrMetaClass), reinterpret_cast<void**>(&pTargetClass));
            if (FAILED(hrQuery) && hrQuery != E_NOINTERFACE) _com_issue_error(hrQuery);
        }
    }
    if (FAILED(hr = SetWhereClauseByLinkClassProperty(*pItem, pTargetClass, pWhereClause)))
        return Show(hr, 375);
    CComQIPtr<IKrMetaElement> pPropEle(pItem->m_pProperty.p);
    if (!pPropEle) _com_issue_error(E_POINTER);
    CComBSTR bstrProperty;
    if (FAILED(hr = pPropEle->get_internal_name(&bstrProperty))) return Show(hr, 386);
    if (FAILED(hr = pWhereClause->put_property_name(bstrProperty))) return Show(hr, 392);
    // The value is always stored as text, whatever the type of the property. Loading from a file
    // does the same, so typed and loaded conditions are alike.
    CComVariant varValue(m_strValue.GetString());
    if (FAILED(hr = pWhereClause->put_op_value1(&varValue))) return Show(hr, 403);
    // The line first: a clause whose text cannot be made is not added, so that the list and the
    // expression box always show the same conditions.
    CString strLine;
    if (FAILED(hr = ParsetoStringByWhereClause(pWhereClause, strLine))) return Show(hr, 415);
    GetSheet()->m_lstWhereClause.push_back(pWhereClause);
    m_strExpression += strLine + L"\r\n";
    UpdateData(FALSE);
}

void CBOMConditionPage::OnBtnClear() {
    Guarded(0, [&] {
        // Read before writing: UpdateData(FALSE) below writes back every field, and without this
        // call it would undo what was typed into the value or name boxes since the last exchange.
        UpdateData(TRUE);
        m_strExpression.Empty();
        GetSheet()->m_lstWhereClause.clear();
        UpdateData(FALSE);
    });
}

// --- Saved query conditions

BOOL CBOMConditionPage::IsValidSaveName(const CString& strName) {
    // The name becomes part of a file path, so separators, the drive colon and ".." are refused,
    // as they could lead out of the folder of saved sets. A single dot is fine: "a.b" is accepted,
    // "a..b" is not.
    if (strName.IsEmpty()) return FALSE;
    if (strName.FindOneOf(L"\\/:") >= 0) return FALSE;
    return strName.Find(L"..") < 0;
}

BOOL CBOMConditionPage::GetSavePath(const CString& strName, CString& strPath, int nLine) {
    // Turns a set's name into its file path: "steel" gives the file steel.cbom in the bufdata
    // folder below the application's configuration folder. The name is checked here as well,
    // because names taken from the list come in without an earlier check.
    if (!IsValidSaveName(strName)) {
        CResourceHandleSwitch resourceSwitch;
        QELUIMsgBox(IDS_BOM_COND_BAD_NAME, MB_ICONWARNING);
        return FALSE;
    }
    CString strFolder;
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strFolder);
    if (FAILED(hr)) {
        // An nLine of 0 asks for silence when the folder cannot be found. The warning about a bad
        // name is shown in either case.
        if (nLine > 0) Show(hr, nLine);
        return FALSE;
    }
    strPath = strFolder + L"\\bufdata\\" + strName + L".cbom";
    return TRUE;
}

// Offers the names of the saved sets without reading the files. If the folder does not exist yet,
// nothing is found and the list stays empty, which counts as success.
HRESULT CBOMConditionPage::InitComboSave() {
    CString strFolder;
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strFolder);
    if (FAILED(hr)) return LogFailed(L"InitComboSave", L"CSystemPathHelper::GetApplicationConfigPath", hr);
    CFileFind finder;
    BOOL bMore = finder.FindFile(strFolder + L"\\bufdata\\*.cbom");
    while (bMore) {
        // FindNextFile has to run before the finder's data can be read, and it returns 0 for the
        // last file although that file is valid. The flag is therefore tested only after the body
        // has used the file.
        bMore = finder.FindNextFile();
        if (finder.IsDots() || finder.IsDirectory()) continue;
        CString strName = finder.GetFilePath();
        // Cuts the path down to the name: the part after the last backslash, then everything
        // before the last dot. A path ending in "\a.b.cbom" gives "a.b.cbom" and then "a.b", the
        // same name that GetSavePath turns back into this path.
        strName = strName.Mid(strName.ReverseFind(L'\\') + 1);
        const int nDot = strName.ReverseFind(L'.');
        if (nDot >= 0) strName = strName.Left(nDot);
        m_cmbSave.AddString(strName);
    }
    finder.Close();
    return S_OK;
}

void CBOMConditionPage::OnBtnSave() {
    Guarded(942, [&] { ExeBtnSave(); });
}

void CBOMConditionPage::ExeBtnSave() {
    UpdateData(TRUE);
    // Without a name there is nothing to save to, and the click is ignored without a message.
    if (m_strSaveName.IsEmpty()) return;
    if (!IsValidSaveName(m_strSaveName)) {
        CResourceHandleSwitch resourceSwitch;
        QELUIMsgBox(IDS_BOM_COND_BAD_NAME, MB_ICONWARNING);
        return;
    }
    if (m_cmbSave.FindString(0, m_strSaveName) == CB_ERR) m_cmbSave.AddString(m_strSaveName);
    CString strPath;
    if (!GetSavePath(m_strSaveName, strPath, 932)) return;
    // The folder of the saved sets is made with the first set.
    ::CreateDirectoryW(strPath.Left(strPath.ReverseFind(L'\\')), NULL);
    // The result of making the folder is not tested, because the call also fails when the folder
    // already exists. A folder that is really missing shows up when the file is saved.
    HRESULT hr = SaveCondition(strPath);
    if (FAILED(hr)) Show(hr, 942);
}

HRESULT CBOMConditionPage::SaveCondition(const CString& strPath) {
    UpdateData(TRUE);
    return WriteConditionFile(strPath, GetSheet()->m_lstWhereClause);
}

HRESULT CBOMConditionPage::WriteConditionFile(const CString& strPath,
                                              const std::list<CComPtr<IKrDalWhereClause>>& lstWhereClause) {
    // Writes one "condition_item" per clause below "query" and "condition", in list order, with
    // all values as attributes. ReadConditionFile looks the attributes up by the same names, so
    // both methods have to change together. The file is touched only by the final Save, so a
    // getter that fails earlier leaves an existing file as it was.
    const wchar_t* op = L"SaveCondition";
    try {
        CXmlWriter writer;
        writer.WriteStartDocument();
        writer.WriteStartElement(L"query");
        writer.WriteStartElement(L"condition");
        for (const auto& pClause : lstWhereClause) {
            writer.WriteStartElement(L"condition_item");
            SHORT nShort = 0;
            LONG nLong = 0;
            CComBSTR bstr;
            HRESULT hr = pClause->get_left_splitter_num(&nShort);
            if (FAILED(hr)) return LogFailed(op, L"pWhereClause->get_left_splitter_num", hr);
            writer.WriteAttributeString(L"left_parentheses_num", L2S(nShort));
            if (FAILED(hr = pClause->get_class_name(&bstr)))
                return LogFailed(op, L"pWhereClause->get_class_name", hr);
            writer.WriteAttributeString(L"class_name", Text(bstr));
            // Frees the previous string before the variable is handed out again; the getter
            // overwrites the pointer and the old string would be lost.
            bstr.Empty();
            if (FAILED(hr = pClause->get_role_name(&bstr)))
                return LogFailed(op, L"pWhereClause->get_role_name", hr);
            writer.WriteAttributeString(L"class_role", Text(bstr));
            bstr.Empty();
            if (FAILED(hr = pClause->get_property_name(&bstr)))
                return LogFailed(op, L"pWhereClause->get_property_name", hr);
            writer.WriteAttributeString(L"property_name", Text(bstr));
            if (FAILED(hr = pClause->get_op_symbol(&nLong)))
                return LogFailed(op, L"pWhereClause->get_op_symbol", hr);
            // The code is stored and not the term, so a saved set does not depend on the
            // glossary's wording.
            writer.WriteAttributeString(L"condition_op", L2S(nLong));
            CComVariant varValue;
            if (FAILED(hr = pClause->get_op_value1(&varValue)))
                return LogFailed(op, L"pWhereClause->get_op_value1", hr);
            CComVariant varText;
            // Attributes hold text, so a value of another type is converted. A value that has no
            // text form ends the save with the conversion's error.
            if (varValue.vt == VT_BSTR) {
                varText = varValue;
            } else if (FAILED(hr = VariantChangeType(&varText, &varValue, 0, VT_BSTR))) {
                return LogFailed(op, L"pWhereClause->get_op_value1", hr);
            }
            // A BSTR variant may hold a null pointer, which stands for an empty string.
            writer.WriteAttributeString(L"condition_val", varText.bstrVal ? varText.bstrVal : L"");
            if (FAILED(hr = pClause->get_right_splitter_num(&nShort)))
                return LogFailed(op, L"pWhereClause->get_right_splitter_num", hr);
            writer.WriteAttributeString(L"right_parentheses_num", L2S(nShort));
            if (FAILED(hr = pClause->get_logic_op_symbol(&nLong)))
                return LogFailed(op, L"pWhereClause->get_logic_op_symbol", hr);
            writer.WriteAttributeString(L"logic_op", L2S(nLong));
            writer.WriteEndElement();
        }
        writer.WriteEndElement();
        writer.WriteEndElement();
        writer.WriteEndDocument();
        writer.Save(strPath);
    } catch (CXmlException* e) {
        // The file could not be written: the message names it; the old file stays as it was.
        e->ReportError(MB_ICONINFORMATION);
        e->Delete();
        // Tells the caller that the save failed and that the user has already seen the message.
        return E_PLM_SHOWN;
    }
    return S_OK;
}

void CBOMConditionPage::OnBtnDelete() {
    Guarded(0, [&] { ExeBtnDelete(); });
}

void CBOMConditionPage::ExeBtnDelete() {
    UpdateData(TRUE);
    // Only a set selected in the list can be deleted; a name that was merely typed leaves this at
    // CB_ERR and no file is touched.
    const int nSel = m_cmbSave.GetCurSel();
    if (nSel != CB_ERR) {
        if (!IsValidSaveName(m_strSaveName)) {
            CResourceHandleSwitch resourceSwitch;
            QELUIMsgBox(IDS_BOM_COND_BAD_NAME, MB_ICONWARNING);
            return;
        }
        m_cmbSave.DeleteString(nSel);
        CString strPath;
        // Passing 0 keeps a failed folder lookup silent.
        if (!GetSavePath(m_strSaveName, strPath, 0)) return;
        ::DeleteFileW(strPath);
    }
    UpdateData(FALSE);
    // Selecting from code sends no change message, so the next set is shown by name but not
    // loaded. The current conditions and the expression stay as they are.
    m_cmbSave.SetCurSel(0);
}

void CBOMConditionPage::OnSelchangeComboSave() {
    Guarded(1180, [&] { ExeSelchangeComboSave(); });
}

void CBOMConditionPage::ExeSelchangeComboSave() {
    const int nSel = m_cmbSave.GetCurSel();
    if (nSel == CB_ERR) return;
    CString strName;
    // The name is taken from the list, because while the change message is handled the box's edit
    // text can still be the previous one.
    m_cmbSave.GetLBText(nSel, strName);
    CString strPath;
    if (!GetSavePath(strName, strPath, 1163)) return;
    CBOMOutputSheet* pSheet = GetSheet();
    // What was shown before comes back when the set cannot be loaded.
    const std::list<CComPtr<IKrDalWhereClause>> lstBefore = pSheet->m_lstWhereClause;
    const CString strExpressionBefore = m_strExpression, strSaveNameBefore = m_strSaveName;
    // Puts back only the sheet's list and the members. That is enough, since UpdateData(FALSE) has
    // not run at that point and the controls still show the old state.
    auto restore = [&] {
        pSheet->m_lstWhereClause = lstBefore;
        m_strExpression = strExpressionBefore;
        m_strSaveName = strSaveNameBefore;
    };
    m_strSaveName = strName;
    m_strExpression.Empty();
    // Loading appends to the list, so it has to be empty or the new set would be added to the old
    // one.
    pSheet->m_lstWhereClause.clear();
    HRESULT hr = LoadCondition(strPath);
    if (FAILED(hr)) {
        restore();
        return Show(hr, 1180);
    }
    // A set can load and still not be displayable, for example when it names a class or property
    // that the model no longer has. It is then dropped as a whole, so that list and text agree.
    if (FAILED(hr = ParseCondition(m_strExpression))) {
        restore();
        return Show(hr, 1186);
    }
    UpdateData(FALSE);
}

HRESULT CBOMConditionPage::LoadCondition(const CString& strPath) {
    return ReadConditionFile(strPath, GetSheet()->m_lstWhereClause);
}

HRESULT CBOMConditionPage::ReadConditionFile(const CString& strPath,
                                             std::list<CComPtr<IKrDalWhereClause>>& lstWhereClause) {
    const wchar_t* op = L"LoadCondition";
    // Declared outside the try block because the nodes are used after it; the block covers only
    // opening and searching the file.
    CXmlNodeList nodes;
    try {
        CXmlReader reader;
        reader.LoadFile(strPath);
        nodes = reader.ReadNodeListByTagName(L"condition_item");
    } catch (CXmlException* e) {
        // A broken or vanished file: the message names it and what is wrong.
        e->ReportError(MB_ICONINFORMATION);
        e->Delete();
        // As when saving, this code stands for a failure whose message has already been shown.
        return E_PLM_SHOWN;
    }
    const LONG nCount = nodes.GetLength();
    // Clauses are appended one by one, and a failure returns at once with the earlier ones already
    // in the list. The caller therefore keeps a copy of its list to go back to.
    for (LONG i = 0; i < nCount; ++i) {
        CXmlNode node = nodes.GetNode(i);
        if (CStringHelper::BSTRCompare(node.GetNodeName(), L"condition_item", 0) != 0) continue;
        CComPtr<IKrDalWhereClause> pWhereClause;
        HRESULT hr = pWhereClause.CoCreateInstance(CLSID_KrDalWhereClause);
        if (FAILED(hr)) return LogFailed(op, L"pWhereClause.CreateInstance", hr);
        CString strValue;
        node.ReadAttributeByNoCase(L"left_parentheses_num", strValue);
        // Attributes are text, so numbers go through S2L and the parenthesis counts are cut to the
        // SHORT that the clause takes.
        if (FAILED(hr = pWhereClause->put_left_splitter_num(static_cast<SHORT>(S2L(strValue)))))
            return LogFailed(op, L"pWhereClause->put_left_splitter_num", hr);
        node.ReadAttributeByNoCase(L"class_name", strValue);
        // Class and role are restored exactly as stored, including empty ones, because which of
        // them are empty tells what kind of property the condition is about.
        if (FAILED(hr = pWhereClause->put_class_name(CComBSTR(strValue.GetString()))))
            return LogFailed(op, L"pWhereClause->put_class_name", hr);
        node.ReadAttributeByNoCase(L"class_role", strValue);
        if (FAILED(hr = pWhereClause->put_role_name(CComBSTR(strValue.GetString()))))
            return LogFailed(op, L"pWhereClause->put_role_name", hr);
        node.ReadAttributeByNoCase(L"property_name", strValue);
        if (FAILED(hr = pWhereClause->put_property_name(CComBSTR(strValue.GetString()))))
            return LogFailed(op, L"pWhereClause->put_property_name", hr);
        node.ReadAttributeByNoCase(L"condition_op", strValue);
        if (FAILED(hr = pWhereClause->put_op_symbol(S2L(strValue))))
            return LogFailed(op, L"pWhereClause->put_op_symbol", hr);
        node.ReadAttributeByNoCase(L"condition_val", strValue);
        CComVariant varValue;
        CVariantHelper::StringToVariant(strValue, VT_BSTR, varValue);
        if (FAILED(hr = pWhereClause->put_op_value1(&varValue)))
            return LogFailed(op, L"pWhereClause->put_op_value1", hr);
        node.ReadAttributeByNoCase(L"right_parentheses_num", strValue);
        if (FAILED(hr = pWhereClause->put_right_splitter_num(static_cast<SHORT>(S2L(strValue)))))
            return LogFailed(op, L"pWhereClause->put_right_splitter_num", hr);
        node.ReadAttributeByNoCase(L"logic_op", strValue);
        if (FAILED(hr = pWhereClause->put_logic_op_symbol(S2L(strValue))))
            return LogFailed(op, L"pWhereClause->put_logic_op_symbol", hr);
        // Added only after every field has been set, so the list never receives a half-filled
        // clause.
        lstWhereClause.push_back(pWhereClause);
    }
    return S_OK;
}
