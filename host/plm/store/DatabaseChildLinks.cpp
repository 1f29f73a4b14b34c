// The links that leave objects, read for many objects at once: what a walk down a structure (a
// report) reads level by level, and what the read memo keeps of it.
#include <algorithm>

#include "host/plm/store/DatabaseImpl.h"
#include "host/plm/store/StoreText.h"

namespace kr::store {
namespace {

bool ChildOrder(const LinkEndsRecord& x, const LinkEndsRecord& y) {
    return x.link.order != y.link.order ? x.link.order < y.link.order : x.link.id < y.link.id;
}

// The columns of KR_LINK_COLUMNS and the classes of the ends that follow them: the texts of a
// level repeat from link to link (a few link classes, roles and classes).
struct LevelTexts {
    SharedTexts linkClass, roleA, roleB, classA, classB;
};

void ReadLinkInto(const Query& q, LevelTexts& texts, LinkRecord& r) {
    r.id = q.IdAt(0);
    r.linkClass = texts.linkClass.At(q, 1);
    r.a = q.IdAt(2);
    r.roleA = texts.roleA.At(q, 3);
    r.b = q.IdAt(4);
    r.roleB = texts.roleB.At(q, 5);
    r.order = q.Int(6);
    r.created = FromMillis(q.Int(7));
    r.modified = FromMillis(q.Int(8));
}

// Sorted identities, each once, as the runs of consecutive ones: "[[2,9],[12,12]]". A statement
// reads a run with one seek of an index and then row by row.
std::wstring RunArray(std::span<const Id> sorted) {
    std::wstring list;
    list.reserve(16 + sorted.size() / 4);
    list += L'[';
    for (size_t i = 0; i < sorted.size();) {
        size_t last = i;
        while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1) ++last;
        if (i) list += L',';
        list += L'[';
        AppendId(list, sorted[i]);
        list += L',';
        AppendId(list, sorted[last]);
        list += L']';
        i = last + 1;
    }
    list += L']';
    return list;
}

}  // namespace

Status Database::Impl::ReadChildLinkEnds(std::span<const Id> parents,
                                         std::vector<std::vector<LinkEndsRecord>>& out) {
    out.assign(parents.size(), {});
    if (parents.empty()) return {};
    Query q(*this,
            "SELECT " KR_LINK_COLUMNS
            ", oa.class, ob.class, j.key FROM json_each(?1) j"
            " JOIN links l ON l.a = j.value JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b"
            " WHERE l.recycled = 0 AND oa.recycled = 0 AND ob.recycled = 0");
    q.Bind(std::wstring_view(IdArray(parents)));
    LevelTexts texts;
    while (q.Step()) {
        const std::int64_t at = q.Int(11);
        if (at < 0 || static_cast<size_t>(at) >= out.size()) continue;
        LinkEndsRecord& r = out[static_cast<size_t>(at)].emplace_back();
        ReadLinkInto(q, texts, r.link);
        r.classA = texts.classA.At(q, 9);
        r.classB = texts.classB.At(q, 10);
    }
    if (!q.status()) return q.status();
    // In the order of ChildLinks (the rows mostly come so, by the index of the links' ends A).
    for (auto& links : out)
        if (!std::is_sorted(links.begin(), links.end(), ChildOrder))
            std::stable_sort(links.begin(), links.end(), ChildOrder);
    return {};
}

