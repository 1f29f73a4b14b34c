// The links that leave objects, read for many objects at once: what a walk down a structure (a
// report) reads level by level, and what the read memo keeps of it.
#include <algorithm>

#include "host/plm/store/DatabaseImpl.h"

namespace kr::store {
namespace {

bool ChildOrder(const LinkEndsRecord& x, const LinkEndsRecord& y) {
    return x.link.order != y.link.order ? x.link.order < y.link.order : x.link.id < y.link.id;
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
    while (q.Step()) {
        const std::int64_t at = q.Int(11);
        if (at < 0 || static_cast<size_t>(at) >= out.size()) continue;
        LinkEndsRecord& r = out[static_cast<size_t>(at)].emplace_back();
        r.link = ReadLink(q);
        r.classA = q.Text(9);
        r.classB = q.Text(10);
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
    std::vector<std::vector<LinkEndsRecord>> read;
    if (auto s = ReadChildLinkEnds(unknown, read); !s) return s;

    // The reader goes on to the links and the objects below: their state and every property of
    // them come with this reading, in one statement for all of them.
    std::vector<std::pair<Id, ReadMemo::Known*>> owners;
    for (const auto& links : read) {
        for (const LinkEndsRecord& r : links) {
            ReadMemo::Known& link = memo.NoteHidden(r.link.id, 0, false, true);
            if (!link.propertiesRead) owners.emplace_back(r.link.id, &link);
            ReadMemo::Known& below = memo.NoteHidden(r.link.b, 0, true, false);
            if (!below.propertiesRead) owners.emplace_back(r.link.b, &below);
        }
    }
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    if (!owners.empty()) {
        std::vector<Id> ids;
        ids.reserve(owners.size());
        for (const auto& owner : owners) ids.push_back(owner.first);
        struct Row {
            size_t owner;  // in owners
            std::int64_t rowid;
            Property property;
        };
        std::vector<Row> rows;
        rows.reserve(owners.size() * 2);
        Query p(*this,
                "SELECT j.key, p.rowid, p.name, p.type, p.value FROM json_each(?1) j"
                " JOIN props p ON p.owner = j.value");
        p.Bind(std::wstring_view(IdArray(ids)));
        while (p.Step()) {
            const std::int64_t at = p.Int(0);
            if (at >= 0 && static_cast<size_t>(at) < owners.size())
                rows.push_back({static_cast<size_t>(at), p.Int(1), {p.Text(2), p.ValueAt(3)}});
        }
        if (!p.status()) return p.status();
        // Each owner's in the order they were first set (the rows come by owner, mostly).
        auto byOwner = [](const Row& x, const Row& y) { return x.owner < y.owner; };
        if (!std::is_sorted(rows.begin(), rows.end(), byOwner))
            std::stable_sort(rows.begin(), rows.end(), byOwner);
        for (size_t i = 0, r = 0; i < owners.size(); ++i) {
            size_t end = r;
            while (end < rows.size() && rows[end].owner == i) ++end;
            std::sort(rows.begin() + static_cast<std::ptrdiff_t>(r),
                      rows.begin() + static_cast<std::ptrdiff_t>(end),
                      [](const Row& x, const Row& y) { return x.rowid < y.rowid; });
            ReadMemo::Known& owner = *owners[i].second;
            owner.properties.reserve(end - r);
            for (; r < end; ++r) owner.properties.push_back(std::move(rows[r].property));
            owner.propertiesRead = true;
        }
    }
    for (size_t i = 0; i < unknown.size(); ++i) {
        for (std::uint32_t k = 0; k < read[i].size(); ++k)
            memo.linkPlaces.emplace(read[i][k].link.id, ReadMemo::LinkPlace{unknown[i], k});
        memo.children.emplace(unknown[i],
                              std::make_shared<const std::vector<LinkEndsRecord>>(std::move(read[i])));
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
