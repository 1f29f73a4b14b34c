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

KrOtlObject* KrObjectImpl(IUnknown* p) { return KrImplOf<KrOtlObject>(p); }
KrOtlLink* KrLinkImpl(IUnknown* p) { return KrImplOf<KrOtlLink>(p); }
KrOtlObjectSet* KrObjectSetImpl(IUnknown* p) { return KrImplOf<KrOtlObjectSet>(p); }