Status Database::Impl::MemoChildren(ReadMemo& memo, std::span<const Id> parents) {
    std::vector<Id> unknown;
    for (Id a : parents)
        if (!memo.children.contains(a)) unknown.push_back(a);
    if (unknown.empty()) return {};
    std::sort(unknown.begin(), unknown.end());
    unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());

    // The reader goes on to the links and the objects below: their state and every property of
    // them come with this reading. The objects at the ends B repeat from link to link: each is
    // read once; so is the state and class of an object asked about (most were read as ends B of
    // the level above).
    std::vector<std::vector<LinkEndsRecord>> read(unknown.size());
    size_t linkCount = 0;
    {
        Query q(*this, "SELECT " KR_LINK_COLUMNS
                       " FROM json_each(?1) j JOIN links l ON l.a = j.value WHERE l.recycled = 0");
        q.Bind(std::wstring_view(IdArray(unknown)));
        LevelTexts texts;
        size_t at = 0;  // in unknown: the rows come by end A, as asked (sorted)
        while (q.Step()) {
            const Id a = q.IdAt(2);
            if (at >= unknown.size() || unknown[at] != a) {
                at = static_cast<size_t>(std::lower_bound(unknown.begin(), unknown.end(), a) - unknown.begin());
                if (at >= unknown.size() || unknown[at] != a) continue;
            }
            ReadLinkInto(q, texts, read[at].emplace_back().link);
            ++linkCount;
        }
        if (!q.status()) return q.status();
    }

    // What the memo does not know yet of the ends B (state and class) and of the links and ends
    // (properties), in one more statement. Identities made together lie together, so the
    // statement reads runs of them.
    std::vector<Id> ends;
    std::vector<std::pair<Id, ReadMemo::Known*>> owners;
    // The memo's entries of the links, as read (each link is read once: with its end A).
    std::vector<std::vector<ReadMemo::Known*>> entries(unknown.size());
    ends.reserve(linkCount);
    owners.reserve(2 * linkCount);
    memo.known.reserve(memo.known.size() + 2 * linkCount);
    for (size_t i = 0; i < unknown.size(); ++i) {
        entries[i].reserve(read[i].size());
        for (const LinkEndsRecord& r : read[i]) {
            ReadMemo::Known& link = memo.known[r.link.id];
            entries[i].push_back(&link);
            if (!link.propertiesRead) owners.emplace_back(r.link.id, &link);
            ends.push_back(r.link.b);
        }
    }
    // (The links mostly come by identity already.)
    if (!std::is_sorted(owners.begin(), owners.end())) std::sort(owners.begin(), owners.end());
    const size_t linkOwners = owners.size();
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    {
        size_t kept = 0;
        for (Id b : ends) {
            ReadMemo::Known& end = memo.known[b];
            if (!end.propertiesRead) owners.emplace_back(b, &end);
            if (!end.object || !end.hiddenRead || !end.classRead) ends[kept++] = b;
        }
        ends.resize(kept);
        // The objects asked about that have links (they are sorted).
        for (size_t i = 0; i < unknown.size(); ++i) {
            if (read[i].empty()) continue;
            const ReadMemo::Known& a = memo.known[unknown[i]];
            if (!a.object || !a.hiddenRead || !a.classRead) ends.push_back(unknown[i]);
        }
        std::inplace_merge(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(kept), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    }
    std::inplace_merge(owners.begin(), owners.begin() + static_cast<std::ptrdiff_t>(linkOwners),
                       owners.end());
    if (!ends.empty() || !owners.empty()) {
        std::vector<Id> ownerIds;
        ownerIds.reserve(owners.size());
        for (const auto& owner : owners) ownerIds.push_back(owner.first);
        // The properties come by the index of their owners, one seek into the table for each; when
        // the owners are most of those the table has properties of (a report of a whole
        // structure), one pass over the table in its own order costs less: the statement goes that
        // way when the table holds no more than kScanRows rows for each owner asked (its last
        // rowid tells how many it holds, near enough).
        constexpr std::int64_t kScanRows = 3;
        Query q(*this,
                "SELECT 0, o.id, o.class, o.recycled, NULL, NULL FROM json_each(?1) r JOIN objects o"
                " ON o.id BETWEEN json_extract(r.value, '$[0]') AND json_extract(r.value, '$[1]')"
                " UNION ALL SELECT 1, p.owner, p.name, p.rowid, p.type, p.value FROM json_each(?2) r"
                " JOIN props p"
                " ON p.owner BETWEEN json_extract(r.value, '$[0]') AND json_extract(r.value, '$[1]')"
                " WHERE (SELECT max(rowid) FROM props) > ?3"
                " UNION ALL SELECT 1, p.owner, p.name, p.rowid, p.type, p.value FROM props p NOT INDEXED"
                " WHERE (SELECT max(rowid) FROM props) <= ?3 AND p.owner BETWEEN ?4 AND ?5");
        q.Bind(std::wstring_view(RunArray(ends)))
            .Bind(std::wstring_view(RunArray(ownerIds)))
            .Bind(kScanRows * static_cast<std::int64_t>(ownerIds.size()))
            .Bind(std::int64_t{ownerIds.empty() ? kNoId : ownerIds.front()})
            .Bind(std::int64_t{ownerIds.empty() ? kNoId : ownerIds.back()});
        struct Row {
            size_t owner;  // in owners
            std::int64_t rowid;
            ReadMemo::KnownProperty property;
        };
        std::vector<Row> rows;
        rows.reserve(owners.size() * 2);
        SharedTexts classes;
        size_t next = 0;  // in owners
        // A run may hold identities that were not asked for: their rows are passed over.
        while (q.Step()) {
            const Id id = q.IdAt(1);
            if (q.Int(0) == 0) {
                if (!std::binary_search(ends.begin(), ends.end(), id)) continue;
                ReadMemo::Known& end = memo.NoteHidden(id, q.Int(3), true, false);
                if (!end.classRead) {
                    end.className = classes.At(q, 2);
                    end.classRead = true;
                }
            } else {
                // (The rows come by owner: the owner of the row before, or the next, mostly.)
                if (next < ownerIds.size() && ownerIds[next] == id) {
                } else if (next + 1 < ownerIds.size() && ownerIds[next + 1] == id) {
                    ++next;
                } else {
                    next = static_cast<size_t>(std::lower_bound(ownerIds.begin(), ownerIds.end(), id) -
                                               ownerIds.begin());
                    if (next >= ownerIds.size() || ownerIds[next] != id) continue;
                }
                rows.push_back({next, q.Int(3), q.RememberValueAt(4, memo.NameIdOf(q.Utf8(2)), memo)});
            }
        }
        if (!q.status()) return q.status();
        // Each owner's in the order they were first set (the rows come by owner and name).
        auto byOwner = [](const Row& x, const Row& y) { return x.owner < y.owner; };
        if (!std::is_sorted(rows.begin(), rows.end(), byOwner))
            std::stable_sort(rows.begin(), rows.end(), byOwner);
        auto byRowid = [](const Row& x, const Row& y) { return x.rowid < y.rowid; };
        memo.properties.reserve(memo.properties.size() + rows.size());
        for (size_t i = 0, r = 0; i < owners.size(); ++i) {
            size_t end = r;
            while (end < rows.size() && rows[end].owner == i) ++end;
            const auto first = rows.begin() + static_cast<std::ptrdiff_t>(r);
            const auto last = rows.begin() + static_cast<std::ptrdiff_t>(end);
            if (!std::is_sorted(first, last, byRowid)) std::sort(first, last, byRowid);
            ReadMemo::Known& owner = *owners[i].second;
            const size_t firstProperty = memo.properties.size();
            for (; r < end; ++r) memo.properties.push_back(rows[r].property);
            memo.TakeProperties(owners[i].first, owner, firstProperty);
        }
    }

    // A link counts when the objects at both its ends are live too.
    auto liveObject = [&memo](Id id) -> const ReadMemo::Known* {
        const ReadMemo::Known* k = memo.Find(id);
        return k && k->object && k->hiddenRead && k->hidden == 0 && k->classRead ? k : nullptr;
    };
    for (size_t i = 0; i < unknown.size(); ++i) {
        std::vector<LinkEndsRecord>& links = read[i];
        std::vector<ReadMemo::Known*>& linkEntries = entries[i];
        const ReadMemo::Known* a = links.empty() ? nullptr : liveObject(unknown[i]);
        size_t kept = 0;
        for (size_t k = 0; a && k < links.size(); ++k) {
            const ReadMemo::Known* end = liveObject(links[k].link.b);
            if (!end) continue;
            memo.NoteHidden(links[k].link.id, *linkEntries[k], 0, false, true);
            links[k].classA = a->className;
            links[k].classB = end->className;
            if (kept != k) {
                links[kept] = std::move(links[k]);
                linkEntries[kept] = linkEntries[k];
            }
            ++kept;
        }
        links.resize(kept);
        linkEntries.resize(kept);
        if (links.empty()) {
            memo.children.emplace(unknown[i], memo.noChildren);
            continue;
        }
        // In the order of ChildLinks (the rows mostly come so, by the index of the links' ends A).
        if (!std::is_sorted(links.begin(), links.end(), ChildOrder)) {
            std::stable_sort(links.begin(), links.end(), ChildOrder);
            for (size_t k = 0; k < links.size(); ++k) linkEntries[k] = &memo.known[links[k].link.id];
        }
        for (std::uint32_t k = 0; k < links.size(); ++k) {
            linkEntries[k]->levelOf = unknown[i];
            linkEntries[k]->levelIndex = k;
        }
        memo.children.emplace(unknown[i],
                              std::make_shared<const std::vector<LinkEndsRecord>>(std::move(links)));
    }
    return {};
}

Result<std::vector<LinkEndsList>> Database::ChildLinkEnds(std::span<const Id> parents) const {
    std::vector<LinkEndsList> out;
    out.reserve(parents.size());
    if (ReadMemo* memo = m->Memo()) {
        if (auto s = m->MemoChildren(*memo, parents); !s) return s;
        for (Id a : parents) out.push_back(memo->children.find(a)->second);
        return out;
    }
    std::vector<std::vector<LinkEndsRecord>> read;
    if (auto s = m->ReadChildLinkEnds(parents, read); !s) return s;
    for (auto& links : read)
        out.push_back(std::make_shared<const std::vector<LinkEndsRecord>>(std::move(links)));
    return out;
}

}  // namespace kr::store
