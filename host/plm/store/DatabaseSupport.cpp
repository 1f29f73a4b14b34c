// Helpers that the operations of the product database share: identities, existence checks, the
// cycle test, link order.
#include "host/plm/store/DatabaseImpl.h"

#include <algorithm>

namespace kr::store {

void Database::Impl::CheckTransactionLost() {
    if (!levels.empty() && sqlite3_get_autocommit(db)) {
        transactionLost = true;
        knownNextId = 0;
        ForgetObjects();
        // Everything the transaction did is gone: what was read inside it is no longer so.
        ++changes;
    }
}

void Database::Impl::EndLostLevel() {
    if (!levels.empty()) return;
    if (!sqlite3_get_autocommit(db)) (void)Exec("ROLLBACK", "ending a lost transaction");
    transactionLost = false;
}

Result<Kind> Database::Impl::KindOf(Id id) {
    if (id == kNoId) return Kind::None;
    Query q(*this,
            "SELECT 1 FROM objects WHERE id = ?1 UNION ALL SELECT 2 FROM links WHERE id = ?1"
            " UNION ALL SELECT 3 FROM recycle WHERE id = ?1");
    q.Bind(std::int64_t{id});
    Kind kind = Kind::None;
    if (q.Step()) kind = q.Int(0) == 1 ? Kind::Object : q.Int(0) == 2 ? Kind::Link : Kind::RecycleEntry;
    if (!q.status()) return q.status();
    return kind;
}

Result<Id> Database::Impl::NewId(Id wanted) {
    std::uint64_t next = 1;
    // Inside a transaction that wrote the counter and rolled nothing back, the stored value is the
    // one written last: no other connection can write while this one holds the transaction.
    const bool known = !levels.empty() && knownNextId != 0 && knownNextIdLevel == levels.front();
    if (known) {
        next = knownNextId;
    } else {
        Query q(*this, "SELECT value FROM meta WHERE key = 'next_id'");
        if (q.Step()) next = static_cast<std::uint64_t>(q.Int(0));
        if (!q.status()) return q.status();
    }
    std::uint64_t id = 0;
    if (wanted != kNoId) {
        if (wanted > kMaxId)
            return Status(Code::InvalidArgument, "identity " + Describe(wanted) + " is reserved");
        auto kind = KindOf(wanted);
        if (!kind) return kind.status();
        if (*kind != Kind::None) return Status(Code::Exists, "identity " + Describe(wanted) + " is taken");
        id = wanted;
    } else {
        id = std::max(next, sessionNextId);
        if (id > kMaxId) return Status(Code::Database, "the database has used up its identities");
    }
    const std::uint64_t newNext = std::max(next, id + 1);
    Query u(*this, "UPDATE meta SET value = ?1 WHERE key = 'next_id'");
    u.Bind(static_cast<std::int64_t>(newNext));
    if (auto s = u.Run(); !s) {
        knownNextId = 0;
        return s;
    }
    if (!levels.empty()) {
        knownNextId = newNext;
        knownNextIdLevel = levels.front();
    }
    sessionNextId = std::max(sessionNextId, id + 1);
    return static_cast<Id>(id);
}

Status Database::Impl::RequireObject(Id id, Visibility visibility, std::string_view role) {
    const bool remember = !levels.empty() && !transactionLost;
    if (!remember || objectRecycledLevel != levels.front()) {
        ForgetObjects();
        objectRecycledLevel = remember ? levels.front() : 0;
    }
    bool recycled = false;
    ReadMemo* memo = Memo();
    auto read = memo ? memo->objectHidden.find(id) : decltype(memo->objectHidden.find(id)){};
    if (auto known = objectRecycled.find(id); remember && known != objectRecycled.end()) {
        recycled = known->second;
    } else if (memo && read != memo->objectHidden.end()) {
        recycled = read->second;
    } else {
        Query q(*this, "SELECT recycled FROM objects WHERE id = ?1");
        q.Bind(std::int64_t{id});
        const bool found = q.Step();
        if (!q.status()) return q.status();
        if (!found) return Status(Code::NotFound, std::string(role) + " " + Describe(id) + " does not exist");
        recycled = q.Int(0) != 0;
        if (remember) objectRecycled.emplace(id, recycled);
        if (memo) memo->objectHidden.emplace(id, recycled);
    }
    if (visibility == Visibility::Live && recycled)
        return Status(Code::NotFound, std::string(role) + " " + Describe(id) + " is in the recycle bin");
    return {};
}

Status Database::Impl::RequireOwner(Id id, Visibility visibility) {
    std::int64_t hidden = 0;
    ReadMemo* memo = Memo();
    if (auto known = memo ? memo->ownerHidden.find(id) : decltype(memo->ownerHidden.find(id)){};
        memo && known != memo->ownerHidden.end()) {
        hidden = known->second;
    } else {
        // A link is live when neither it nor an end is in the recycle bin.
        Query q(*this,
                "SELECT recycled FROM objects WHERE id = ?1 UNION ALL"
                " SELECT l.recycled + oa.recycled + ob.recycled FROM links l JOIN objects oa ON oa.id = l.a"
                " JOIN objects ob ON ob.id = l.b WHERE l.id = ?1");
        q.Bind(std::int64_t{id});
        const bool found = q.Step();
        if (!q.status()) return q.status();
        if (!found) return Status(Code::NotFound, "no object or link " + Describe(id));
        hidden = q.Int(0);
        if (memo) memo->ownerHidden.emplace(id, hidden);
    }
    if (visibility == Visibility::Live && hidden != 0)
        return Status(Code::NotFound, Describe(id) + " is in the recycle bin");
    return {};
}

Status Database::Impl::TouchOwner(Id id, Date when) {
    Query o(*this, "UPDATE objects SET modified = ?2 WHERE id = ?1");
    o.Bind(std::int64_t{id}).Bind(ToMillis(when));
    if (auto s = o.Run(); !s) return s;
    Query l(*this, "UPDATE links SET modified = ?2 WHERE id = ?1");
    l.Bind(std::int64_t{id}).Bind(ToMillis(when));
    return l.Run();
}

Result<bool> Database::Impl::WouldCycle(Id a, Id b, Id ignoredLink) {
    if (a == b) return true;
    // Every link counts, hidden ones too: restoring a deleted object brings its links back.
    {
        // Most objects linked below another have nothing below them: then no walk is needed.
        Query below(*this, "SELECT 1 FROM links WHERE a = ?1 AND id <> ?2 LIMIT 1");
        below.Bind(std::int64_t{b}).Bind(std::int64_t{ignoredLink});
        const bool any = below.Step();
        if (!below.status()) return below.status();
        if (!any) return false;
    }
    Query q(*this,
            "WITH RECURSIVE below(id) AS (SELECT ?2 UNION"
            " SELECT l.b FROM links l JOIN below ON l.a = below.id WHERE l.id <> ?3)"
            " SELECT 1 FROM below WHERE id = ?1 LIMIT 1");
    q.Bind(std::int64_t{a}).Bind(std::int64_t{b}).Bind(std::int64_t{ignoredLink});
    const bool found = q.Step();
    if (!q.status()) return q.status();
    return found;
}

Result<std::int64_t> Database::Impl::NextOrder(Id a) {
    Query q(*this, "SELECT coalesce(max(ord), 0) + 1 FROM links WHERE a = ?1");
    q.Bind(std::int64_t{a});
    std::int64_t order = 1;
    if (q.Step()) order = q.Int(0);
    if (!q.status()) return q.status();
    return order;
}

Status Database::Impl::InsertProperty(Id owner, const Property& property) {
    if (auto s = CheckPropertyName(property.name); !s) return s;
    // An existing property keeps its row, and so its place in the order and its first spelling.
    Query q(*this,
            "INSERT INTO props (owner, name, type, value) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (owner, name) DO UPDATE SET type = excluded.type, value = excluded.value");
    q.Bind(std::int64_t{owner}).Bind(std::wstring_view(property.name)).BindValue(property.value);
    return q.Run();
}

Status Database::Impl::DeleteOwnerProperties(Id owner) {
    Query q(*this, "DELETE FROM props WHERE owner = ?1");
    q.Bind(std::int64_t{owner});
    return q.Run();
}

}  // namespace kr::store
