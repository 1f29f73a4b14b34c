// The host's metadata objects: classes (IKrMetaClass), link classes (IKrMetaLink, with
// IKrMetaRelationship and IKrMetaClass) and properties (IKrMetaProperty), each also an
// IKrMetaElement. They read the model of the session they were made in, which stays valid as long
// as they live.
#pragma once

#include <KrPlatform.h>

#include <string>
#include <string_view>

// E_INVALIDARG for a name the model does not have, E_UNEXPECTED without an open session.
HRESULT KrNewMetaClass(std::wstring_view className, IKrMetaClass** ppClass);
HRESULT KrNewMetaLink(std::wstring_view linkClassName, IKrMetaLink** ppLink);
// A property of a class, or an attribute of a link class.
HRESULT KrNewMetaProperty(std::wstring_view ownerName, std::wstring_view propertyName,
                          IKrMetaProperty** ppProperty);

// The internal name of a metadata object (empty for anything else).
std::wstring KrMetaNameOf(IUnknown* pMeta);
