// The host's object-model objects, for the host's own code (wrappers, rights, error service).
// Other host areas use the factories of host/plm/Objects.h.
#pragma once

#include <KrPlatform.h>
#include <atlcomcli.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/com/ComObject.h"
#include "host/plm/objects/WrapperPool.h"
#include "host/plm/store/Database.h"

class KrOtlObject;
class KrOtlLink;

// What a stored object or link is: its identity in one session of the platform, and the class name
// the object carries in memory (the database's class until someone sets another for a trial).
// Shared by an object and its property set, so that set_id moves both.
//
// The identity, its wrapper and room for the wrapper's property set are made in one piece (from a
// KrWrapperPool, or alone on the heap), which goes when the last that holds the identity goes: the
// wrapper, and every property set over it.
struct KrIdentity {
    std::uint64_t session = 0;
    kr::store::Id id = kr::store::kNoId;
    kr::store::SharedText className;  // (shared with the records it was read with)
    bool link = false;

    // The database of the session when this names stored data of the open session; else null.
    kr::store::Database* Db() const;
    // S_OK for live stored data; KR_E_OBJECT_GONE when deleted, erased or of a closed session;
    // KR_E_OBJECT_GONE too for identity 0 (nothing stored).
    HRESULT CheckLive() const;

    // The class was read from the live stored object (by itself or as the end of a live link; for a
    // link, from the live link with its ends) at the change count `changes`: while the database
    // has not changed since, the object is still live and className is its stored class. A class
    // set in memory, or another identity, ends it.
    void KnownLive(std::uint64_t changes) {
        liveId = id;
        liveSession = session;
        liveChanges = changes;
    }
    void ForgetLive() { liveId = kr::store::kNoId; }
    bool IsKnownLive() const;

    void Hold() { ++holds; }
    // The last hold ends the identity and gives its piece back.
    void Drop();
    // The room for the first property set over the identity, in its piece; null once taken.
    void* TakeSetRoom() { return std::exchange(setRoom, nullptr); }

    // The maker of KrMakeObjectWrapper and KrMakeLinkWrapper.
    template <class Wrapper>
    static Wrapper* MakeWrapper(kr::store::Id id, kr::store::SharedText className, KrWrapperPool* pool);

private:
    kr::store::Id liveId = kr::store::kNoId;
    std::uint64_t liveSession = 0, liveChanges = 0;
    unsigned holds = 0;
    void* setRoom = nullptr;
};

// What stands just before a property set in memory: the identity it holds (dropped after the set
// went) and whether the set lives in that identity's piece (else alone).
struct alignas(std::max_align_t) KrPieceTag {
    KrIdentity* identity = nullptr;
    bool inPiece = false;
    static KrPieceTag* Of(void* object) { return static_cast<KrPieceTag*>(object) - 1; }
};

// The room a property set takes in its owner's piece.
inline constexpr std::size_t kKrPropertySetRoom = 48;

// A piece: the identity, the wrapper, the set's tag and the set's room.
template <class Wrapper>
struct KrPieceLayout {
    static constexpr std::size_t wrapper = KrWrapperPool::Round(sizeof(KrIdentity));
    static constexpr std::size_t set = wrapper + KrWrapperPool::Round(sizeof(Wrapper)) + sizeof(KrPieceTag);
    static constexpr std::size_t size = set + kKrPropertySetRoom;
    static_assert(sizeof(KrPieceTag) % KrWrapperPool::kAlign == 0 && alignof(Wrapper) <= KrWrapperPool::kAlign &&
                  alignof(KrIdentity) <= KrWrapperPool::kAlign);
};

// The identity in whose piece the wrapper (alive or just destroyed) sits.
template <class Wrapper>
KrIdentity* KrIdentityOfWrapper(void* wrapper) {
    return reinterpret_cast<KrIdentity*>(static_cast<std::byte*>(wrapper) - KrPieceLayout<Wrapper>::wrapper);
}

// A new wrapper of the identity in the current session (kNoId: an object or link in memory) with
// its class, holding its identity, made in one piece with it: from the pool, or from the heap
// when the pool is null. Throws std::bad_alloc.
KrOtlObject* KrMakeObjectWrapper(kr::store::Id id, kr::store::SharedText className, KrWrapperPool* pool);
KrOtlLink* KrMakeLinkWrapper(kr::store::Id id, kr::store::SharedText linkClass, KrWrapperPool* pool);

