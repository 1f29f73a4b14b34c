// Identities of stored objects and links, and finding the host object behind an interface.
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

#include <type_traits>
#include <typeinfo>

kr::store::Database* KrIdentity::Db() const {
    KrPlatform& platform = KrCurrentPlatform();
    if (id == kr::store::kNoId || session != platform.Session()) return nullptr;
    return platform.Database();
}

HRESULT KrIdentity::CheckLive() const {
    kr::store::Database* db = Db();
    if (db == nullptr) return KR_E_OBJECT_GONE;
    // Gone only when the database says so: a failing read is its own failure, not a deletion.
    const kr::store::Status live = link ? db->LiveLink(id) : db->LiveObject(id);
    return live ? S_OK : KrHresultOf(live);
}

bool KrIdentity::IsKnownLive() const {
    if (liveId == kr::store::kNoId || liveId != id || liveSession != session) return false;
    kr::store::Database* db = Db();
    return db != nullptr && db->ChangeCount() == liveChanges;
}

namespace {

// The classes are final: an interface belongs to one exactly when the object's dynamic type is the
// class, which its type identity tells without the search through the bases a cast makes.
template <class T>
T* ImplOf(IUnknown* p) {
    static_assert(std::is_final_v<T>);
    if (p == nullptr || typeid(*p) != typeid(T)) return nullptr;
    return static_cast<T*>(dynamic_cast<void*>(p));
}

}  // namespace

KrOtlObject* KrObjectImpl(IUnknown* p) { return ImplOf<KrOtlObject>(p); }
KrOtlLink* KrLinkImpl(IUnknown* p) { return ImplOf<KrOtlLink>(p); }
KrOtlObjectSet* KrObjectSetImpl(IUnknown* p) { return ImplOf<KrOtlObjectSet>(p); }
