// Properties of objects and attributes of links.
#include <algorithm>
#include <utility>

#include "host/plm/store/DatabaseImpl.h"
#include "host/plm/store/StoreText.h"

namespace kr::store {

const Value* Database::RememberedLiveProperty(Id owner, bool link, std::wstring_view name) const {
    ValueView view;
    if (!RememberedLiveValue(owner, link, name, view)) return nullptr;
    ReadMemo& memo = *m->Memo();
    memo.given = view.ToValue();
    return &memo.given;
}

bool Database::RememberedLiveValue(Id owner, bool link, std::wstring_view name, ValueView& value) const {
    ReadMemo* memo = m->Memo();
    if (memo == nullptr) return false;
    // (The owner's slot tells all that is needed of it.)
    const ReadMemo::KnownTable::Slot* known = memo->known.FindSlot(owner);
    if (known == nullptr || !(link ? known->liveLink : known->liveObject)) return false;
    // What a transaction knows of an object's state comes first (as in LiveObject).
    if (!link && !m->levels.empty() && !m->transactionLost && m->objectRecycledLevel == m->levels.front()) {
        if (auto recycled = m->objectRecycled.find(owner); recycled != m->objectRecycled.end() && recycled->second)
            return false;
    }
    const std::uint32_t id = memo->FindName(name);
    if (id == ReadMemo::kNoName) return false;
    const ReadMemo::KnownProperty* p = memo->PropertyOf(known->firstProperty, known->propertyCount, id);
    if (p == nullptr) return false;
    value = memo->ViewOf(*p);
    return true;
}

Result<Value> Database::GetProperty(Id owner, std::wstring_view name, Visibility visibility) const {
    if (ReadMemo* memo = m->Memo()) {
        // Every property of the owner in one reading: the reader asks for its others next.
        ReadMemo::Known* known = memo->known.find(owner);
        if (known == nullptr || !known->hiddenRead) {
            // (The owner's state is remembered with it.)
            if (auto s = m->RequireOwner(owner, visibility); !s) return s;
            known = memo->known.try_emplace(owner).first;
        } else if (visibility == Visibility::Live && known->hidden != 0) {
            return Status(Code::NotFound, Describe(owner) + " is in the recycle bin");
        }
        if (!known->propertiesRead) {
            Query q(*m, "SELECT name, type, value FROM props WHERE owner = ?1 ORDER BY rowid");
            q.Bind(std::int64_t{owner});
            const size_t first = memo->properties.size();
            while (q.Step()) memo->properties.push_back(q.RememberValueAt(1, memo->NameIdOf(q.Utf8(0)), *memo));
            // (A failed reading's rows are left behind unclaimed: nothing reads them.)
            if (!q.status()) return q.status();
            memo->TakeProperties(owner, *known, first);
        }
        if (const std::uint32_t id = memo->FindName(name); id != ReadMemo::kNoName)
            if (const ReadMemo::KnownProperty* p = memo->PropertyOf(*known, id)) return memo->ViewOf(*p).ToValue();
        return Status(Code::NoProperty, Describe(owner) + " has no property '" + ToUtf8(name) + "'");
    }
    Query q(*m, "SELECT type, value FROM props WHERE owner = ?1 AND name = ?2");
    q.Bind(std::int64_t{owner}).Bind(name);
    if (q.Step()) {
        Value value = q.ValueAt(0);
        // Only a live owner (or any stored one when asked) answers; checked after the read because
        // reads of existing properties are by far the most frequent case.
        if (auto s = m->RequireOwner(owner, visibility); !s) return s;
        return value;
    }
    if (!q.status()) return q.status();
    if (auto s = m->RequireOwner(owner, visibility); !s) return s;
    return Status(Code::NoProperty, Describe(owner) + " has no property '" + ToUtf8(name) + "'");
}

Result<std::vector<Property>> Database::GetProperties(Id owner, Visibility visibility) const {
    std::vector<Property> properties;
    if (m->Memo()) {
        // The owner's state may be known to the memo already.
        if (auto s = m->RequireOwner(owner, visibility); !s) return s;
        Query q(*m, "SELECT name, type, value FROM props WHERE owner = ?1 ORDER BY rowid");
        q.Bind(std::int64_t{owner});
        while (q.Step()) properties.push_back({q.Text(0), q.ValueAt(1)});
        if (!q.status()) return q.status();
        return properties;
    }
    // The owner's state (as RequireOwner reads it) on every row, and one row without a property
    // when it has none: no row at all when there is no such owner. The rows come in the order of
    // the names and are put in the order of their rowid here, which costs less than a sort in the
    // statement.
    Query q(*m,
            "SELECT o.hidden, p.rowid, p.name, p.type, p.value FROM (SELECT recycled AS hidden FROM objects"
            " WHERE id = ?1 UNION ALL SELECT l.recycled + oa.recycled + ob.recycled FROM links l"
            " JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b WHERE l.id = ?1) o"
            " LEFT JOIN props p ON p.owner = ?1");
    q.Bind(std::int64_t{owner});
    std::vector<std::pair<std::int64_t, Property>> rows;
    bool first = true;
    while (q.Step()) {
        if (first) {
            first = false;
            if (visibility == Visibility::Live && q.Int(0) != 0)
                return Status(Code::NotFound, Describe(owner) + " is in the recycle bin");
        }
        if (q.IsNull(1)) continue;
        rows.emplace_back(q.Int(1), Property{q.Text(2), q.ValueAt(3)});
    }
    if (!q.status()) return q.status();
    if (first) return Status(Code::NotFound, "no object or link " + Describe(owner));
    const auto byRowid = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(rows.begin(), rows.end(), byRowid)) std::sort(rows.begin(), rows.end(), byRowid);
    properties.reserve(rows.size());
    for (auto& row : rows) properties.push_back(std::move(row.second));
    return properties;
}