class KrOtlObject final : public KrComObject<IKrOtlObject, IKrOtlNode, IKrOtlIdentifier, IKrOtlAttribute,
                                             IKrOtlPersistObject, IKrOtlRevisionObject> {
public:
    // Made by its maker only, in the piece of its identity, which it holds.
    explicit KrOtlObject(KrIdentity* identity);
    ~KrOtlObject() override;
    static void* operator new(std::size_t) = delete;
    static void operator delete(void* p) { KrIdentityOfWrapper<KrOtlObject>(p)->Drop(); }

    const KrIdentity& Identity() const { return *m_identity; }
    // Reads the object again: S_OK and the database's class name when it is live.
    HRESULT Restore();
    // Its class was just read from the live object at the change count (KrIdentity::KnownLive).
    void KnownLive(std::uint64_t changes) { m_identity->KnownLive(changes); }

    // IKrOtlIdentifier
    HRESULT STDMETHODCALLTYPE get_class_name(BSTR* pClassName) override;
    HRESULT STDMETHODCALLTYPE set_class_name(BSTR bstrClassName) override;
    HRESULT STDMETHODCALLTYPE get_id(ULONG* pId) override;
    HRESULT STDMETHODCALLTYPE set_id(ULONG nId) override;
    // IKrOtlAttribute
    HRESULT STDMETHODCALLTYPE get_info(IKrPropertySet** ppInfo) override;
    // The set get_info gives, without a reference added: a property read needs it only meanwhile.
    IKrPropertySet* Info();
    HRESULT STDMETHODCALLTYPE set_info(IKrPropertySet* pInfo) override;
    // IKrOtlPersistObject
    HRESULT STDMETHODCALLTYPE is_exist(VARIANT_BOOL* pExist) override;
    HRESULT STDMETHODCALLTYPE erase() override;
    // IKrOtlRevisionObject
    HRESULT STDMETHODCALLTYPE get_revision_master(IKrOtlObject** ppMaster) override;

private:
    KrIdentity* m_identity;
    IKrPropertySet* m_info = nullptr;  // made on first use
};

class KrOtlLink final
    : public KrComObject<IKrOtlLink, IKrOtlNode, IKrOtlIdentifier, IKrOtlAttribute, IKrOtlPersistObject> {
public:
    // Made by its maker only, in the piece of its identity, which it holds.
    explicit KrOtlLink(KrIdentity* identity);
    ~KrOtlLink() override;
    static void* operator new(std::size_t) = delete;
    static void operator delete(void* p) { KrIdentityOfWrapper<KrOtlLink>(p)->Drop(); }

    const KrIdentity& Identity() const { return *m_identity; }
    // The roles of the two ends: the stored ones, or for a link in memory those set with SetRoles,
    // else the link class's.
    HRESULT Roles(std::wstring& roleA, std::wstring& roleB) const;
    void SetRoles(std::wstring roleA, std::wstring roleB);
    // The ends of the stored link as just read, kept as GetNode keeps what it reads.
    void KeepEnds(kr::store::LinkEndsRecord ends, std::uint64_t changes);
    // The identities of the two ends (kNoId for an end in memory that is not stored).
    HRESULT Ends(kr::store::Id& a, kr::store::Id& b) const;
    // This link in memory was stored with the identity, as a link of its class: set_id without
    // reading the class again.
    void Stored(kr::store::Id id);

    // IKrOtlLink
    HRESULT STDMETHODCALLTYPE get_nodeA(IKrOtlNode** ppNode) override;
    HRESULT STDMETHODCALLTYPE put_nodeA(IKrOtlNode* pNode) override;
    HRESULT STDMETHODCALLTYPE get_nodeB(IKrOtlNode** ppNode) override;
    HRESULT STDMETHODCALLTYPE put_nodeB(IKrOtlNode* pNode) override;
    // IKrOtlIdentifier
    HRESULT STDMETHODCALLTYPE get_class_name(BSTR* pClassName) override;
    HRESULT STDMETHODCALLTYPE set_class_name(BSTR bstrClassName) override;
    HRESULT STDMETHODCALLTYPE get_id(ULONG* pId) override;
    HRESULT STDMETHODCALLTYPE set_id(ULONG nId) override;
    // IKrOtlAttribute
    HRESULT STDMETHODCALLTYPE get_info(IKrPropertySet** ppInfo) override;
    // The set get_info gives, without a reference added: a property read needs it only meanwhile.
    IKrPropertySet* Info();
    HRESULT STDMETHODCALLTYPE set_info(IKrPropertySet* pInfo) override;
    // IKrOtlPersistObject
    HRESULT STDMETHODCALLTYPE is_exist(VARIANT_BOOL* pExist) override;
    HRESULT STDMETHODCALLTYPE erase() override;

private:
    HRESULT GetNode(kr::store::End end, IKrOtlNode** ppNode);
    HRESULT PutNode(kr::store::End end, IKrOtlNode* pNode);

    KrIdentity* m_identity;
    IKrPropertySet* m_info = nullptr;
    // What few links need, made when first needed: a report's walk makes thousands of links
    // that never do.
    struct More {
        // Ends and roles of a link that is not stored.
        IKrOtlNode* nodeA = nullptr;
        IKrOtlNode* nodeB = nullptr;
        std::wstring roleA, roleB;
        // The stored link's ends with their classes as last read, kept while the database has not
        // changed (the two ends are mostly asked for one after the other).
        std::optional<kr::store::LinkEndsRecord> ends;
        std::uint64_t endsSession = 0, endsChanges = 0;
        ~More();
    };
    More& Extra();
    std::unique_ptr<More> m_more;
};

