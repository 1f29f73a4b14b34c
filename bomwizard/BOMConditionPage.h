// The query-condition page of the report wizard (the classification report's first page): the
// user picks a relation, a target class and a property, an operator, a value, parentheses and
// And/Or, and adds the condition to the sheet's where-clause list; the conditions are shown as
// text and can be saved under a name ("bufdata\<name>.cbom" of the application configuration
// folder), loaded and deleted.
#pragma once

#include <windows.h>
#include <afxwin.h>
#include <BCGCBProInc.h>
#include <KrPlatform.h>
#include <atlbase.h>

#include <list>

class CBOMOutputSheet;

// The item behind one entry of the property combo: where the property comes from.
//   0: the class at end A of m_pLink, 1: the class at end B, 2: the link class itself,
//   3: the search class (relation "Null"); -1 before it is filled.
class CLinkClassProperty {
public:
    CLinkClassProperty();
    ~CLinkClassProperty();
    CLinkClassProperty(const CLinkClassProperty&) = delete;
    CLinkClassProperty& operator=(const CLinkClassProperty&) = delete;

    CComPtr<IKrMetaElement> m_pLink;
    CComPtr<IKrMetaProperty> m_pProperty;
    int m_nType;
};

class CBOMConditionPage : public CBCGPPropertyPage {
    DECLARE_DYNCREATE(CBOMConditionPage)
public:
    CBOMConditionPage();
    ~CBOMConditionPage() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

    CComboBox m_cmbSearch;
    CComboBox m_cmbRelation;
    CComboBox m_cmbProperty;
    CComboBox m_cmbOperator;
    int m_nLogic;
    CComboBox m_cmbSave;
    CString m_strSaveName;
    CString m_strExpression;
    int m_nLeftParenthesis;
    CString m_strValue;
    int m_nRightParenthesis;
    std::list<CLinkClassProperty*> m_lstLinkClassProperty;
    CComboBox m_cmbTarget;

    // Operator and logic codes of a where clause and their glossary terms (150 to 161).
    static LONG GetOpSymbol(const CString& strText);
    static CString GetOpTerm(LONG nCode);
    static CString GetLogicOpTerm(LONG nCode);
    // The display text of one clause, and of the sheet's whole list (one line per clause).
    static HRESULT ParsetoStringByWhereClause(IKrDalWhereClause* pWhereClause, CString& strText);
    HRESULT ParseCondition(CString& strText);

    // Whether a typed set name names a file in the "bufdata" folder and nothing else.
    static BOOL IsValidSaveName(const CString& strName);
    // Which end of a link the search class stands at: TRUE for end A. The target list and the
    // property list both ask this, so that a condition names one end's class with that end's role.
    static BOOL IsSearchClassAtA(LPCWSTR pszClassA, LPCWSTR pszClassB, LPCWSTR pszSearchClass);

    HRESULT InitComboSave();
    HRESULT SaveCondition(const CString& strPath);
    HRESULT LoadCondition(const CString& strPath);
    // The ".cbom" file itself: the clauses written in order, and each "condition_item" read back
    // and appended to the list. A file that cannot be written or read is shown (its XML error) and
    // answers E_PLM_SHOWN.
    static HRESULT WriteConditionFile(const CString& strPath, const std::list<CComPtr<IKrDalWhereClause>>& lstWhereClause);
    static HRESULT ReadConditionFile(const CString& strPath, std::list<CComPtr<IKrDalWhereClause>>& lstWhereClause);

    HRESULT GetLinkRole(const CComPtr<IKrMetaLink>& pLink, CString& strClassA, CString& strRoleA,
                        CString& strRoleADisplayName, CString& strClassB, CString& strRoleB,
                        CString& strRoleBDisplayName);
    HRESULT AddTargerByInternalName(const CString& strInternalName);
    HRESULT GetAllTreeLinkDescendClassByLink(const CComPtr<IKrMetaLink>& pLink, BOOL bSearchClassIsA,
                                             std::list<CAdapt<CComPtr<IKrMetaClass>>>& lstClass);
    HRESULT AddPropByLinkClass(const CComPtr<IKrMetaElement>& pLink, BOOL bRoleA);
    HRESULT SetWhereClauseByLinkClassProperty(const CLinkClassProperty& item,
                                              const CComPtr<IKrMetaClass>& pTargetClass,
                                              const CComPtr<IKrDalWhereClause>& pWhereClause);
    HRESULT SetWhereClauseByLinkClassPropertyClass(const CComPtr<IKrDalWhereClause>& pWhereClause,
                                                   const CLinkClassProperty& item, BOOL bRoleA,
                                                   const CComPtr<IKrMetaClass>& pTargetClass);

    afx_msg void OnSelchangeComboRelation();
    afx_msg void OnBtnAdd();
    afx_msg void OnBtnClear();
    afx_msg void OnBtnDelete();
    afx_msg void OnBtnSave();
    afx_msg void OnSelchangeComboSave();
    afx_msg void OnSelchangeComboTarget();

    // The sheet the page belongs to (its parent window).
    CBOMOutputSheet* GetSheet();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The steps of the handlers; each shows its own failures.
    void ExeSelchangeComboRelation();
    void ExeBtnAdd();
    void ExeBtnSave();
    void ExeBtnDelete();
    void ExeSelchangeComboSave();
    void ExeSelchangeComboTarget();
    HRESULT AddPropOfSearchClass(const CString& strSearchClass);
    HRESULT AddPropOfLinkItself(const CComPtr<IKrMetaElement>& pLink);
    // Inserts one property entry at the top of the property combo with its item.
    void InsertPropertyEntry(const CString& strText, int nType, const CComPtr<IKrMetaElement>& pLink,
                             const CComPtr<IKrMetaProperty>& pProperty);
    // The path of a saved set; FALSE (after telling the user) for a name that would leave the folder.
    BOOL GetSavePath(const CString& strName, CString& strPath, int nLine);

    // The references behind the relation and target combos' item data, which are plain pointers.
    std::list<CComPtr<IKrMetaElement>> m_lstRelationMeta;
    std::list<CComPtr<IKrMetaElement>> m_lstTargetMeta;

    DECLARE_MESSAGE_MAP()
};