Result<std::vector<Property>> Database::GetPropertiesOfLive(Id owner) const {
    if (m->Memo()) return GetProperties(owner, Visibility::Live);
    // The rows come in the order of the names and are put in the order of their rowid here.
    Query q(*m, "SELECT rowid, name, type, value FROM props WHERE owner = ?1");
    q.Bind(std::int64_t{owner});
    std::vector<std::pair<std::int64_t, Property>> rows;
    while (q.Step()) rows.emplace_back(q.Int(0), Property{q.Text(1), q.ValueAt(2)});
    if (!q.status()) return q.status();
    const auto byRowid = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(rows.begin(), rows.end(), byRowid)) std::sort(rows.begin(), rows.end(), byRowid);
    std::vector<Property> properties;
    properties.reserve(rows.size());
    for (auto& row : rows) properties.push_back(std::move(row.second));
    return properties;
}

Status Database::SetProperty(Id owner, std::wstring_view name, const Value& value) {
    const Property property{std::wstring(name), value};
    return SetProperties(owner, std::span<const Property>(&property, 1));
}

Status Database::SetProperties(Id owner, std::span<const Property> properties) {
    for (const Property& p : properties)
        if (auto s = CheckPropertyName(p.name); !s) return s;
    OpScope op(*m);
    if (!op.ok()) return op.status();
    if (auto s = m->RequireOwner(owner, Visibility::Live); !s) return s;
    for (const Property& p : properties)
        if (auto s = m->InsertProperty(owner, p); !s) return s;
    if (auto s = m->TouchOwner(owner, Now()); !s) return s;
    return op.Commit();
}

Status Database::DeleteProperty(Id owner, std::wstring_view name) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    if (auto s = m->RequireOwner(owner, Visibility::Live); !s) return s;
    Query q(*m, "DELETE FROM props WHERE owner = ?1 AND name = ?2");
    q.Bind(std::int64_t{owner}).Bind(name);
    if (auto s = q.Run(); !s) return s;
    if (sqlite3_changes(m->db) == 0)
        return Status(Code::NoProperty, Describe(owner) + " has no property '" + ToUtf8(name) + "'");
    if (auto s = m->TouchOwner(owner, Now()); !s) return s;
    return op.Commit();
}

}  // namespace kr::store
