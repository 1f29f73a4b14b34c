// Making object-model objects: the host's factories (Objects.h), and the classes the module makes
// by class id (a new object, object set, property set; the object and link factories).
#include <atlbase.h>

#include <unordered_map>

#include "host/com/ClassRegistry.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

namespace {

using kr::store::Id;
using kr::store::kNoId;

// A class name read by itself, as the identities of one thread share it: class names are few.
kr::store::SharedText ClassText(std::wstring name) {
    if (name.empty()) return {};
    // A table per thread needs no lock. Once it holds 256 names, further ones still get a text but
    // are not kept, which bounds the memory.
    thread_local std::unordered_map<std::wstring, kr::store::SharedText> kept;
    if (auto it = kept.find(name); it != kept.end()) return it->second;
    kr::store::SharedText text(std::move(name));
    // name has been moved from by now, so the key is taken from text.
    if (kept.size() < 256) kept.emplace(text.str(), text);
    return text;
}

// The identity's kind and class in the open database. The record of the wanted kind is read
// first; only when there is none does the kind of the identity decide the answer.
HRESULT Lookup(Id id, kr::store::Kind wanted, std::wstring& className) {
    kr::store::Database* db = KrCurrentPlatform().Database();
    if (db == nullptr) return E_UNEXPECTED;
    if (id == kNoId) return E_INVALIDARG;
    kr::store::Status missing;
    if (wanted == kr::store::Kind::Object) {
        auto stored = db->ObjectClass(id, kr::store::Visibility::WithRecycled);
        if (stored) {
            className = std::move(stored).value();
            return S_OK;
        }
        missing = stored.status();
    } else {
        auto rec = db->GetLink(id, kr::store::Visibility::WithRecycled);
        if (rec) {
            className = rec->linkClass;
            return S_OK;
        }
        missing = rec.status();
    }
    if (missing.code() != kr::store::Code::NotFound) return KrHresultOf(missing);
    // Nothing of the wanted kind was found, so the kind explains why. An identity the database
    // does not know is gone; one of the other kind is the caller's mistake, as when a link's
    // identity is passed to KrNewObject; the wanted kind without a record passes on the first
    // reading's NotFound.
    auto kind = db->KindOf(id);
    if (!kind) return KrHresultOf(kind.status());
    if (*kind == kr::store::Kind::None) return KR_E_OBJECT_GONE;
    if (*kind != wanted) return E_INVALIDARG;
    return KrHresultOf(missing);
}

// The view borrows the BSTR and is good only while that lives; a null BSTR reads as empty.
std::wstring_view Text(BSTR b) { return b ? std::wstring_view(b, SysStringLen(b)) : std::wstring_view(); }

class KrObjectFactory final : public KrComObject<IKrOtlObjectFactory> {
public:
    HRESULT STDMETHODCALLTYPE raw_create(BSTR bstrClassName, IKrOtlObject** ppObject) override {
        if (ppObject == nullptr) return E_POINTER;
        *ppObject = nullptr;
        const std::wstring_view cls = Text(bstrClassName);
        const kr::store::Model* model = KrCurrentPlatform().Model();
        // Without an open session there is no model to ask, and any name but an empty one is
        // accepted.
        if (cls.empty() || (model && !model->FindClass(cls))) return E_INVALIDARG;
        return KrNewTransientObject(cls, ppObject);
    }
};

class KrLinkFactory final : public KrComObject<IKrOtlLinkFactory> {
public:
    HRESULT STDMETHODCALLTYPE raw_create(BSTR bstrLinkClassName, IKrOtlLink** ppLink) override {
        if (ppLink == nullptr) return E_POINTER;
        *ppLink = nullptr;
        const std::wstring_view cls = Text(bstrLinkClassName);
        const kr::store::Model* model = KrCurrentPlatform().Model();
        if (cls.empty() || (model && !model->FindLinkClass(cls))) return E_INVALIDARG;
        *ppLink = KrMakeLinkWrapper(kNoId, ClassText(std::wstring(cls)), nullptr);
        return S_OK;
    }

