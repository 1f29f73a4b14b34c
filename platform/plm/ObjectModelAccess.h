// ObjectModelAccess: the platform's wrappers of the object model (objects, links, lookup values,
// object sets, persons), its transactions, rights checks, security messages and glossary.
//
// Every operation answers an HRESULT and throws nothing. Out arguments are written only on success
// unless a method says otherwise. Names (classes, roles, properties, behaviours) compare ignoring
// the case of A-Z, as the database does. An object that is no longer in the database answers
// 0x83060101 where it is asked to act; a property that is not there 0x83060100.
#pragma once

#include <KrPlatform.h>
#include <afxstr.h>
#include <atlbase.h>

#include <list>

// --- Objects ---------------------------------------------------------------------------------

class COtlLinkRef;

class KR_EXPORT COtlObjectRef {
public:
    COtlObjectRef();
    COtlObjectRef(IKrOtlObject* pObject);  // holds a reference; null leaves the wrapper empty
    COtlObjectRef(const COtlObjectRef& other);
    COtlObjectRef& operator=(const COtlObjectRef& other);
    virtual ~COtlObjectRef();

    // Binds the wrapper to the object (E_POINTER for null).
    HRESULT CreateFrom(IKrOtlObject* pObject);
    // A new object in memory of the class (identity 0, not stored); E_INVALIDARG for an empty
    // name or a class the model does not have.
    HRESULT RawCreate(LPCWSTR pszClassName);
    // Reads the object again from the database: 0x83060101 when it no longer exists there (also
    // for an object that never was stored).
    HRESULT Restore();

    HRESULT GetID(ULONG& nId) const;
    // Makes the wrapped object stand for the stored object of that identity.
    HRESULT SetID(ULONG nId);
    HRESULT GetClassName(CComBSTR& bstrClassName) const;
    // value is cleared first; on failure it stays empty.
    HRESULT GetPropertyValue(LPCWSTR pszName, VARIANT& value) const;
    // Defines the property or gives it the value. Names beginning with "*" stay in memory on this
    // object; others are stored at once, converted to the property's type in the model.
    HRESULT SetPropertyValue(LPCWSTR pszName, const VARIANT& value);
    // The object's property set (shared, not copied).
    HRESULT GetInfo(IKrPropertySet** ppInfo) const;
    // The number of the object's lifecycle state; 0x83060100 when it has none.
    HRESULT GetState(short& nState) const;
    // Whether both stand for the same object: the same stored identity, or (not stored) the same
    // object in memory.
    HRESULT IsEqual(IKrOtlObject* pOther, BOOL& bEqual) const;
    HRESULT IsEqual(const COtlObjectRef& other, BOOL& bEqual) const;
    // The objects joined to this one by live links of the class named, or in which this object
    // takes the role named, with those links, in link order; appended as new wrappers that the
    // caller owns (CListAutoClean). nFlag is kept for the platform's callers and must be 1.
    HRESULT GetRelationObjects(LPCWSTR pszLinkOrRole, int nFlag, std::list<COtlObjectRef*>& objects,
                               std::list<COtlLinkRef*>& links) const;

    // The object's platform link, an address the client opens the object by
    // ("krclient://object/<id>?class=<class>"). pszKind "1" and nFlag 1 are the only forms the
    // report code asks for; others answer E_INVALIDARG. An object that is not stored has no link
    // (E_PLM_OBJECT_GONE).
    HRESULT CreateQelLink(LPCWSTR pszKind, CString& strLink, int nFlag) const;

    IKrOtlObject* GetOtlObject() const { return m_pObject; }  // no reference added
    operator IKrOtlObject*() const { return m_pObject; }
    bool IsNull() const { return m_pObject == nullptr; }

protected:
    CComPtr<IKrOtlObject> m_pObject;
};

// --- Links -----------------------------------------------------------------------------------

class KR_EXPORT COtlLinkRef {
public:
    COtlLinkRef();
    COtlLinkRef(IKrOtlLink* pLink);
    COtlLinkRef(const COtlLinkRef& other);
    COtlLinkRef& operator=(const COtlLinkRef& other);
    virtual ~COtlLinkRef();

