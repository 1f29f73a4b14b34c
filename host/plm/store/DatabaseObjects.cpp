// Objects of the product database: making, reading, finding, erasing.
#include "host/plm/store/DatabaseImpl.h"

#include <algorithm>

#include "host/plm/store/StoreText.h"

namespace kr::store {
namespace {

// Creates, reads, lists, revises and erases rows of the objects table, together with the
// properties and links that hang on them. Writes open an OpScope, check it, and return the first
// failure before Commit is reached. GetObject and ObjectClass answer from the read memo while
// there is one, and GetObject also fills it. The list methods go to SQL each time and leave
// recycled objects out, except AllObjects when asked for them. Step is false at the end of the
// rows and on failure alike, so status is looked at after the loop.
Result<std::vector<Id>> Ids(Query& q) {
    std::vector<Id> ids;
    while (q.Step()) ids.push_back(q.IdAt(0));
    if (!q.status()) return q.status();
    return ids;
}

}  // namespace

Result<Id> Database::CreateObject(std::wstring_view className, std::span<const Property> properties) {
    NewObject object;
    object.className = std::wstring(className);
    object.properties.assign(properties.begin(), properties.end());
    return CreateObject(object);
}

Result<Id> Database::CreateObject(const NewObject& object) {
    if (auto s = CheckName(object.className, "class name"); !s) return s;
    OpScope op(*m);
    if (!op.ok()) return op.status();
    std::optional<std::int32_t> stateId;
    // An unknown state name fails here, before anything is inserted; an object without a state
    // gets NULL in the column.
    if (!object.state.empty()) {
        auto state = FindState(object.state);
        if (!state) return state.status();
        stateId = state->id;
    }
    auto id = m->NewId(object.id);
    if (!id) return id.status();
    // Read once, so both dates agree when neither is given. A given created date also serves as
    // the modified date unless that is given too.
    const Date now = Now();
    {
        Query q(*m,
                "INSERT INTO objects (id, class, state, revision, isolated, created, modified)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        q.Bind(std::int64_t{*id}).Bind(std::wstring_view(object.className));
        // Bind fills the parameters in order, so a missing state must still be bound as NULL or
        // revision would land in ?3.
        if (stateId)
            q.Bind(std::int64_t{*stateId});
        else
            q.BindNull();
        q.Bind(std::int64_t{object.revision})
            .Bind(std::int64_t{object.isolatedRevision ? 1 : 0})
            .Bind(ToMillis(object.created.value_or(now)))
            .Bind(ToMillis(object.modified.value_or(object.created.value_or(now))));
        if (auto s = q.Run(); !s) return s;
    }
    // Written in the order given, because the rowid of a property row records the order in which
    // properties were first set.
    for (const Property& p : object.properties)
        if (auto s = m->InsertProperty(*id, p); !s) return s;
    if (auto s = op.Commit(); !s) return s;
    return *id;
}

// The memo keeps recycled objects as well as live ones, so the visibility is tested on each
// answer, remembered or freshly read. An id that does not exist is not remembered and is queried
// again next time.
Result<ObjectRecord> Database::GetObject(Id id, Visibility visibility) const {
    ReadMemo* memo = m->Memo();
    if (memo) {
        if (auto known = memo->objects.find(id); known != memo->objects.end()) {
            if (visibility == Visibility::Live && known->second.recycleEntry != kNoId)
                return Status(Code::NotFound, "object " + Describe(id) + " is in the recycle bin");
            return known->second;
        }
    }
    Query q(*m, "SELECT " KR_OBJECT_COLUMNS KR_OBJECT_FROM "WHERE o.id = ?1");
    q.Bind(std::int64_t{id});
    if (q.Step()) {
        ObjectRecord r = ReadObject(q);
        // Remembered before the visibility test below: a Live request that fails on a recycled
        // object still spares a later WithRecycled request the query.
        if (memo) {
            memo->objects.emplace(id, r);
            memo->NoteHidden(id, r.recycleEntry, true, false);
        }
        if (visibility == Visibility::Live && r.recycleEntry != kNoId)
            return Status(Code::NotFound, "object " + Describe(id) + " is in the recycle bin");
        return r;
    }
    if (!q.status()) return q.status();
    return Status(Code::NotFound, "object " + Describe(id) + " does not exist");
}

// The result runs parallel to ids, with an empty string for an object that is missing or recycled.
// For ids {7, 9, 7} with 9 recycled, rows come back with keys 0 and 2, and entry 1 stays empty.
Result<std::vector<std::wstring>> Database::LiveObjectClasses(std::span<const Id> ids) const {
    std::vector<std::wstring> classes(ids.size());
    if (ids.empty()) return classes;
    const std::wstring list = IdArray(ids);
    Query q(*m,
            "SELECT j.key, o.class FROM json_each(?1) j JOIN objects o ON o.id = j.value"
            " WHERE o.recycled = 0");
    q.Bind(std::wstring_view(list));
    while (q.Step()) {
        // The key json_each gives is the position in the array, so the order in which the join
        // returns its rows does not matter.
        const std::int64_t at = q.Int(0);
        if (at >= 0 && static_cast<size_t>(at) < classes.size()) classes[static_cast<size_t>(at)] = q.Text(1);
    }
    if (!q.status()) return q.status();
    return classes;
}

Result<std::wstring> Database::ObjectClass(Id id, Visibility visibility) const {
    if (ReadMemo* memo = m->Memo()) {
        if (auto known = memo->objects.find(id); known != memo->objects.end()) {
            if (visibility == Visibility::Live && known->second.recycleEntry != kNoId)
                return Status(Code::NotFound, "object " + Describe(id) + " is in the recycle bin");
            return known->second.className;
        }
    }
    // Two columns are enough here; the memo is not filled, since it holds whole records.
    Query q(*m, "SELECT class, recycled FROM objects WHERE id = ?1");
    q.Bind(std::int64_t{id});
    if (q.Step()) {
        if (visibility == Visibility::Live && q.Int(1) != 0)
            return Status(Code::NotFound, "object " + Describe(id) + " is in the recycle bin");
        return q.Text(0);
    }
    if (!q.status()) return q.status();
    return Status(Code::NotFound, "object " + Describe(id) + " does not exist");
}

// False covers a recycled object and a failed check as well as a missing one; call LiveObject to
// learn which.
bool Database::Exists(Id id) const { return LiveObject(id).ok(); }

Status Database::LiveObject(Id id) const { return m->RequireObject(id, Visibility::Live, "object"); }

Status Database::SetRevision(Id object, std::int32_t revision, bool isolated) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    // An UPDATE that matches no row still succeeds in SQL, so a missing or recycled object has to
    // be caught beforehand.
    if (auto s = m->RequireObject(object, Visibility::Live, "object"); !s) return s;
    Query q(*m, "UPDATE objects SET revision = ?2, isolated = ?3, modified = ?4 WHERE id = ?1");
    q.Bind(std::int64_t{object})
        .Bind(std::int64_t{revision})
        .Bind(std::int64_t{isolated ? 1 : 0})
        .Bind(ToMillis(Now()));
    if (auto s = q.Run(); !s) return s;
    return op.Commit();
}

Result<std::vector<Id>> Database::ObjectsOfClass(std::wstring_view className) const {
    Query q(*m, "SELECT id FROM objects WHERE class = ?1 AND recycled = 0 ORDER BY id");
    q.Bind(className);
    return Ids(q);
}

// No class names give an empty list, unlike FindObjects, where no names mean no restriction.
Result<std::vector<Id>> Database::ObjectsOfClasses(std::span<const std::wstring> classNames) const {
    std::vector<Id> all;
    for (const std::wstring& name : classNames) {
        // The same class named twice adds nothing.
        bool seen = false;
        // Looks only at names before this one, telling them apart by address. With {"Part",
        // "PART", "Doc"} the second is skipped, as the class column ignores case too and would
        // return the same objects twice.
        for (const std::wstring& other : classNames) {
            if (&other == &name) break;
            if (SameName(other, name)) seen = true;
        }
        if (seen) continue;
        auto ids = ObjectsOfClass(name);
        if (!ids) return ids.status();
        all.insert(all.end(), ids->begin(), ids->end());
    }
    // Each class's ids are sorted, but their concatenation is not: {2, 9} followed by {5} becomes
    // {2, 5, 9}.
    std::sort(all.begin(), all.end());
    return all;
}

Result<std::vector<Id>> Database::FindObjects(std::wstring_view property, const Value& value,
                                              std::span<const std::wstring> classNames) const {
    // The value is compared with IS because = never matches NULL. The type is compared as well, so
    // an integer and a boolean stored as the same number stay apart. The join drops properties
    // that belong to links, and the unique (owner, name) pair keeps an object from appearing
    // twice.
    Query q(*m,
            "SELECT o.id, o.class FROM props p JOIN objects o ON o.id = p.owner"
            " WHERE p.name = ?1 AND p.type = ?2 AND p.value IS ?3 AND o.recycled = 0 ORDER BY o.id");
    q.Bind(property).BindValue(value);
    std::vector<Id> ids;
    while (q.Step()) {
        if (!classNames.empty()) {
            const std::wstring cls = q.Text(1);
            bool wanted = false;
            for (const std::wstring& c : classNames) wanted = wanted || SameName(c, cls);
            if (!wanted) continue;
        }
        ids.push_back(q.IdAt(0));
    }
    if (!q.status()) return q.status();
    return ids;
}

Result<std::vector<Id>> Database::AllObjects(Visibility visibility) const {
    // With ?1 bound to 1 the condition holds for every row; with 0 the recycled flag decides.
    Query q(*m, "SELECT id FROM objects WHERE ?1 OR recycled = 0 ORDER BY id");
    q.Bind(std::int64_t{visibility == Visibility::WithRecycled ? 1 : 0});
    return Ids(q);
}

Result<std::int64_t> Database::CountObjects(std::wstring_view className) const {
    Query q(*m, "SELECT count(*) FROM objects WHERE recycled = 0 AND (?1 = '' OR class = ?1)");
    q.Bind(className);
    std::int64_t n = 0;
    // count(*) gives one row even when nothing matches, so a missing row means failure, which the
    // status below reports.
    if (q.Step()) n = q.Int(0);
    if (!q.status()) return q.status();
    return n;
}

// Erases for good, whether the object is live or in the recycle bin. Links and recycle rows refer
// to objects by foreign key, so they must go before the object row does.
Status Database::EraseObject(Id object) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    if (auto s = m->RequireObject(object, Visibility::WithRecycled, "object"); !s) return s;
    // Objects deleted with one of the erased links as their place keep the dangling reference:
    // Restore then tells that the place is gone instead of quietly restoring them nowhere.
    {
        // Must run before the links are deleted, since the subquery finds the owners through them.
        // No foreign key guards props.owner, so rows left behind would go unnoticed.
        Query q(*m, "DELETE FROM props WHERE owner IN (SELECT id FROM links WHERE a = ?1 OR b = ?1)");
        q.Bind(std::int64_t{object});
        if (auto s = q.Run(); !s) return s;
    }
    {
        Query q(*m, "DELETE FROM links WHERE a = ?1 OR b = ?1");
        q.Bind(std::int64_t{object});
        if (auto s = q.Run(); !s) return s;
    }
    {
        Query q(*m, "DELETE FROM recycle WHERE object = ?1");
        q.Bind(std::int64_t{object});
        if (auto s = q.Run(); !s) return s;
    }
    if (auto s = m->DeleteOwnerProperties(object); !s) return s;
    Query q(*m, "DELETE FROM objects WHERE id = ?1");
    q.Bind(std::int64_t{object});
    if (auto s = q.Run(); !s) return s;
    return op.Commit();
}

}  // namespace kr::store
