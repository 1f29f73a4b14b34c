// Identities of stored objects and links, and finding the host object behind an interface.
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>

// Ties a wrapper to a store id, the platform session it was bound in and a cached class name, and
// reaches the database through them. Db() gives the database only while the id is set and its
// session is still the platform's current one, so CheckLive and IsKnownLive both fail for an
// identity left from an earlier session. The makers at the end put identity and wrapper into one
// pooled piece, which Drop gives back.
kr::store::Database* KrIdentity::Db() const {
    KrPlatform& platform = KrCurrentPlatform();
    if (id == kr::store::kNoId || session != platform.Session()) return nullptr;
    return platform.Database();
}

HRESULT KrIdentity::CheckLive() const {
    kr::store::Database* db = Db();
    // An identity in memory has no id, so it too answers as gone here.
    if (db == nullptr) return KR_E_OBJECT_GONE;
    // Gone only when the database says so: a failing read is its own failure, not a deletion.
    const kr::store::Status live = link ? db->LiveLink(id) : db->LiveObject(id);
    return live ? S_OK : KrHresultOf(live);
}

bool KrIdentity::IsKnownLive() const {
    if (liveId == kr::store::kNoId || liveId != id || liveSession != session) return false;
    kr::store::Database* db = Db();
    // The mark lapses with any change: noted at count 7, it no longer holds at count 8, and the
    // caller must read again.
    return db != nullptr && db->ChangeCount() == liveChanges;
}

KrOtlObject* KrObjectImpl(IUnknown* p) { return KrImplOf<KrOtlObject>(p); }
KrOtlLink* KrLinkImpl(IUnknown* p) { return KrImplOf<KrOtlLink>(p); }
KrOtlObjectSet* KrObjectSetImpl(IUnknown* p) { return KrImplOf<KrOtlObjectSet>(p); }

void KrIdentity::Drop() {
    if (--holds != 0) return;
    // The identity was built by placement new at the start of its piece, so it is destroyed by
    // hand and its address is the piece to return.
    this->~KrIdentity();
    KrWrapperPool::Give(this);
}

// One maker for both kinds of wrapper.
template <class Wrapper>
Wrapper* KrIdentity::MakeWrapper(kr::store::Id id, kr::store::SharedText className, KrWrapperPool* pool) {
    using Layout = KrPieceLayout<Wrapper>;
    const std::uint64_t session = KrCurrentPlatform().Session();
    auto* piece = static_cast<std::byte*>(KrWrapperPool::Take(pool, Layout::size));
    auto* identity = ::new (piece) KrIdentity;
    identity->session = session;
    identity->id = id;
    identity->className = std::move(className);
    // CheckLive picks the link or the object lookup by this flag.
    identity->link = std::is_same_v<Wrapper, KrOtlLink>;
    identity->holds = 1;  // the wrapper's
    identity->setRoom = piece + Layout::set;
    return ::new (piece + Layout::wrapper) Wrapper(identity);
}

KrOtlObject* KrMakeObjectWrapper(kr::store::Id id, kr::store::SharedText className, KrWrapperPool* pool) {
    return KrIdentity::MakeWrapper<KrOtlObject>(id, std::move(className), pool);
}

KrOtlLink* KrMakeLinkWrapper(kr::store::Id id, kr::store::SharedText linkClass, KrWrapperPool* pool) {
    return KrIdentity::MakeWrapper<KrOtlLink>(id, std::move(linkClass), pool);
}