    HRESULT CreateFrom(IKrOtlLink* pLink);
    // Binds the wrapper to the stored link that joins object A in role A with object B in role B;
    // S_OK with an empty wrapper (IsNull) when there is none.
    HRESULT Find(const COtlObjectRef& objectA, LPCWSTR pszRoleA, const COtlObjectRef& objectB,
                 LPCWSTR pszRoleB);

    HRESULT GetID(ULONG& nId) const;
    HRESULT GetClassName(CComBSTR& bstrClassName) const;
    HRESULT GetPropertyValue(LPCWSTR pszName, VARIANT& value) const;
    HRESULT SetPropertyValue(LPCWSTR pszName, const VARIANT& value);
    HRESULT GetInfo(IKrPropertySet** ppInfo) const;
    // The objects at the two ends and their roles.
    HRESULT GetNodeA(IKrOtlObject** ppObject) const;
    HRESULT GetNodeB(IKrOtlObject** ppObject) const;
    HRESULT GetRoleA(CComBSTR& bstrRole) const;
    HRESULT GetRoleB(CComBSTR& bstrRole) const;
    // For an object at one end: the role of the other end, then the object's own role. E_INVALIDARG
    // when the object is at neither end.
    HRESULT GetRoleByObject(IKrOtlObject* pObject, CComBSTR& bstrOtherRole, CComBSTR& bstrRole) const;

    IKrOtlLink* GetOtlLink() const { return m_pLink; }
    operator IKrOtlLink*() const { return m_pLink; }
    bool IsNull() const { return m_pLink == nullptr; }

protected:
    CComPtr<IKrOtlLink> m_pLink;
};

// --- Property lists ------------------------------------------------------------------------------

// A property list as the platform passes it in a VARIANT (VT_DISPATCH holding an IKrPropertySet),
// such as the initial parameters of a propagation context.
class KR_EXPORT CPropertyListHelper {
public:
    CPropertyListHelper();
    virtual ~CPropertyListHelper();

    // Takes the list; E_INVALIDARG for a VARIANT that holds no property set.
    HRESULT From(const VARIANT& list);
    // The value of the named property (value is cleared first); 0x83060100 when the list has no
    // such property, E_POINTER before From.
    HRESULT GetProperty(LPCWSTR pszName, VARIANT& value) const;

private:
    CComPtr<IKrPropertySet> m_pSet;
};

// --- Lookup values and persons ----------------------------------------------------------------

class KR_EXPORT COtlLookupRef {
public:
    COtlLookupRef(IKrOtlLookup* pLookup = nullptr);
    virtual ~COtlLookupRef();
    HRESULT GetID(ULONG& nId) const;
    // The lookup's plain value (text); value is cleared first.
    HRESULT ToVariant(VARIANT& value) const;

protected:
    CComPtr<IKrOtlLookup> m_pLookup;
};

class KR_EXPORT CCslPersonRef {
public:
    CCslPersonRef(IKrCslPerson* pPerson = nullptr);
    virtual ~CCslPersonRef();
    HRESULT GetName(CComBSTR& bstrName) const;

protected:
    CComPtr<IKrCslPerson> m_pPerson;
};

// --- Result items of a report ---------------------------------------------------------------------

// The order in which the level report lists the next items of an assembly. The engine is set and
// InitScript called before each use: with the template's script
// "<config>\Script\Report\<template>\SortResultItem.txt" (function SortResultItem(second, first),
// answering a number below, equal to or above 0 as the first item goes before, with or after the
// second) the script decides; without it items go by the "IdentityNo" of their objects in the users'
// order (pinyin, numbers by value), items without an object last. A script that fails counts as 0.
class KR_EXPORT CStaticSortCompareResultItem {
public:
    static CStaticSortCompareResultItem* Instance();
    static CStaticSortCompareResultItem* m_Instance;

    // Loads the template's sort script, if it has one, in place of the one loaded before.
    HRESULT InitScript();
    // Below 0, 0 or above 0 as the first item goes before, with or after the second.
    int Compare(IKrCslReportResultItem* pFirst, IKrCslReportResultItem* pSecond);