// An object set: an object, the link by which it hangs, and related data. Sets that stand for a
// node after a move also know the node's role, its parent and the parent's role.
class KrOtlObjectSet final : public KrComObject<IKrOtlObjectSet> {
public:
    KrOtlObjectSet(IKrOtlObject* pObject, IKrOtlLink* pLink);
    ~KrOtlObjectSet() override;

    IKrOtlObject* Object() const { return m_object; }
    IKrOtlLink* Link() const { return m_link; }
    void SetPlace(std::wstring objectRole, IKrOtlObject* pParent, std::wstring parentRole);
    const std::wstring& ObjectRole() const { return m_objectRole; }
    IKrOtlObject* Parent() const { return m_parent; }
    const std::wstring& ParentRole() const { return m_parentRole; }

    HRESULT STDMETHODCALLTYPE to_object(IKrOtlObject** ppObject) override;
    HRESULT STDMETHODCALLTYPE to_link(IKrOtlLink** ppLink) override;
    HRESULT STDMETHODCALLTYPE copy(IKrOtlObjectSet** ppCopy) override;
    HRESULT STDMETHODCALLTYPE get_related_data(IKrPropertySet** ppData) override;
    HRESULT STDMETHODCALLTYPE put_related_data(IKrPropertySet* pData) override;

private:
    IKrOtlObject* m_object = nullptr;
    IKrOtlLink* m_link = nullptr;
    IKrPropertySet* m_related = nullptr;
    std::wstring m_objectRole, m_parentRole;
    IKrOtlObject* m_parent = nullptr;
};

// The host object behind an interface pointer of one of them; null for anything else.
// The host object of a final class behind an interface, null for any other object: an interface
// belongs to one exactly when the object's dynamic type is the class, which its type identity tells
// without the search through the bases a cast makes.
template <class T, class I>
T* KrImplOf(I* p) {
    static_assert(std::is_final_v<T>);
    if (p == nullptr || typeid(*p) != typeid(T)) return nullptr;
    return static_cast<T*>(dynamic_cast<void*>(p));
}

KrOtlObject* KrObjectImpl(IUnknown* p);
KrOtlLink* KrLinkImpl(IUnknown* p);
KrOtlObjectSet* KrObjectSetImpl(IUnknown* p);

// A property set over stored data (the object's or link's properties, "*" names in memory), or in
// memory only when owner is null. The set holds its owner (in the owner's piece when there is room).
IKrPropertySet* KrMakePropertySet(KrIdentity* owner);
// The set's get_property_value, without making a BSTR of the name for a set of this host.
HRESULT KrPropertyValueOf(IKrPropertySet* pSet, std::wstring_view name, VARIANT* pValue);
// Defines every property of the source on the target, in the source's order.
HRESULT KrCopyPropertyValues(IKrPropertySet* pSource, IKrPropertySet* pTarget);
// The names and values of a set of this host as get_all_properties gives them, without the arrays;
// S_FALSE (and nothing) for a set of another kind.
HRESULT KrHostPropertyValues(IKrPropertySet* pSet, std::vector<std::pair<std::wstring, CComVariant>>& out);
// The state of an object as a lookup value (IKrOtlLookup): its number and its display name.
IKrOtlLookup* KrMakeLookup(ULONG id, std::wstring value);
IKrCslPerson* KrMakePerson(std::wstring name);

// Names beginning with '*' are the platform's transient properties, never stored.
inline bool KrIsTransientName(std::wstring_view name) { return !name.empty() && name.front() == L'*'; }

// "Part P-101 Bracket": the class's display name, then the object's "IdentityNo" and "Name" where
// it has them (its identity where it has neither). For messages; never fails.
std::wstring KrDescribeObject(IUnknown* pObject);
