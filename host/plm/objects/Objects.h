// Factories of the host's object-model objects (objects, links, object sets, property sets,
// properties), for the host's own services (views, clipboard, tools) that hand such objects to the
// module. Every function hands out one reference; failures leave *pp null.
//
// A stored object or link refers to the database of the current session by identity: it reads the
// database on every call, so it sees changes made through other objects, and once the object is
// deleted (or the session closed) it answers KR_E_OBJECT_GONE (0x83060101, PlatformCodes.h) where
// it is asked to act. Its identity and class stay readable.
#pragma once

#include <KrPlatform.h>

#include <string_view>

#include "host/plm/store/Records.h"

// The object with that identity (live or in the recycle bin). KR_E_OBJECT_GONE when the
// database names no object with it, E_INVALIDARG for the identity of a link, E_UNEXPECTED
// without an open session.
HRESULT KrNewObject(kr::store::Id id, IKrOtlObject** ppObject);
class KrWrapperPool;

// The same for an object whose stored class the caller has just read with it; made in the pool
// when one is given (host/plm/objects/WrapperPool.h).
HRESULT KrNewStoredObject(kr::store::Id id, kr::store::SharedText className, IKrOtlObject** ppObject,
                          KrWrapperPool* pool = nullptr);
// An object that is not stored (identity 0) of the class: what a placeholder node shows, and what
// CLSID_KrOtlObject makes. Its properties live in memory only.
HRESULT KrNewTransientObject(std::wstring_view className, IKrOtlObject** ppObject);
// The link with that identity (also one hidden with a deleted object); errors as KrNewObject.
HRESULT KrNewLink(kr::store::Id id, IKrOtlLink** ppLink);
// The same for a live link of the class that the caller has just read.
HRESULT KrNewStoredLink(kr::store::Id id, kr::store::SharedText linkClass, IKrOtlLink** ppLink,
                        KrWrapperPool* pool = nullptr);
// An object set of the object and the link it hangs by; link kNoId: none. object kNoId: no object.
HRESULT KrNewObjectSet(kr::store::Id object, kr::store::Id link, IKrOtlObjectSet** ppSet);
// The same for the object at an end of a live link that the caller has just read with its ends
// (the database's state unchanged since); read again as KrNewObjectSet does for any other.
HRESULT KrNewObjectSetOfEnds(kr::store::Id object, kr::store::LinkEndsRecord ends, IKrOtlObjectSet** ppSet);
// For an object set of this host whose object and link are stored ones with these identities:
// they take what was just read of the live link with its ends as their own reading would give it
// (the database's state unchanged since): the link its ends, the object that it is live, when the
// class it carries is the stored one. Nothing taken for any other set.
void KrRenewObjectSetOfEnds(IKrOtlObjectSet* pSet, kr::store::Id object, kr::store::LinkEndsRecord ends);
// The same from objects already made (either may be null); the set holds references to them.
HRESULT KrNewObjectSetOf(IKrOtlObject* pObject, IKrOtlLink* pLink, IKrOtlObjectSet** ppSet);
// An empty property set in memory (related data, option lists, parameters).
HRESULT KrNewPropertySet(IKrPropertySet** ppSet);
HRESULT KrNewProperty(std::wstring_view name, const VARIANT& value, IKrProperty** ppProperty);
// For a property set of this host: its value of the named property in one reading, as
// get_property_value gives it (KR_E_NO_PROPERTY when it has none), in hr; false, and nothing read,
// for a set of another kind.
bool KrHostPropertyValue(IKrPropertySet* pSet, std::wstring_view name, VARIANT* pValue, HRESULT& hr);

// The stored identity behind an object or link (any of its interfaces; another implementation's
// through its IKrOtlIdentifier); kNoId for an object in memory, a null pointer or anything else.
kr::store::Id KrIdOf(IUnknown* pObjectOrLink);