    CComPtr<IKrCslReportEngine> m_pEngine;

    struct Impl;

private:
    CStaticSortCompareResultItem();
    ~CStaticSortCompareResultItem();
    Impl* m_pImpl;
};

// A strict weak order over result items through CStaticSortCompareResultItem::m_Instance.
struct KR_EXPORT CSortComparetResultItem {
    bool operator()(const CAdapt<CComPtr<IKrCslReportResultItem>>& a,
                    const CAdapt<CComPtr<IKrCslReportResultItem>>& b) const;
};

// --- Object sets -----------------------------------------------------------------------------

class KR_EXPORT COtlObjectSetRef {
public:
    COtlObjectSetRef();
    COtlObjectSetRef(IKrOtlObjectSet* pObjSet);
    COtlObjectSetRef(const COtlObjectSetRef& other);
    COtlObjectSetRef& operator=(const COtlObjectSetRef& other);
    virtual ~COtlObjectSetRef();

    // A new set of the object and the link it hangs by (either may be null).
    HRESULT Create(IKrOtlObject* pObject, IKrOtlLink* pLink = nullptr);
    // A new set for an object that hangs under a parent by a link: the object, the parent's role,
    // the parent, the object's role and the link (what a moved node shows).
    HRESULT Create(IKrOtlObject* pObject, LPCWSTR pszParentRole, IKrOtlObject* pParent, LPCWSTR pszObjectRole,
                   IKrOtlLink* pLink);
    HRESULT ToObject(IKrOtlObject** ppObject) const;
    HRESULT ToLink(IKrOtlLink** ppLink) const;
    // The objects the set holds (none, or its one object), appended.
    HRESULT ToObjects(std::list<CAdapt<CComPtr<IKrOtlObject>>>& lstObjects) const;

    IKrOtlObjectSet* GetObjectSet() const { return m_pObjSet; }
    operator IKrOtlObjectSet*() const { return m_pObjSet; }
    bool IsNull() const { return m_pObjSet == nullptr; }

protected:
    CComPtr<IKrOtlObjectSet> m_pObjSet;
};

// --- Transactions ----------------------------------------------------------------------------

// A transaction of the database. Made with (0, NULL); Prepare(NULL) ties it to no outer
// transaction. A begun transaction that is destroyed without Commit is rolled back: none of its
// changes stay. Transactions nest: an inner one ends before the one around it.
class KR_EXPORT CCslTransactionRef {
public:
    CCslTransactionRef(LONG nMode = 0, IDispatch* pOuter = nullptr);
    virtual ~CCslTransactionRef();
    CCslTransactionRef(const CCslTransactionRef&) = delete;
    CCslTransactionRef& operator=(const CCslTransactionRef&) = delete;

    HRESULT Prepare(IDispatch* pOuter = nullptr);
    // E_UNEXPECTED when begun already or when no database is open.
    HRESULT Begin();
    // E_UNEXPECTED when not begun, or when a transaction begun inside it is still open.
    HRESULT Commit();
    HRESULT Rollback();

private:
    struct Impl;
    Impl* m_pImpl;
};

// --- Rights ----------------------------------------------------------------------------------

// The rights of a user (in an application) to run behaviour methods. The answers are written as
// a short: 0 refused, -1 granted. A user the platform does not know may nothing. Asking about an
// object that is no longer in the database answers 0x83060101 and leaves an error record in the
// error collector.
class KR_EXPORT CSecurityHelper {
public:
    CSecurityHelper();  // the user logged on, in the current application
    CSecurityHelper(IKrCslPerson* pUser, LPCWSTR pszApplicationName);
    virtual ~CSecurityHelper();