    // Having no such link is not an error: the answer is then S_OK with a null *ppLink, so callers
    // must test the pointer. Failures are left for null pointers, a missing session and database
    // errors.
    HRESULT STDMETHODCALLTYPE find(IKrOtlObject* pObjectA, BSTR bstrRoleA, IKrOtlObject* pObjectB,
                                   BSTR bstrRoleB, IKrOtlLink** ppLink) override {
        if (ppLink == nullptr) return E_POINTER;
        *ppLink = nullptr;
        if (pObjectA == nullptr || pObjectB == nullptr) return E_POINTER;
        kr::store::Database* db = KrCurrentPlatform().Database();
        if (db == nullptr) return E_UNEXPECTED;
        const Id a = KrIdOf(pObjectA), b = KrIdOf(pObjectB);
        // Objects that are not stored have no stored links.
        if (a == kNoId || b == kNoId) return S_OK;
        auto link = db->FindFirstLink(a, Text(bstrRoleA), b, Text(bstrRoleB));
        if (!link) return link.code() == kr::store::Code::NotFound ? S_OK : KrHresultOf(link.status());
        if (!*link) return S_OK;
        return KrNewLink((*link)->id, ppLink);
    }
};

template <class I, class T>
KrClassFactory Factory() {
    return [](IUnknown** pp) {
        *pp = static_cast<I*>(new T);
        return S_OK;
    };
}

// An object made by class id starts with an empty class name, which KrNewTransientObject takes
// without a check against the model.
const KrClassRegistration objectClass(CLSID_KrOtlObject, [](IUnknown** pp) {
    IKrOtlObject* object = nullptr;
    HRESULT hr = KrNewTransientObject(L"", &object);
    *pp = object;
    return hr;
});
const KrClassRegistration objectSetClass(CLSID_KrOtlObjectSet, [](IUnknown** pp) {
    *pp = static_cast<IKrOtlObjectSet*>(new KrOtlObjectSet(nullptr, nullptr));
    return S_OK;
});
const KrClassRegistration propertySetClass(CLSID_KrPropertySet, [](IUnknown** pp) {
    *pp = KrMakePropertySet(nullptr);
    return S_OK;
});
const KrClassRegistration objectFactoryClass(CLSID_KrOtlObjectFactory,
                                             Factory<IKrOtlObjectFactory, KrObjectFactory>());
const KrClassRegistration linkFactoryClass(CLSID_KrOtlLinkFactory,
                                           Factory<IKrOtlLinkFactory, KrLinkFactory>());

}  // namespace

HRESULT KrNewObject(Id id, IKrOtlObject** ppObject) {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = nullptr;
    std::wstring cls;
    HRESULT hr = Lookup(id, kr::store::Kind::Object, cls);
    if (FAILED(hr)) return hr;
    *ppObject = KrMakeObjectWrapper(id, ClassText(std::move(cls)), nullptr);
    return S_OK;
}

HRESULT KrNewStoredObject(Id id, kr::store::SharedText className, IKrOtlObject** ppObject, KrWrapperPool* pool) {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = KrMakeObjectWrapper(id, std::move(className), pool);
    return S_OK;
}

HRESULT KrNewTransientObject(std::wstring_view className, IKrOtlObject** ppObject) {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = KrMakeObjectWrapper(kNoId, ClassText(std::wstring(className)), nullptr);
    return S_OK;
}

// Tries the live link first and falls back to Lookup, which also finds a link hidden with a
// deleted object. A missing session or identity 0 skips the first step, so that Lookup gives the
// error: E_UNEXPECTED or E_INVALIDARG.
HRESULT KrNewLink(Id id, IKrOtlLink** ppLink) {
    if (ppLink == nullptr) return E_POINTER;
    *ppLink = nullptr;
    // A live link is read with its ends, which the wrapper keeps for the first questions about them.
    if (kr::store::Database* db = KrCurrentPlatform().Database(); db != nullptr && id != kNoId) {
        auto ends = db->GetLinkEnds(id);
        if (ends) {
            auto* link = KrMakeLinkWrapper(id, ends->link.linkClass, nullptr);
            // The change count marks the state of the database in which the ends were read. The
            // link class has to be taken before this line, because ends is moved from here.
            link->KeepEnds(std::move(ends).value(), db->ChangeCount());
            *ppLink = link;
            return S_OK;
        }
        // Only NotFound may go on to Lookup; another read error is reported at once.
        if (ends.code() != kr::store::Code::NotFound) return KrHresultOf(ends.status());
    }
    std::wstring cls;
    HRESULT hr = Lookup(id, kr::store::Kind::Link, cls);
    if (FAILED(hr)) return hr;
    *ppLink = KrMakeLinkWrapper(id, ClassText(std::move(cls)), nullptr);
    return S_OK;
}

HRESULT KrNewStoredLink(Id id, kr::store::SharedText linkClass, IKrOtlLink** ppLink, KrWrapperPool* pool) {
    if (ppLink == nullptr) return E_POINTER;
    *ppLink = KrMakeLinkWrapper(id, std::move(linkClass), pool);
    return S_OK;
}

HRESULT KrNewObjectSet(Id object, Id link, IKrOtlObjectSet** ppSet) {
    if (ppSet == nullptr) return E_POINTER;
    *ppSet = nullptr;
    CComPtr<IKrOtlObject> pObject;
    CComPtr<IKrOtlLink> pLink;
    // The object at an end of a live link: the reading of the link with its ends gives the object's
    // class too. Any other answer is read as before, object first.
    kr::store::Database* db = KrCurrentPlatform().Database();
    if (db != nullptr && object != kNoId && link != kNoId) {
        // With link 9 between objects 4 and 5, object 5 takes this path on a single reading.
        // Object 6 is no end of it and goes on below, where a set of 6 and link 9 is still made if
        // both can be read.
        if (auto ends = db->GetLinkEnds(link); ends && (ends->link.a == object || ends->link.b == object))
            return KrNewObjectSetOfEnds(object, std::move(ends).value(), ppSet);
    }
    // The object is read before the link, so its error wins when both would fail; a link failure
    // releases the object through its CComPtr.
    if (object != kNoId) {
        HRESULT hr = KrNewObject(object, &pObject);
        if (FAILED(hr)) return hr;
    }
    if (link != kNoId) {
        HRESULT hr = KrNewLink(link, &pLink);
        if (FAILED(hr)) return hr;
    }
    return KrNewObjectSetOf(pObject, pLink, ppSet);
}

