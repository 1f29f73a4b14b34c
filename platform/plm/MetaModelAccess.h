// MetaModelAccess: the platform's wrappers of the metadata: classes, link classes, properties and
// the dictionary that finds link classes. Internal names compare ignoring the case of A-Z.
//
// Every operation answers an HRESULT and throws nothing; an empty wrapper answers E_POINTER.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <list>

// What every metadata element has: an internal and a display name.
class KR_EXPORT CMetaElementRef {
public:
    CMetaElementRef();
    CMetaElementRef(IDispatch* pElement);
    CMetaElementRef(const CMetaElementRef& other);
    CMetaElementRef& operator=(const CMetaElementRef& other);
    virtual ~CMetaElementRef();

    HRESULT GetInternalName(CComBSTR& bstrName) const;
    HRESULT GetDisplayName(CComBSTR& bstrName) const;
    bool IsNull() const { return m_pMeta == nullptr; }

protected:
    CComPtr<IDispatch> m_pMeta;
};

class KR_EXPORT CMetaPropertyRef : public CMetaElementRef {
public:
    CMetaPropertyRef();
    CMetaPropertyRef(IKrMetaProperty* pProperty);

    // The type code of IKrMetaProperty::get_type.
    HRESULT GetType(LONG& nType) const;
    // Whether the values are lookups (references to other data) rather than plain values.
    HRESULT IsRefProperty(BOOL& bRef) const;
    IKrMetaProperty* GetMetaProperty() const;
};

class KR_EXPORT CMetaClassRef : public CMetaElementRef {
public:
    CMetaClassRef();
    CMetaClassRef(IKrMetaClass* pClass);

    // Binds the wrapper to the class of that internal name; E_INVALIDARG for a class the model
    // does not have, E_UNEXPECTED without an open session.
    HRESULT Create(LPCWSTR pszInternalName);

    // bIs nonzero when the class is this class or derives from it.
    HRESULT IsDescendentOrSelfClass(const CMetaClassRef& cls, int& bIs) const;
    HRESULT IsDescendentOrSelfClass(LPCWSTR pszClass, int& bIs) const;
    // The same for two class names: whether pszClass is pszBase or derives from it.
    static HRESULT IsDescendentOrSelfClass(LPCWSTR pszBase, LPCWSTR pszClass, int& bIs);

    // Whether the class (with what it inherits; Self: of its own) has the behaviour.
    HRESULT GetBehavior(LPCWSTR pszBehavior, BOOL& bHas) const;
    HRESULT GetSelfBehavior(LPCWSTR pszBehavior, BOOL& bHas) const;

    // The class's property of that name (an empty wrapper when it has none).
    HRESULT GetProperty(LPCWSTR pszProperty, CMetaPropertyRef& property) const;
    // Its properties in the model's order, inherited ones first; appended to the list.
    HRESULT GetAllProperty(std::list<CMetaPropertyRef>& properties) const;
    // Nonzero for a property that is the platform's own (not offered to users).
    int IsInterProperty(LPCWSTR pszProperty) const;

    IKrMetaClass* GetMetaClass() const;
};

// A link class: its two ends (class and role) and its own attributes (through CMetaClassRef).
class KR_EXPORT CMetaLinkRef : public CMetaClassRef {
public:
    CMetaLinkRef();
    CMetaLinkRef(IKrMetaLink* pLink);

    // Binds the wrapper to the link class of that internal name (E_INVALIDARG when there is none).
    HRESULT Create(LPCWSTR pszInternalName);
    // Binds the wrapper to the link class in which objects of the class (or of a class it derives
    // from) take the role; E_INVALIDARG when there is none.
    HRESULT Create(LPCWSTR pszClass, LPCWSTR pszRole);

    HRESULT GetNodeA(CMetaClassRef& cls, CComBSTR& bstrRole) const;
    HRESULT GetNodeB(CMetaClassRef& cls, CComBSTR& bstrRole) const;
    HRESULT GetRoleA(CComBSTR& bstrRole) const;
    HRESULT GetRoleB(CComBSTR& bstrRole) const;
    // Whether objects of class A (at end A) and class B (at end B) can be joined by the link class.
    // nFlag nonzero: classes derived from the ends' classes count too; 0: only those classes.
    HRESULT TwoClassCanLink(const CMetaClassRef& classA, const CMetaClassRef& classB, int nFlag,
                            int& bCan) const;

    IKrMetaLink* GetMetaLink() const;
};

// The model's dictionary of classes and link classes.
class KR_EXPORT CMetaDictionaryRef {
public:
    CMetaDictionaryRef();
    virtual ~CMetaDictionaryRef();

    HRESULT Create();
    // The link class in which objects of the class (or of an ancestor of it) take the role;
    // E_INVALIDARG when there is none.
    HRESULT GetLinkByClassAndRole(const CMetaClassRef& cls, LPCWSTR pszRole, CMetaLinkRef& link) const;

private:
    bool m_bCreated;
};

// The class overrides of the running application: which class stands for a base class ("part") for
// a purpose ("report", "copy").
class KR_EXPORT CMetaOverrideCfgMgr {
public:
    static CMetaOverrideCfgMgr* Instance();
    // The class of the current application that overrides the base class for the purpose; the base
    // class itself when the application overrides nothing. E_UNEXPECTED without an open session.
    HRESULT GetCurrentAppOverrideMetaClass(LPCWSTR pszBaseClass, LPCWSTR pszPurpose, CComBSTR& bstrClass) const;
};