    HRESULT CheckObjectBehaviorMethod(IKrOtlObject* pObject, LPCWSTR pszBehavior, LPCWSTR pszMethod,
                                      short* pAllowed);
    // The behaviour and method the parameter runs, on the object of its current object set.
    HRESULT CheckObjectBehaviorMethod(IKrPlmBehaviorParameter* pParam, short* pAllowed);
    // The right to create the new object (behaviour "BaseBehavior", method "Create" of its class)
    // under the parent by a link of the class (an empty name: no link class is asked about).
    HRESULT CheckNewObjectBehaviorMethod(IKrOtlObject* pNewObject, IKrOtlObject* pParent,
                                         LPCWSTR pszLinkClass, short* pAllowed);
    HRESULT CheckDomainBehaviorMethod(LPCWSTR pszDomain, LPCWSTR pszBehavior, LPCWSTR pszMethod,
                                      short* pAllowed);
    HRESULT IsSysAdmin(int* pIsAdmin);

private:
    HRESULT UserName(CString& strUser) const;
    // nSlot: 0 for the object asked about, 1 for the parent of a new one.
    HRESULT ClassForRights(IKrOtlObject* pObject, const wchar_t* pszWhere, CString& strClass, int nSlot = 0);

    CString m_strUser;
    CString m_strApplication;
    bool m_bCurrentUser;
    // The stored class last read for the rights in each slot, while nothing has changed since:
    // the objects of one operation mostly share their parent.
    ULONG m_nKnownId[2] = {0, 0};
    unsigned long long m_nKnownSession[2] = {0, 0}, m_nKnownChanges[2] = {0, 0};
    CString m_strKnownClass[2];
};

// The texts that tell a user what the rights refused.
class KR_EXPORT CErrMsgCreator {
public:
    CErrMsgCreator();
    virtual ~CErrMsgCreator();

    // The refused object, the operation as the user reads it ("Cut"), and 0.
    HRESULT CreateSecurityErrMsg(IKrOtlObject* pObject, LPCWSTR pszOperation, int nReserved,
                                 CString& strMessage);
    // The refused object, the behaviour and the method.
    HRESULT CreateSecurityErrMsg(IKrOtlObject* pObject, LPCWSTR pszBehavior, LPCWSTR pszMethod,
                                 CString& strMessage);
    // What the parameter runs, on the object of its current object set.
    HRESULT CreateSecurityErrMsg(IKrPlmBehaviorParameter* pParam, CString& strMessage);
};

// --- Glossary --------------------------------------------------------------------------------

class KR_EXPORT CGlossaryTable {
public:
    // The term's text in the user-interface language (else the model's other texts of it); the
    // default text when the model has no such term.
    static CString GetTerm(int nTermNo, LPCWSTR pszDefault);
};

// --- The platform's parameter file -------------------------------------------------------------

// Options of the platform's parameter file ("sort", "sortpart", "property"). Names compare ignoring
// case. An option that is not set leaves strValue empty and answers S_FALSE. pszFile names another
// parameter file; null or empty means the platform's own.
class KR_EXPORT CParamFileHandler {
public:
    static HRESULT GetOptionValue(LPCWSTR pszName, CString& strValue, LPCWSTR pszFile = nullptr);
};

// --- Documents -------------------------------------------------------------------------------

// The document store that new documents' files go to.
class KR_EXPORT CQuarnHelper {
public:
    // The store that takes new files now; nReserved is 0. E_UNEXPECTED without an open session.
    static HRESULT GetAvailableQuarn(IKrOtlQuarn** ppQuarn, int nReserved);
};

// The file types the platform knows, by the file name's extension.
class KR_EXPORT CFileTypeHelper {
public:
    // nType: the type number of the file name ("part.dwg"), or 0 when no type takes the name; only
    // the text after the name's last "." counts, letter case ignored.
    static HRESULT SelectTypeByFile(LPCWSTR pszFileName, int& nType);
};

// A property set of a new object, completed with the platform's defaults.
class KR_EXPORT CDalPropertySetRef {
public:
    CDalPropertySetRef(IKrPropertySet* pSet = nullptr);
    virtual ~CDalPropertySetRef();
    // Defines the default properties that the set does not hold yet: "creator" (the user) and
    // "creationdate" (now, VT_DATE). E_POINTER for an empty wrapper.
    HRESULT ModifyDefaultProp();

protected:
    CComPtr<IKrPropertySet> m_pSet;
};