namespace {

// The class the link's ends give the stored object; null when the object is no end of the link
// (or nothing stored).
const kr::store::SharedText* EndClassOf(const kr::store::LinkEndsRecord& ends, Id object) {
    if (object == kNoId) return nullptr;
    if (ends.link.b == object) return &ends.classB;
    if (ends.link.a == object) return &ends.classA;
    return nullptr;
}

}  // namespace

HRESULT KrNewObjectSetOfEnds(Id object, kr::store::LinkEndsRecord ends, IKrOtlObjectSet** ppSet) {
    if (ppSet == nullptr) return E_POINTER;
    *ppSet = nullptr;
    kr::store::Database* db = KrCurrentPlatform().Database();
    const Id link = ends.link.id;
    // cls points into ends, so the object wrapper must be made before ends is moved into the link
    // wrapper.
    const kr::store::SharedText* cls = db != nullptr ? EndClassOf(ends, object) : nullptr;
    // KrNewObjectSet comes back here only with a database and with freshly read ends that contain
    // the object, for which EndClassOf finds a class, so the two do not call each other endlessly.
    if (cls == nullptr) return KrNewObjectSet(object, link, ppSet);
    KrOtlObject* pEnd = KrMakeObjectWrapper(object, *cls, nullptr);
    pEnd->KnownLive(db->ChangeCount());
    CComPtr<IKrOtlObject> pObject;
    // Attach takes over the reference that came with the new wrapper; an assignment would add a
    // second one and leak the object.
    pObject.Attach(pEnd);
    auto* pStored = KrMakeLinkWrapper(link, ends.link.linkClass, nullptr);
    pStored->KeepEnds(std::move(ends), db->ChangeCount());
    CComPtr<IKrOtlLink> pLink;
    pLink.Attach(pStored);
    return KrNewObjectSetOf(pObject, pLink, ppSet);
}

// Works on the wrappers the set already holds. Where they do not fit, nothing is changed and
// nothing reported, and they go on reading for themselves.
void KrRenewObjectSetOfEnds(IKrOtlObjectSet* pSet, Id object, kr::store::LinkEndsRecord ends) {
    KrOtlObjectSet* set = KrObjectSetImpl(pSet);
    kr::store::Database* db = KrCurrentPlatform().Database();
    const kr::store::SharedText* cls = set != nullptr && db != nullptr ? EndClassOf(ends, object) : nullptr;
    if (cls == nullptr) return;
    KrOtlObject* pObject = KrObjectImpl(set->Object());
    KrOtlLink* pLink = KrLinkImpl(set->Link());
    // The identity number alone is not enough: a wrapper tied to another database could carry the
    // same number, so Db is compared too.
    if (pObject == nullptr || pLink == nullptr || pObject->Identity().id != object ||
        pLink->Identity().id != ends.link.id || pObject->Identity().Db() != db || pLink->Identity().Db() != db)
        return;
    // Taken once so that object and link are marked with the same state.
    const std::uint64_t changes = db->ChangeCount();
    // A class set in memory is not the stored one: that object reads again as before.
    if (pObject->Identity().className.str() == cls->str()) pObject->KnownLive(changes);
    // The link comes last because the move empties ends, into which cls points.
    if (pLink->Identity().className.str() == ends.link.linkClass.str()) pLink->KeepEnds(std::move(ends), changes);
}

// The set holds its own references, so callers keep and release theirs.
HRESULT KrNewObjectSetOf(IKrOtlObject* pObject, IKrOtlLink* pLink, IKrOtlObjectSet** ppSet) {
    if (ppSet == nullptr) return E_POINTER;
    *ppSet = new KrOtlObjectSet(pObject, pLink);
    return S_OK;
}

HRESULT KrNewPropertySet(IKrPropertySet** ppSet) {
    if (ppSet == nullptr) return E_POINTER;
    *ppSet = KrMakePropertySet(nullptr);
    return S_OK;
}

// For the host's own wrappers the identity is read from the wrapper itself, without the database,
// so it is still given after the object was deleted.
Id KrIdOf(IUnknown* p) {
    if (p == nullptr) return kNoId;
    if (KrOtlObject* object = KrObjectImpl(p)) return object->Identity().id;
    if (KrOtlLink* link = KrLinkImpl(p)) return link->Identity().id;
    // Another implementation of the object model: its identifier aspect tells.
    CComQIPtr<IKrOtlIdentifier> identifier(p);
    ULONG id = kNoId;
    if (identifier && SUCCEEDED(identifier->get_id(&id))) return id;
    return kNoId;
}
