// MFC's core: CObject with its run-time class information, exceptions and the diagnostic macros.
#pragma once

#include <windows.h>

#include <cassert>
#include <cstddef>

#include <afxstr.h>

#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef PASCAL
#define PASCAL
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif
#ifndef AFX_NOVTABLE
#define AFX_NOVTABLE
#endif
#ifndef AFX_COMDAT
#define AFX_COMDAT
#endif
#ifndef AFX_INLINE
#define AFX_INLINE inline
#endif
#ifndef afx_msg
#define afx_msg
#endif
#ifndef AFX_MSG_CALL
#define AFX_MSG_CALL
#endif

typedef UINT* PUINT;

// Diagnostics: checks in debug builds, nothing in release builds (as MFC's).
#ifdef NDEBUG
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#else
#define ASSERT(f) assert(f)
#define VERIFY(f) assert(f)
#endif
#define ASSERT_VALID(pOb) ((void)0)
#define ASSERT_KINDOF(class_name, object) ((void)0)
#define ASSERT_POINTER(p, type) ((void)0)
#define ASSERT_NULL_OR_POINTER(p, type) ((void)0)
#define TRACE(...) ((void)0)
#define TRACE0(sz) ((void)0)
#define TRACE1(sz, p1) ((void)0)
#define TRACE2(sz, p1, p2) ((void)0)
#define TRACE3(sz, p1, p2, p3) ((void)0)
#define DEBUG_NEW new
#define THIS_FILE __FILE__
#define ENSURE_THROW(cond, exception) \
    do {                              \
        if (!(cond)) {                \
            exception;                \
        }                             \
    } while (0)
#define ENSURE(cond) ENSURE_THROW(cond, ::AfxThrowInvalidArgException())
#define ENSURE_ARG(cond) ENSURE_THROW(cond, ::AfxThrowInvalidArgException())
#define ENSURE_VALID(pOb) ENSURE(pOb != NULL)

class CObject;
class CArchive;
class CDumpContext;

// ---------------------------------------------------------------------------------------------
// Run-time class information

struct KR_EXPORT CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                         // 0xFFFF for classes that are not serialisable
    CObject*(PASCAL* m_pfnCreateObject)();  // NULL for classes that cannot be created by class
    CRuntimeClass*(PASCAL* m_pfnGetBaseClass)();
    CRuntimeClass* m_pNextClass;
    const void* m_pClassInit;

    // A new object of the class, or NULL when the class is not dynamically creatable.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The classes implemented with IMPLEMENT_DYNAMIC and its relatives, by name.
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
    static CRuntimeClass* PASCAL FromName(LPCWSTR lpszClassName);
    static CObject* PASCAL CreateObject(LPCSTR lpszClassName);
    static CObject* PASCAL CreateObject(LPCWSTR lpszClassName);
};

// Adds a class to the list FromName searches for as long as the object lives.
struct KR_EXPORT AFX_CLASSINIT {
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
    ~AFX_CLASSINIT();
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

private:
    CRuntimeClass* m_pClass;
};

#define RUNTIME_CLASS(class_name) ((CRuntimeClass*)(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)               \
public:                                           \
    static const CRuntimeClass class##class_name; \
    static CRuntimeClass* PASCAL _GetBaseClass(); \
    virtual CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                             \
    CRuntimeClass* PASCAL class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); }         \
    AFX_COMDAT const CRuntimeClass class_name::class##class_name = {                                     \
        #class_name, sizeof(class class_name), wSchema, pfnNew, &class_name::_GetBaseClass, NULL, NULL}; \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));                            \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                  \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)            \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)

#define VERSIONABLE_SCHEMA (0x80000000)

class KR_EXPORT CObject {
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    static const CRuntimeClass classCObject;
    static CRuntimeClass* PASCAL _GetBaseClass();

protected:
    CObject() = default;
};

// The object when it is of the class (or derived from it), else NULL.
KR_EXPORT CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
#define DYNAMIC_DOWNCAST(class_name, object) \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), (CObject*)(object))))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

// ---------------------------------------------------------------------------------------------
// Exceptions. MFC throws pointers to exception objects made with new; the catcher calls Delete.

class KR_EXPORT CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    CException();
    explicit CException(BOOL bAutoDelete);
    ~CException() override;

    // Deletes the object if it was made to be deleted by its catcher.
    void Delete();
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;
    // Shows the error message in a message box; the box's answer.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    BOOL m_bAutoDelete;
};

class KR_EXPORT CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    CSimpleException();
    explicit CSimpleException(BOOL bAutoDelete);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

protected:
    virtual LPCWSTR Message() const;
};

// Thrown when the user has already been told what is wrong (a failed data validation).
class KR_EXPORT CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() = default;
};

class KR_EXPORT CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
protected:
    LPCWSTR Message() const override;
};

class KR_EXPORT CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
protected:
    LPCWSTR Message() const override;
};

class KR_EXPORT CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
protected:
    LPCWSTR Message() const override;
};

class KR_EXPORT CResourceException : public CSimpleException {
    DECLARE_DYNAMIC(CResourceException)
protected:
    LPCWSTR Message() const override;
};

[[noreturn]] KR_EXPORT void AFXAPI AfxThrowUserException();
[[noreturn]] KR_EXPORT void AFXAPI AfxThrowMemoryException();
[[noreturn]] KR_EXPORT void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] KR_EXPORT void AFXAPI AfxThrowInvalidArgException();
[[noreturn]] KR_EXPORT void AFXAPI AfxThrowResourceException();

// MFC's exception macros. A caught exception is left to its handler: code written for the macros
// may or may not call Delete, and a second delete would be worse than a small leak.
#define TRY try
#define CATCH(class_name, e) catch (class_name * e) {
#define AND_CATCH(class_name, e) \
    }                            \
    catch (class_name * e) {
#define END_CATCH }
#define CATCH_ALL(e) catch (CException * e) {
#define AND_CATCH_ALL(e) \
    }                    \
    catch (CException * e) {
#define END_CATCH_ALL }
#define THROW(e) throw e
#define THROW_LAST() throw
#define DELETE_EXCEPTION(e) ((void)0)
