// The links that leave objects, read for many objects at once: what a walk down a structure (a
// report) reads level by level, and what the read memo keeps of it.
#include <algorithm>

#include "host/plm/store/DatabaseImpl.h"

namespace kr::store {
namespace {

bool ChildOrder(const LinkEndsRecord& x, const LinkEndsRecord& y) {
    return x.link.order != y.link.order ? x.link.order < y.link.order : x.link.id < y.link.id;
}

// The columns of KR_LINK_COLUMNS and the classes of the ends that follow them: the texts of a
// level repeat from link to link (a few link classes, roles and classes).
struct LevelTexts {
    RepeatedTexts linkClass, roleA, roleB, classA, classB;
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

// The properties of one owner as they come from an index by owner and name, put in the order they
// were first set (their rowid).
using PropertyRows = std::vector<std::pair<std::int64_t, Property>>;

void TakeProperties(PropertyRows& rows, ReadMemo::Known& owner) {
    const auto byRowid = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(rows.begin(), rows.end(), byRowid)) std::sort(rows.begin(), rows.end(), byRowid);
    owner.properties.clear();
    owner.properties.reserve(rows.size());
    for (auto& row : rows) owner.properties.push_back(std::move(row.second));
    owner.propertiesRead = true;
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

    // The reader goes on to the links and the objects below: the links come with every attribute
    // of them (one row per attribute, or one without), in one statement; the objects at their ends
    // B, which repeat from link to link, are read after them, each once.
    std::vector<std::vector<LinkEndsRecord>> read(unknown.size());
    // The attributes go into the links' entries as they come (the entry of a link says nothing
    // about its state until the state of its end B is known too).
    struct LinkRead {
        Id b;
        ReadMemo::Known* link;
    };
    std::vector<LinkRead> linksRead;
    PropertyRows rows;
    {
        Query q(*this,
                "SELECT " KR_LINK_COLUMNS
                ", oa.class, j.key, p.rowid, p.name, p.type, p.value FROM json_each(?1) j"
                " JOIN links l ON l.a = j.value JOIN objects oa ON oa.id = l.a LEFT JOIN props p ON p.owner = l.id"
                " WHERE l.recycled = 0 AND oa.recycled = 0");
        q.Bind(std::wstring_view(IdArray(unknown)));
        LevelTexts texts;
        RepeatedTexts names;
        // (The attributes of a link come in the rows right after each other: the right side of a
        // left join is always read inside the loop over its left side.)
        Id last = kNoId;
        ReadMemo::Known* link = nullptr;
        bool takes = false;  // the link's attributes were not known yet
        while (q.Step()) {
            const std::int64_t at = q.Int(10);
            if (at < 0 || static_cast<size_t>(at) >= read.size()) continue;
            const Id id = q.IdAt(0);
            if (link == nullptr || id != last) {
                if (takes) TakeProperties(rows, *link);
                rows.clear();
                LinkEndsRecord& r = read[static_cast<size_t>(at)].emplace_back();
                ReadLinkInto(q, texts, r.link);
                r.classA = texts.classA.At(q, 9);
                link = &memo.known[id];
                takes = !link->propertiesRead;
                linksRead.push_back({r.link.b, link});
                last = id;
            }
            if (takes && !q.IsNull(11)) rows.emplace_back(q.Int(11), Property{names.At(q, 12), q.ValueAt(13)});
        }
        if (!q.status()) return q.status();
        if (takes) TakeProperties(rows, *link);
    }

    std::vector<Id> ends;
    for (const LinkRead& l : linksRead) {
        const ReadMemo::Known* k = memo.Find(l.b);
        if (!k || !k->object || !k->hiddenRead || !k->classRead || !k->propertiesRead) ends.push_back(l.b);
    }
    if (!ends.empty()) {
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        Query q(*this,
                "SELECT j.key, o.class, o.recycled, p.rowid, p.name, p.type, p.value FROM json_each(?1) j"
                " JOIN objects o ON o.id = j.value LEFT JOIN props p ON p.owner = o.id");
        q.Bind(std::wstring_view(IdArray(ends)));
        RepeatedTexts classes, names;
        ReadMemo::Known* end = nullptr;
        bool takes = false;  // the end's properties were not known yet
        std::int64_t last = -1;
        rows.clear();
        while (q.Step()) {
            const std::int64_t at = q.Int(0);
            if (at < 0 || static_cast<size_t>(at) >= ends.size()) continue;
            if (at != last) {
                if (takes) TakeProperties(rows, *end);
                rows.clear();
                last = at;
                end = &memo.NoteHidden(ends[static_cast<size_t>(at)], q.Int(2), true, false);
                if (!end->classRead) {
                    end->className = classes.At(q, 1);
                    end->classRead = true;
                }
                takes = !end->propertiesRead;
            }
            if (takes && !q.IsNull(3)) rows.emplace_back(q.Int(3), Property{names.At(q, 4), q.ValueAt(5)});
        }
        if (!q.status()) return q.status();
        if (takes) TakeProperties(rows, *end);
    }

    // A link counts when the object at its end B is live too.
    auto liveEnd = [&memo](Id b) -> const ReadMemo::Known* {
        const ReadMemo::Known* k = memo.Find(b);
        return k && k->object && k->hiddenRead && k->hidden == 0 && k->classRead ? k : nullptr;
    };
    for (const LinkRead& l : linksRead)
        if (liveEnd(l.b)) ReadMemo::NoteHidden(*l.link, 0, false, true);
    for (size_t i = 0; i < unknown.size(); ++i) {
        std::vector<LinkEndsRecord>& links = read[i];
        size_t kept = 0;
        for (LinkEndsRecord& r : links) {
            const ReadMemo::Known* end = liveEnd(r.link.b);
            if (!end) continue;
            r.classB = end->className;
            if (&links[kept] != &r) links[kept] = std::move(r);
            ++kept;
        }
        links.resize(kept);
        // In the order of ChildLinks (the rows mostly come so, by the index of the links' ends A).
        if (!std::is_sorted(links.begin(), links.end(), ChildOrder))
            std::stable_sort(links.begin(), links.end(), ChildOrder);
        for (std::uint32_t k = 0; k < links.size(); ++k)
            memo.linkPlaces.emplace(links[k].link.id, ReadMemo::LinkPlace{unknown[i], k});
        memo.children.emplace(unknown[i], std::make_shared<const std::vector<LinkEndsRecord>>(std::move(links)));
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
