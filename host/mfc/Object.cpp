// CObject and MFC's run-time class information.
#include <algorithm>
#include <cstring>
#include <vector>

#include <afx.h>

#include "host/win/kernel/Utf.h"

namespace {

// The classes FromName knows: every class implemented with IMPLEMENT_DYNAMIC and its relatives in
// the binaries loaded now.
std::vector<CRuntimeClass*>& Classes() {
    static auto* classes = new std::vector<CRuntimeClass*>;  // outlives every class's static objects
    return *classes;
}

}  // namespace

// The root of every class chain. Its _GetBaseClass returns NULL, which ends the walk in
// IsDerivedFrom, and the schema 0xFFFF marks it as not serializable.
const CRuntimeClass CObject::classCObject = {
    "CObject", sizeof(CObject), 0xFFFF, NULL, &CObject::_GetBaseClass, NULL, NULL};
static const AFX_CLASSINIT _init_CObject(RUNTIME_CLASS(CObject));

CRuntimeClass* PASCAL CObject::_GetBaseClass() { return NULL; }
CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    // A null class gives FALSE.
    return pClass && GetRuntimeClass()->IsDerivedFrom(pClass);
}

void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}

// A class without a creation function, such as one declared only with IMPLEMENT_DYNAMIC, gives
// NULL.
CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : NULL; }

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    // The walk starts at the class itself, so a class counts as derived from itself. Classes are
    // compared by address, not by name.
    for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : NULL) {
        if (c == pBaseClass) return TRUE;
    }
    return FALSE;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (!lpszClassName) return NULL;
    for (CRuntimeClass* c : Classes()) {
        // The comparison is case-sensitive, and of two classes with the same name the one
        // registered first is found.
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
    }
    return NULL;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCWSTR lpszClassName) {
    if (!lpszClassName) return NULL;
    // Class names are stored as narrow strings, so the wide name is converted first. The temporary
    // text lasts until the search is done, and the result does not point into it.
    return FromName(KrToUtf8(lpszClassName).c_str());
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    CRuntimeClass* c = FromName(lpszClassName);
    // NULL means either an unknown name or a class that cannot be created by name.
    return c ? c->CreateObject() : NULL;
}

CObject* PASCAL CRuntimeClass::CreateObject(LPCWSTR lpszClassName) {
    CRuntimeClass* c = FromName(lpszClassName);
    return c ? c->CreateObject() : NULL;
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) : m_pClass(pNewClass) {
    // This runs during static initialisation of the binary that defines the class, so FromName
    // knows it from then on.
    Classes().push_back(pNewClass);
}

// A library that is unloaded takes its classes with it.
AFX_CLASSINIT::~AFX_CLASSINIT() { std::erase(Classes(), m_pClass); }

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
    // The same pointer comes back, with no copy and no new owner; a null object gives NULL.
    return (pObject && pObject->IsKindOf(pClass)) ? pObject : NULL;
}
